#include "RunPreviewPanel.h"
#include "TaskEditFormFixture.h"

#include <QSpinBox>

namespace {

using TaskEditRunPreviewTest = TaskEditFormTest;

TEST_F(TaskEditRunPreviewTest, ShowsWhatTheNextRunWouldPassAndWrite)
{
    form.Task->SetName(QStringLiteral("Сводка"));
    form.Task->AddParam(QStringLiteral("Day"), QStringLiteral("{date-1d:yyyy-MM-dd}"));
    form.Task->AddParam(QStringLiteral("Shop"), QStringLiteral("Цех 1"));
    form.Task->export_ = true;
    form.Task->exportpath = QStringLiteral("reports/{param:Day} {task}.pdf");
    ShowWithTemplate();
    const auto* preview = Find<TRunPreviewPanel>(form, "RunPreview");
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    EXPECT_EQ(
        preview->Text(),
        QStringLiteral("При запуске сейчас:\nDay = %1\nФайл: reports/%1 Сводка.pdf").arg(yesterday))
        << "a value without placeholders is not repeated";

    // It follows the fields as they are typed.
    Grid()->SetRows({QStringLiteral("Day")}, {QStringLiteral("{dat-1d}")});
    EXPECT_TRUE(preview->Text().contains(QStringLiteral("Day: неизвестная подстановка: {dat-1d}")))
        << preview->Text().toStdString();
    Type(Edit("ExportPathEdit"), QStringLiteral("out/plain.pdf"));
    EXPECT_FALSE(preview->Text().contains(QStringLiteral("Файл")));
    Click("ExportCheckBox");
    Grid()->SetRows({QStringLiteral("Day")}, {QStringLiteral("2026-12-13")});
    EXPECT_EQ(preview->Text(), QString()) << "nothing to fill, nothing shown";
}

TEST_F(TaskEditRunPreviewTest, KeptFilesGoIntoTheTask)
{
    form.Task->keepfiles = 31;
    ShowWithTemplate();
    auto* keep = Find<QSpinBox>(form, "KeepFilesBox");
    EXPECT_EQ(keep->value(), 31);
    keep->setValue(7);
    Click("Button1");
    EXPECT_EQ(form.Task->keepfiles, 7);
}

} // namespace

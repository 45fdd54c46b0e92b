#include "FakeClock.h"
#include "RunPreviewPanel.h"
#include "TaskEditFormFixture.h"

#include <QSpinBox>

namespace {

using TaskEditRunPreviewTest = TaskEditFormTest;

TEST_F(TaskEditRunPreviewTest, ShowsWhatTheNextRunWouldPassAndWrite)
{
    form.Task->SetName(QStringLiteral("Сводка"));
    form.Task->interval = IntervalOnce; // in 2014: no run to come, so a run started now
    form.Task->AddParam(QStringLiteral("Day"), QStringLiteral("{date-1d:yyyy-MM-dd}"));
    form.Task->AddParam(QStringLiteral("Shop"), QStringLiteral("Цех 1"));
    form.Task->export_ = true;
    form.Task->exportpath = QStringLiteral("reports/{param:Day} {task}.pdf");
    ShowWithTemplate();
    const auto* preview = Find<TRunPreviewPanel>(form, "RunPreview");
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    EXPECT_EQ(
        preview->Text(),
        QStringLiteral("По расписанию запусков больше нет; при запуске сейчас:\nDay = %1\nФайл: "
                       "reports/%1 Сводка.pdf")
            .arg(yesterday))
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

// The editor of a task with placeholders, its "now" 14.12.2026 10:45:10.
class TaskEditNextRunTest : public TaskEditFormTest {
protected:
    TaskEditNextRunTest()
    {
        clock.SetLocal({2026, 12, 14, 10, 45, 10, 0});
        editor.Task->SetName(QStringLiteral("Сводка"));
        editor.Task->AddParam(QStringLiteral("From"), QStringLiteral("{time-1h:dd.MM HH:mm}"));
        editor.Task->AddParam(QStringLiteral("Month"), QStringLiteral("{date-1M:yyyy-MM}"));
        editor.Task->export_ = true;
        editor.Task->exportpath = QStringLiteral("out/{date:yyyy}/{param:Month}.pdf");
        editor.Task->path = QStringLiteral("/reports/daily.fr3");
    }
    QString Preview() const { return Find<TRunPreviewPanel>(editor, "RunPreview")->Text(); }

    FakeClock clock;
    TTaskEditForm editor{nullptr, clock};
};

TEST_F(TaskEditNextRunTest, AnHourlyTaskShowsItsNextHour)
{
    editor.Task->interval = IntervalHourly;
    editor.Task->minute = 30;
    editor.show();
    EXPECT_EQ(Preview(), QStringLiteral("При следующем запуске, 14.12.2026 11:30:00:\n"
                                        "From = 14.12 10:30\nMonth = 2026-11\n"
                                        "Файл: out/2026/2026-11.pdf"));

    // The fields as typed, before they are saved: at minute 50 the next run
    // is within this hour.
    Find<QComboBox>(editor, "MinuteBox")->setCurrentIndex(50);
    EXPECT_TRUE(Preview().startsWith(QStringLiteral("При следующем запуске, 14.12.2026 10:50:00:\n"
                                                    "From = 14.12 09:50\n")))
        << Preview().toStdString();
    EXPECT_EQ(editor.Task->minute, 30) << "nothing is saved";
}

TEST_F(TaskEditNextRunTest, AMonthlyTaskShowsTheNextMonthsRun)
{
    editor.Task->interval = IntervalMonthly;
    editor.Task->day = 1;
    editor.Task->hour = 6;
    editor.show();
    EXPECT_EQ(Preview(), QStringLiteral("При следующем запуске, 01.01.2027 06:00:00:\n"
                                        "From = 01.01 05:00\nMonth = 2026-12\n"
                                        "Файл: out/2027/2026-12.pdf"));

    // Later this month, on a day still to come.
    Find<QComboBox>(editor, "DayBox")->setCurrentIndex(30); // the 31st
    EXPECT_TRUE(Preview().startsWith(QStringLiteral("При следующем запуске, 31.12.2026 06:00:00:")))
        << Preview().toStdString();
    // Every third month from January: not in December.
    Type(Find<QLineEdit>(editor, "PeriodEdit"), QStringLiteral("3"));
    EXPECT_TRUE(Preview().startsWith(QStringLiteral("При следующем запуске, 31.01.2027 06:00:00:")))
        << Preview().toStdString();
}

TEST_F(TaskEditNextRunTest, WithoutARunToComeItSaysSoAndShowsNow)
{
    editor.Task->interval = IntervalOnce;
    editor.Task->year = 2026;
    editor.Task->month = 12;
    editor.Task->day = 14;
    editor.Task->hour = 10;
    editor.show();
    const QString now = QStringLiteral("По расписанию запусков больше нет; при запуске сейчас:\n"
                                       "From = 14.12 09:45\nMonth = 2026-11\n"
                                       "Файл: out/2026/2026-11.pdf");
    EXPECT_EQ(Preview(), now) << "10:00 today has passed";

    Find<QComboBox>(editor, "HourBox")->setCurrentIndex(11);
    EXPECT_TRUE(Preview().startsWith(QStringLiteral("При следующем запуске, 14.12.2026 11:00:00:")))
        << Preview().toStdString();
    Type(Find<QLineEdit>(editor, "PeriodEdit"), QStringLiteral("x")); // not read: no schedule
    Find<QComboBox>(editor, "IntervalTypeBox")->setCurrentIndex(-1);
    EXPECT_EQ(Preview(), now);
}

} // namespace

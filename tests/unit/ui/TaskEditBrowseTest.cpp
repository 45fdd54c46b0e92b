#include "TaskEditFormFixture.h"

namespace {

using TaskEditBrowseTest = TaskEditFormTest;

TEST_F(TaskEditBrowseTest, TemplateIsChosenFromReportFiles)
{
    form.show();
    TFileDialogs::SetNextFileName(QStringLiteral("/reports/shift.fr3"));
    Click("Button3");
    EXPECT_EQ(Edit("ReportPathEdit")->text(), QStringLiteral("/reports/shift.fr3"));

    Click("Button3");
    EXPECT_EQ(Edit("ReportPathEdit")->text(), QStringLiteral("/reports/shift.fr3"))
        << "a cancelled dialog changes nothing";

    const QList<TFileDialogRequest> dialogs = TFileDialogs::TakeUnattendedRequests();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Шаблоны отчетов (*.fr3)"));
    EXPECT_EQ(dialogs[0].defaultSuffix, QStringLiteral("fr3"));
}

TEST_F(TaskEditBrowseTest, ExportPathDialogFollowsTheExportType)
{
    const struct {
        int position;
        const char* filter;
        const char* suffix;
    } cases[] = {{ExportXls, "*.xls", "xls"},
                 {ExportHtml, "*.html", "html"},
                 {ExportPdf, "*.pdf", "pdf"},
                 {-1, "*.pdf", "pdf"}}; // no type chosen: as the dialog was before
    form.Task->export_ = true;
    form.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Box("ExportComboBox")->setCurrentIndex(c.position);
        const QString chosen = QStringLiteral("/out/report.%1").arg(QString::fromLatin1(c.suffix));
        TFileDialogs::SetNextFileName(chosen);
        Click("ExportPathButton");
        EXPECT_EQ(Edit("ExportPathEdit")->text(), chosen);
        const QList<TFileDialogRequest> dialogs = TFileDialogs::TakeUnattendedRequests();
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].mode, QFileDialog::AcceptSave);
        EXPECT_EQ(dialogs[0].filter, QString::fromLatin1(c.filter));
        EXPECT_EQ(dialogs[0].defaultSuffix, QString::fromLatin1(c.suffix));
        EXPECT_FALSE(dialogs[0].confirmOverwrite);
    }
}

} // namespace

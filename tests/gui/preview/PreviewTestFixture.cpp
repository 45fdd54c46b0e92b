#include "PreviewTestFixture.h"

#include "Log.h"
#include "PreparedReportXml.h"
#include "ReportForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>

bool TestPreviewDialogs::SetUpPrinter(QWidget*, QPrinter& printer, int pageCount)
{
    printPageCount = pageCount;
    return printerAnswer(printer);
}

QString TestPreviewDialogs::ExportFileName(QWidget*, const QString&, const QString&,
                                           const QString& nameFilter)
{
    exportFilter = nameFilter;
    return exportAnswer;
}

void TestPreviewDialogs::ShowError(QWidget*, const QString& message)
{
    errors << message;
}

PreviewTest::PreviewTest() : previousHome_(qgetenv("TASKVANE_HOME"))
{
    qputenv("TASKVANE_HOME", folder.path().toLocal8Bit());
    StartLog();
    SetPreviewDialogs(&dialogs);
}

PreviewTest::~PreviewTest()
{
    for (TReportForm* form : OpenForms())
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetPreviewDialogs(nullptr);
    StopLog();
    qputenv("TASKVANE_HOME", previousHome_);
}

QString PreviewTest::PreparedReportFile() const
{
    return folder.filePath(QStringLiteral("taskvane.fp3"));
}

void PreviewTest::WritePreparedReport(const QStringList& pageTexts) const
{
    SavePreparedReport(PreparedReportFile(), ReportWithPages(pageTexts));
}

QStringList PreviewTest::LogTexts()
{
    StopLog();
    QStringList texts;
    const QDir logs(folder.filePath(QStringLiteral("logs")));
    for (const QString& name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line :
             QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            texts << line.section(QStringLiteral(" - "), 1);
    }
    StartLog();
    return texts;
}

QList<TReportForm*> PreviewTest::OpenForms()
{
    QList<TReportForm*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TReportForm*>(widget))
            forms << form;
    }
    return forms;
}

TPreparedReport ReportWithPages(const QStringList& pageTexts)
{
    TPreparedReport report{QStringLiteral("Test report"), {}};
    for (const QString& text : pageTexts) {
        TTextObject title;
        title.bounds = QRectF(20, 20, 170, 10);
        title.text = text + u' ' + text;
        TTextObject body = title;
        body.bounds.translate(0, 200);
        body.text = text;
        report.pages << TReportPage{QSizeF(210, 297), {title, body}};
    }
    return report;
}

#include "DocvaneRun.h"

#include "PreparedReportXml.h"

#include <QProcess>
#include <gtest/gtest.h>

DocvaneOutcome RunDocvane(const QStringList& arguments, const QString& programFolder,
                          const QString& configFolder, const QString& workingFolder)
{
    QProcess docvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TASKVANE_HOME"), programFolder);
    if (!configFolder.isEmpty())
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    docvane.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        docvane.setWorkingDirectory(workingFolder);
    docvane.start(QStringLiteral(DOCVANE_BINARY), arguments);
    EXPECT_TRUE(docvane.waitForFinished(60000)) << "docvane did not end by itself";
    DocvaneOutcome outcome;
    outcome.exitCode = docvane.exitStatus() == QProcess::NormalExit ? docvane.exitCode() : -1;
    outcome.out = QString::fromUtf8(docvane.readAllStandardOutput());
    outcome.errorLines =
        QString::fromUtf8(docvane.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return outcome;
}

QStringList PreparedReportTexts(const QString& fileName)
{
    QStringList texts;
    for (const TReportPage& page : LoadPreparedReport(fileName).pages) {
        for (const TReportObject& object : page.objects) {
            if (const auto* text = std::get_if<TTextObject>(&object))
                texts << text->text;
        }
    }
    return texts;
}

// docvane: builds a report from a template, leaves the prepared report
// "taskvane.fp3" in the program folder for Taskvane's preview, and prints and
// exports it as asked. Never waits for the user; see the README for the
// command line and the exit codes.

#include "ConnectionSettings.h"
#include "DocvaneCommand.h"
#include "FileSettingsStore.h"
#include "GeneratorOutput.h"
#include "ProgramFolder.h"
#include "RegularFile.h"
#include "Report.h"
#include "ReportSettings.h"
#include "SqlDataSource.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

namespace {

enum ExitCode {
    Done = 0,
    BadCommandLine = 1,
    BadTemplate = 2,
    PrintFailed = 3,
    ExportFailed = 4,
    PreparedReportNotWritten = 5,
    DataSetFailed = 6,
    LimitExceeded = 7,
};

int Fail(ExitCode code, const QString& message)
{
    QString line = message;
    line.replace(u'\n', u' ');
    std::fprintf(stderr, "docvane: %s\n", line.toLocal8Bit().constData());
    return code;
}

int Fail(ExitCode code, const TReport& report)
{
    return Fail(code, report.Errors().join(QStringLiteral("; ")));
}

// The error, then the data set in words of our own (GeneratorOutput.h).
int FailDataSet(const TReport& report)
{
    Fail(DataSetFailed, report);
    std::fprintf(stderr, "%s%s\n", FailedDataSetLinePrefix,
                 report.FailedDataSet().simplified().toLocal8Bit().constData());
    return DataSetFailed;
}

QString ExportFileName(const TDocvaneCommand& command, const TDocvaneCommand::Export& target)
{
    if (!target.fileName.isEmpty())
        return target.fileName;
    const QFileInfo source(command.templateFile);
    return source.dir().filePath(source.completeBaseName() + u'.' + target.type);
}

int FailPreparing(const TReport& report)
{
    if (report.LimitExceeded())
        return Fail(LimitExceeded, report);
    return report.DataFailed() ? FailDataSet(report) : Fail(BadTemplate, report);
}

int Run(const TDocvaneCommand& command)
{
    // The limits, like the connections, are the administrator's, never a template's.
    const TReportLimits limits = ReadReportLimits(UserSettings());
    const QString templateName = QDir::toNativeSeparators(command.templateFile);
    const RegularFileRead read = ReadRegularFile(command.templateFile, limits.templateBytes);
    switch (read.problem) {
    case RegularFileRead::Problem::None:
        break;
    case RegularFileRead::Problem::CannotOpen:
        return Fail(BadTemplate,
                    QStringLiteral("cannot open %1: %2").arg(templateName, read.error));
    case RegularFileRead::Problem::NotRegular:
        return Fail(BadTemplate, QStringLiteral("%1 is not a regular file").arg(templateName));
    case RegularFileRead::Problem::TooLarge:
        return Fail(LimitExceeded, QStringLiteral("%1 is larger than %2 bytes, the limit")
                                       .arg(templateName)
                                       .arg(limits.templateBytes));
    }

    TReport report;
    TSqlDataSource data([](const QString& name) { return ReadConnection(UserSettings(), name); },
                        limits.rows);
    if (!report.Prepare(read.contents, command.templateFile, command.variables,
                        QDateTime::currentDateTime(), &data, limits))
        return FailPreparing(report);

    if (command.printer) {
        const QPrinterInfo printer = command.printer->isEmpty()
                                         ? QPrinterInfo::defaultPrinter()
                                         : QPrinterInfo::printerInfo(*command.printer);
        if (printer.isNull())
            return Fail(PrintFailed,
                        command.printer->isEmpty()
                            ? QStringLiteral("there is no default printer")
                            : QStringLiteral("there is no printer \"%1\"").arg(*command.printer));
        QPrinter device(printer, QPrinter::HighResolution);
        device.setDocName(report.Prepared().name);
        if (!report.Print(device))
            return Fail(PrintFailed, report);
    }

    for (const TDocvaneCommand::Export& target : command.exports) {
        if (!report.Export(*FindExportFilter(target.type), ExportFileName(command, target)))
            return Fail(ExportFailed, report);
    }

    // Last, so that a run that failed anywhere leaves the earlier report in place.
    const QString prepared = QDir(ProgramFolder()).filePath(PreparedReportFileName);
    if (!report.SavePreparedReport(prepared))
        return Fail(PreparedReportNotWritten, report);
    if (!command.silent)
        std::printf("docvane: %lld page(s) in %s\n",
                    static_cast<long long>(report.Prepared().pages.size()),
                    QDir::toNativeSeparators(prepared).toLocal8Bit().constData());
    return Done;
}

// Qt's own notices (a missing runtime folder, font fallbacks) would break the
// promise of one line on stderr per failure; its errors still get through.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "docvane: %s\n", message.simplified().toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    // The generator shows no window, so it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    QGuiApplication application(argc, argv);
    try {
        return Run(ParseDocvaneCommand(QGuiApplication::arguments().sliced(1)));
    } catch (const CommandLineError& error) {
        return Fail(BadCommandLine, QString::fromStdString(error.what()));
    }
}

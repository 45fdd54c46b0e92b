// docvane: builds a report from a template, leaves the prepared report
// "taskvane.fp3" in the program folder for Taskvane's preview, and prints and
// exports it as asked. Never waits for the user; see the README for the
// command line and the exit codes.

#include "AtomicFile.h"
#include "ConnectionSettings.h"
#include "DataError.h"
#include "DocvaneCommand.h"
#include "FileSettingsStore.h"
#include "GeneratorOutput.h"
#include "LeftOutLog.h"
#include "ProgramFolder.h"
#include "RegularFile.h"
#include "Report.h"
#include "ReportError.h"
#include "ReportSettings.h"
#include "ReportTemplateXmlWriter.h"
#include "SideQueries.h"
#include "SqlDataSource.h"
#include "TemplateReading.h"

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
    SomethingLeftOut = 8, // --check only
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

// The error, then the data set in words of our own (GeneratorOutput.h); a
// variable whose value cannot be read names no data set.
int FailDataSet(const TReport& report)
{
    Fail(DataSetFailed, report);
    if (!report.FailedDataSet().isEmpty())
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

// The template file's contents within the administrator's limit; on failure
// the exit code, its reason written.
std::optional<QByteArray> ReadTemplateFile(const QString& fileName, const TReportLimits& limits,
                                           int& failure)
{
    const QString templateName = QDir::toNativeSeparators(fileName);
    const RegularFileRead read = ReadRegularFile(fileName, limits.templateBytes);
    switch (read.problem) {
    case RegularFileRead::Problem::None:
        return read.contents;
    case RegularFileRead::Problem::CannotOpen:
        failure =
            Fail(BadTemplate, QStringLiteral("cannot open %1: %2").arg(templateName, read.error));
        break;
    case RegularFileRead::Problem::NotRegular:
        failure = Fail(BadTemplate, QStringLiteral("%1 is not a regular file").arg(templateName));
        break;
    case RegularFileRead::Problem::TooLarge:
        failure = Fail(LimitExceeded, QStringLiteral("%1 is larger than %2 bytes, the limit")
                                          .arg(templateName)
                                          .arg(limits.templateBytes));
        break;
    }
    return std::nullopt;
}

// The template of either format, read; on failure the exit code, its reason written.
std::optional<TTemplateReading> ReadTemplate(const QString& fileName, const TReportLimits& limits,
                                             QByteArray& contents, int& failure)
{
    std::optional<QByteArray> read = ReadTemplateFile(fileName, limits, failure);
    if (!read)
        return std::nullopt;
    contents = std::move(*read);
    try {
        return ReadAnyReportTemplate(contents, fileName,
                                     SideQueriesBeside(fileName, limits.templateBytes));
    } catch (const ReportError& error) {
        failure = Fail(BadTemplate, error.Message());
        return std::nullopt;
    }
}

int Check(const TDocvaneCommand& command, const TReportLimits& limits)
{
    QByteArray contents;
    int failure = Done;
    const std::optional<TTemplateReading> reading =
        ReadTemplate(command.templateFile, limits, contents, failure);
    if (!reading)
        return failure;
    QStringList lines;
    for (const TLeftOut& item : reading->leftOut)
        lines << LeftOutLine(item);
    for (const TDataSetDefinition& dataSet : reading->report.dataSets) {
        if (!ReadConnection(UserSettings(), dataSet.connection))
            lines << QStringLiteral("data set %1: there is no connection \"%2\" (taskvane-admin "
                                    "connection add %2 ...)")
                         .arg(dataSet.name, dataSet.connection);
    }
    for (const QString& line : lines)
        std::printf("%s\n", line.simplified().toLocal8Bit().constData());
    return lines.isEmpty() ? Done : SomethingLeftOut;
}

int Convert(const TDocvaneCommand& command, const TReportLimits& limits)
{
    QByteArray contents;
    int failure = Done;
    const std::optional<TTemplateReading> reading =
        ReadTemplate(command.templateFile, limits, contents, failure);
    if (!reading)
        return failure;
    try {
        // Our format names the query of every data set.
        RequireQueries(*reading);
    } catch (const DataError& error) {
        return Fail(DataSetFailed, error.Message());
    }
    try {
        WriteFileAtomically(command.outputFile, FileReaders::Everyone, [&](QIODevice& device) {
            device.write(WriteReportTemplateXml(reading->report));
        });
    } catch (const ReportError& error) {
        return Fail(BadTemplate, error.Message());
    }
    // What did not come across, so that it can be mended by hand in the copy.
    for (const TLeftOut& item : reading->leftOut)
        std::printf("%s\n", LeftOutLine(item).simplified().toLocal8Bit().constData());
    return Done;
}

int Run(const TDocvaneCommand& command)
{
    // The limits, like the connections, are the administrator's, never a template's.
    const TReportLimits limits = ReadReportLimits(UserSettings());
    if (command.mode == TDocvaneCommand::Mode::Check)
        return Check(command, limits);
    if (command.mode == TDocvaneCommand::Mode::Convert)
        return Convert(command, limits);
    QByteArray contents;
    int failure = Done;
    const std::optional<TTemplateReading> reading =
        ReadTemplate(command.templateFile, limits, contents, failure);
    if (!reading)
        return failure;
    try {
        RequireQueries(*reading);
    } catch (const DataError& error) {
        Fail(DataSetFailed, error.Message());
        std::fprintf(stderr, "%s%s\n", FailedDataSetLinePrefix,
                     error.DataSet().simplified().toLocal8Bit().constData());
        return DataSetFailed;
    }
    // Once per version of the template, where the administrator looks.
    LeftOutLog(QDir(ProgramFolder()).filePath(QStringLiteral("logs/docvane-templates.log")))
        .WriteOnce(command.templateFile, contents, reading->leftOut, QDateTime::currentDateTime());

    TReport report;
    TSqlDataSource data([](const QString& name) { return ReadConnection(UserSettings(), name); },
                        limits.rows);
    if (!report.Prepare(reading->report, command.variables, QDateTime::currentDateTime(), &data,
                        limits))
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

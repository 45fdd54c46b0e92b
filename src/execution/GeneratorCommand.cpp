/*
 * Turns a task and one run's values into the generator's argument list plus a quoted copy for the
 * log. It also works out where the export lands and locates the generator and sibling programs.
 */
#include "GeneratorCommand.h"

#include "LaunchTask.h"
#include "RunValues.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString ExportTypeWord(std::int32_t exportType)
{
    // An unknown type gives an empty word, which yields a bare "-cexport:" switch and a name
    // ending in a dot.
    switch (exportType) {
    case ExportPdf:
        return QStringLiteral("pdf");
    case ExportXls:
        return QStringLiteral("xls");
    case ExportHtml:
        return QStringLiteral("html");
    default:
        return QString();
    }
}

} // namespace

GeneratorCommand BuildGeneratorCommand(const TLaunchTask& task)
{
    return BuildGeneratorCommand(task, RunValues::AsWritten(task));
}

GeneratorCommand BuildGeneratorCommand(const TLaunchTask& task, const RunValues& values)
{
    GeneratorCommand command;
    command.arguments << task.path << QStringLiteral("-csilent");
    // values.paramValues is indexed alongside ParamKeys, so it needs at least as many entries.
    for (qsizetype i = 0; i < task.ParamKeys.size(); ++i)
        command.arguments << QStringLiteral("-v%1=%2").arg(task.ParamKeys[i],
                                                           values.paramValues[i]);
    if (task.print) {
        QString print = QStringLiteral("-cprint");
        if (!task.printer.isEmpty())
            print += QLatin1Char(':') + task.printer;
        command.arguments << print;
    }
    if (task.export_) {
        QString exportSwitch = QStringLiteral("-cexport:") + ExportTypeWord(task.exporttype);
        if (!values.exportPath.isEmpty())
            exportSwitch += QLatin1Char(':') + values.exportPath;
        command.arguments << exportSwitch;
    }

    // For example, path r.fr3, key A with value 1, and printer P give arguments [r.fr3, -csilent,
    // -vA=1, -cprint:P] and the log text "r.fr3" -csilent "-vA=1" "-cprint:P". The loop starts at
    // index 2 because the first two pieces are already written.
    command.logText = QLatin1Char('"') + task.path + QStringLiteral("\" -csilent");
    for (qsizetype i = 2; i < command.arguments.size(); ++i)
        command.logText += QStringLiteral(" \"") + command.arguments[i] + QLatin1Char('"');
    return command;
}

QString ExportedFileName(const TLaunchTask& task, const RunValues& values)
{
    if (!task.export_)
        return {};
    if (!values.exportPath.isEmpty())
        return values.exportPath;
    // As the generator names it.
    const QFileInfo source(task.path);
    // completeBaseName drops only the last suffix, so /t/a.b.fr3 exported as pdf becomes
    // /t/a.b.pdf.
    return source.dir().filePath(source.completeBaseName() + u'.' +
                                 ExportTypeWord(task.exporttype));
}

QString FindGenerator(const QString& firstFolder)
{
    return FindProgram(firstFolder, GeneratorProgramName);
}

QString FindProgram(const QString& firstFolder, const QString& name)
{
    // A program beside firstFolder wins over one on the PATH. findExecutable returns an empty
    // string when neither has it.
    const QFileInfo beside(QDir(firstFolder).filePath(name));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

#include "DocvaneCommand.h"

#include "ExportFilter.h"

namespace {

const QString Silent = QStringLiteral("-csilent");
const QString Variable = QStringLiteral("-v");
const QString Print = QStringLiteral("-cprint");
const QString ExportSwitch = QStringLiteral("-cexport:");

void TakeVariable(TDocvaneCommand& command, const QString& argument)
{
    const QString assignment = argument.sliced(Variable.size());
    const qsizetype equals = assignment.indexOf(u'=');
    if (equals <= 0)
        throw CommandLineError(QStringLiteral("\"%1\" is not -vName=Value").arg(argument));
    command.variables.Set(assignment.left(equals), assignment.sliced(equals + 1));
}

void TakeExport(TDocvaneCommand& command, const QString& argument)
{
    const QString rest = argument.sliced(ExportSwitch.size());
    const qsizetype colon = rest.indexOf(u':');
    const QString type = colon < 0 ? rest : rest.left(colon);
    if (!FindExportFilter(type)) {
        QStringList known;
        for (const TExportFilter* filter : ExportFilters())
            known << filter->Type();
        throw CommandLineError(QStringLiteral("\"%1\" names no export type (known: %2)")
                                   .arg(argument, known.join(QStringLiteral(", "))));
    }
    command.exports.append({type.toLower(), colon < 0 ? QString() : rest.sliced(colon + 1)});
}

} // namespace

TDocvaneCommand ParseDocvaneCommand(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        throw CommandLineError(QStringLiteral(
            "usage: docvane TEMPLATE [-csilent] [-vName=Value]... [-cprint[:PRINTER]] "
            "[-cexport:TYPE[:FILE]] | docvane --check TEMPLATE | docvane --convert IN OUT"));
    TDocvaneCommand command;
    if (arguments.first() == u"--check" || arguments.first() == u"--convert") {
        const bool check = arguments.first() == u"--check";
        if (arguments.size() != (check ? 2 : 3) || arguments[1].isEmpty() ||
            (!check && arguments[2].isEmpty()))
            throw CommandLineError(check ? QStringLiteral("usage: docvane --check TEMPLATE")
                                         : QStringLiteral("usage: docvane --convert IN OUT"));
        command.mode = check ? TDocvaneCommand::Mode::Check : TDocvaneCommand::Mode::Convert;
        command.templateFile = arguments[1];
        if (!check)
            command.outputFile = arguments[2];
        return command;
    }
    command.templateFile = arguments.first();
    for (const QString& argument : arguments.sliced(1)) {
        if (argument == Silent)
            command.silent = true;
        else if (argument.startsWith(Variable))
            TakeVariable(command, argument);
        else if (argument == Print)
            command.printer = QString();
        else if (argument.startsWith(Print + u':'))
            command.printer = argument.sliced(Print.size() + 1);
        else if (argument.startsWith(ExportSwitch))
            TakeExport(command, argument);
        else
            throw CommandLineError(QStringLiteral("unknown switch \"%1\"").arg(argument));
    }
    return command;
}

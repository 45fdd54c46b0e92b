#include "AdminCommandLine.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "Clock.h"
#include "ConfigurationCommands.h"
#include "ConnectionCommands.h"
#include "ControlRequests.h"
#include "Crypter.h"
#include "FileSettingsStore.h"
#include "HistoryCommand.h"
#include "MomentText.h"
#include "OpcCertificateCommands.h"
#include "OpcFolderCommands.h"
#include "OpcUserCommands.h"
#include "ProgramFolder.h"
#include "RunHistory.h"
#include "RunningProgramCommands.h"
#include "ScheduleForecast.h"
#include "SettingsCommands.h"
#include "ShiftsCommand.h"
#include "UaPki.h"
#include "VersionInfo.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace {

constexpr int DefaultMomentCount = 5;

struct Command {
    const char* name;
    const char* synopsis; // the arguments after the name
    std::function<void(const QStringList& arguments, AdminConsole& console)> run;
};

QString Synopsis(const Command& command)
{
    return QStringLiteral("taskvane-admin %1 %2")
        .arg(QLatin1String(command.name), QLatin1String(command.synopsis))
        .trimmed();
}

const Command& Find(const QString& name);

[[noreturn]] void WrongUse(const char* command)
{
    throw UsageError(QStringLiteral("usage: ") + Synopsis(Find(QLatin1String(command))));
}

void ExpectCount(const QStringList& arguments, qsizetype count, const char* command)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")))
            throw UsageError(
                QStringLiteral("%1 knows no option \"%2\"").arg(QLatin1String(command), argument));
    }
    if (arguments.size() != count)
        WrongUse(command);
}

// The value of "--name value" or "--name=value" at arguments[index]; index
// moves past what was taken. Nothing when the argument is not that option.
std::optional<QString> OptionValue(const QStringList& arguments, qsizetype& index,
                                   const QString& name)
{
    const QString& argument = arguments[index];
    if (argument.startsWith(name + u'='))
        return argument.sliced(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    if (++index >= arguments.size())
        throw UsageError(QStringLiteral("%1 needs a value").arg(name));
    return arguments[index];
}

void Next(const QStringList& arguments, AdminConsole& console)
{
    QStringList files;
    SystemTimePoint from = TheSystemClock().Now();
    int count = DefaultMomentCount;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (const std::optional<QString> text =
                OptionValue(arguments, i, QStringLiteral("--from"))) {
            const std::optional<TDateTime> moment = ParseMoment(*text);
            if (!moment)
                throw UsageError(QStringLiteral("--from \"%1\" is no moment \"dd.MM.yyyy "
                                                "hh:mm:ss\" from the year 1900 on")
                                     .arg(*text));
            from = FromLocalDateTime(*moment);
        } else if (const std::optional<QString> number =
                       OptionValue(arguments, i, QStringLiteral("--count"))) {
            bool ok = false;
            count = number->toInt(&ok);
            if (!ok || count < 1)
                throw UsageError(
                    QStringLiteral("--count \"%1\" is no positive number").arg(*number));
        } else {
            files << arguments[i];
        }
    }
    ExpectCount(files, 1, "next");
    NextCommand(files.first(), from, count, console);
}

void Password(const QStringList& arguments, AdminConsole& console)
{
    ExpectCount(arguments, 1, "password");
    const QString& action = arguments.first();
    if (action == QLatin1String("add"))
        PasswordAddCommand(UserSettings(), console);
    else if (action == QLatin1String("remove"))
        PasswordRemoveCommand(UserSettings(), console);
    else if (action == QLatin1String("list"))
        PasswordListCommand(UserSettings(), console);
    else
        WrongUse("password");
}

void Language(const QStringList& arguments, AdminConsole& console)
{
    if (arguments.isEmpty())
        return LanguageShowCommand(UserSettings(), console);
    ExpectCount(arguments, 1, "language");
    LanguageSetCommand(arguments.first(), UserSettings(), console);
}

void Opc(const QStringList& arguments, AdminConsole& console)
{
    if (arguments.isEmpty())
        return OpcShowCommand(UserSettings(), console);
    if (arguments[0] == QLatin1String("allow") || arguments[0] == QLatin1String("deny"))
        return OpcAllowCommand(arguments.sliced(1), arguments[0] == QLatin1String("allow"),
                               UserSettings(), console);
    if (arguments[0] == QLatin1String("user"))
        return OpcUserCommand(arguments.sliced(1), UserSettings(), console);
    if (arguments[0] == QLatin1String("folders"))
        return OpcFoldersCommand(arguments.sliced(1), UserSettings(), ProgramFolder(), console);
    if (arguments[0] == QLatin1String("cert"))
        return OpcCertificateCommand(arguments.sliced(1),
                                     UaPki(QDir(ProgramFolder()).filePath(QStringLiteral("pki"))),
                                     console);
    ExpectCount(arguments, 2, "opc");
    if (arguments[0] == QLatin1String("endpoint"))
        OpcEndpointCommand(arguments[1], UserSettings(), console);
    else if (arguments[0] == QLatin1String("listen"))
        OpcListenCommand(arguments[1], UserSettings(), console);
    else
        WrongUse("opc");
}

void History(const QStringList& arguments, AdminConsole& console)
{
    QStringList tasks;
    HistoryFilter filter;
    bool csv = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (const std::optional<QString> text =
                OptionValue(arguments, i, QStringLiteral("--since"))) {
            filter.since = ParseSince(*text);
            if (!filter.since)
                throw UsageError(QStringLiteral("--since \"%1\" is no date \"dd.MM.yyyy\" or "
                                                "moment \"dd.MM.yyyy hh:mm:ss\"")
                                     .arg(*text));
        } else if (const std::optional<QString> name =
                       OptionValue(arguments, i, QStringLiteral("--outcome"))) {
            filter.outcome = OutcomeFromName(*name);
            if (!filter.outcome)
                throw UsageError(QStringLiteral("--outcome \"%1\" is none of succeeded, failed, "
                                                "terminated, not-started, interrupted")
                                     .arg(*name));
        } else if (arguments[i] == QLatin1String("--csv")) {
            csv = true;
        } else {
            tasks << arguments[i];
        }
    }
    ExpectCount(tasks, tasks.isEmpty() ? 0 : 1, "history");
    if (!tasks.isEmpty())
        filter.task = tasks.first();
    HistoryCommand(QDir(ProgramFolder()).filePath(RunHistory::FileName()), filter, csv, console);
}

QString SourceText(ProgramFolderSource source)
{
    switch (source) {
    case ProgramFolderSource::Environment:
        return QStringLiteral("from $TASKVANE_HOME or --program-folder");
    case ProgramFolderSource::Executable:
        return QStringLiteral("the folder of the executable, a portable copy");
    case ProgramFolderSource::UserData:
        return QStringLiteral("$XDG_DATA_HOME/taskvane, an installed copy");
    }
    return {};
}

void Version(AdminConsole& console)
{
    const ProgramFolderChoice choice = ProgramFolderOfProcess();
    console.out << QStringLiteral("taskvane-admin %1\nprogram folder: %2 (%3)\n")
                       .arg(ExeVersionInfo().GetFileVersion(), choice.folder,
                            SourceText(choice.source));
}

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands{
        {"decrypt", "FILE",
         [](const QStringList& arguments, AdminConsole& console) {
             ExpectCount(arguments, 1, "decrypt");
             DecryptCommand(arguments[0], console);
         }},
        {"encrypt", "XML FILE",
         [](const QStringList& arguments, AdminConsole&) {
             ExpectCount(arguments, 2, "encrypt");
             const QString target = QFileInfo(arguments[1]).canonicalFilePath();
             if (!target.isEmpty() && target == QFileInfo(arguments[0]).canonicalFilePath())
                 throw UsageError(QStringLiteral("encrypt would replace the XML document itself"));
             EncryptCommand(arguments[0], arguments[1]);
         }},
        {"check", "FILE",
         [](const QStringList& arguments, AdminConsole& console) {
             ExpectCount(arguments, 1, "check");
             CheckCommand(arguments[0], console);
         }},
        {"next", "FILE [--from \"dd.MM.yyyy hh:mm:ss\"] [--count N]", Next},
        {"password", "add|remove|list", Password},
        {"language", "[NAME]", Language},
        {"opc",
         "[endpoint URL | listen ADDRESS | cert show|renew|list|trust|reject|remove | "
         "user add|remove|list | allow|deny none|anonymous | "
         "folders [template|export add DIR|remove DIR|default]]",
         Opc},
        {"history", "[TASK] [--since DATE] [--outcome OUTCOME] [--csv]", History},
        {"shifts", "[set HH:mm... | default]",
         [](const QStringList& arguments, AdminConsole& console) {
             ShiftsCommand(arguments, UserSettings(), console);
         }},
        {"connection", ConnectionSynopsis,
         [](const QStringList& arguments, AdminConsole& console) {
             ConnectionCommand(arguments, UserSettings(), console);
         }},
        {"status", "",
         [](const QStringList& arguments, AdminConsole& console) {
             ExpectCount(arguments, 0, "status");
             RunningProgramCommand(StatusRequest, ProgramFolder(), console);
         }},
        {"reload", "",
         [](const QStringList& arguments, AdminConsole& console) {
             ExpectCount(arguments, 0, "reload");
             RunningProgramCommand(ReloadRequest, ProgramFolder(), console);
         }},
        {"where", "",
         [](const QStringList& arguments, AdminConsole& console) {
             ExpectCount(arguments, 0, "where");
             console.out << ProgramFolder() << u'\n';
         }},
    };
    return commands;
}

const Command& Find(const QString& name)
{
    for (const Command& command : Commands()) {
        if (name == QLatin1String(command.name))
            return command;
    }
    throw UsageError(QStringLiteral("unknown command \"%1\"; see taskvane-admin --help").arg(name));
}

} // namespace

QString AdminUsage()
{
    QString usage = QStringLiteral("usage:\n");
    for (const Command& command : Commands())
        usage += QStringLiteral("  ") + Synopsis(command) + u'\n';
    usage +=
        QStringLiteral(
            "  taskvane-admin --version\n"
            "  taskvane-admin --help\n"
            "\n"
            "  decrypt   print an encrypted configuration file as UTF-8 XML\n"
            "  encrypt   encrypt an XML document (UTF-8 or windows-1251, as its declaration\n"
            "            says) into FILE, replacing it atomically\n"
            "  check     read FILE as Taskvane does: what became of every task\n"
            "  next      the next N moments (default %1) at or after --from (default now),\n"
            "            at most %2 years ahead, at which each task is due: its name, a tab,\n"
            "            the moment\n"
            "  password  read a password from standard input and add or remove its digest\n"
            "            key, or list the digests of the valid passwords\n"
            "  language  set the language Taskvane loads at start, or print it\n"
            "  opc       set the OPC UA endpoint URL (its port is listened on) or the IP\n"
            "            address listened on (default 127.0.0.1), or print both; \"opc cert\"\n"
            "            shows or renews the server's certificate, lists the certificates of\n"
            "            clients, trusts one (by thumbprint or file), rejects or removes one;\n"
            "            \"opc user add NAME read|operate\" reads the user's password from\n"
            "            standard input; \"opc allow none\" offers unencrypted endpoints,\n"
            "            \"opc allow anonymous [read|operate]\" anonymous logins (\"deny\" "
            "undoes);\n"
            "            \"opc folders\" lists the folders clients may name templates (Path)\n"
            "            and exports (ExportPath) in, \"opc folders template|export add DIR\",\n"
            "            \"... remove DIR\" and \"... default\" change them\n"
            "  history   the runs in the program folder's history, newest first, of one\n"
            "            task or all, queued since DATE (dd.MM.yyyy [hh:mm:ss]), with one\n"
            "            outcome; a line each (queued, task, outcome, last result, asked by,\n"
            "            file written, reason; tab separated), or CSV\n"
            "  shifts    print the starts of the shifts that {shiftstart} and {shiftend}\n"
            "            in task parameters and export paths name, set them (\"shifts set\n"
            "            06:00 14:00 22:00\") or go back to that default\n"
            "  connection  define, remove, list or try a named database connection for\n"
            "            reports (drivers: sqlite, postgresql, odbc)\n"
            "  status    ask the Taskvane that runs for this user with the program folder\n"
            "            in use: its process and mode, whether it plans, how many runs wait,\n"
            "            and each task's state, last outcome and last run (tab separated)\n"
            "  reload    have that Taskvane read its configuration file anew; a file it\n"
            "            cannot read leaves its tasks as they were, and the command fails\n"
            "  where     print the program folder Taskvane uses: $TASKVANE_HOME, else the\n"
            "            executable's folder of a portable copy, else $XDG_DATA_HOME/taskvane\n"
            "  --version print the version and the program folder with the reason for it\n"
            "\n"
            "--program-folder DIR before the command sets the program folder, as for\n"
            "Taskvane itself.\n"
            "Files are encrypted with the key in the setting %3\\%4\n"
            "(128 hexadecimal digits), else with the built-in key.\n"
            "Exit status: 0 done, 1 failed, 2 wrong command line.\n")
            .arg(DefaultMomentCount)
            .arg(ForecastYears)
            .arg(CipherKeySettingsKey, CipherKeyValueName);
    return usage;
}

void RunAdminCommand(const QStringList& arguments, AdminConsole& console)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        console.out << AdminUsage();
        return;
    }
    if (arguments == QStringList{QStringLiteral("--version")})
        return Version(console);
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("no command; see taskvane-admin --help"));
    Find(arguments.first()).run(arguments.sliced(1), console);
}

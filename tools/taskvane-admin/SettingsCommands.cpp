#include "SettingsCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "Languages.h"
#include "OpcUaSettings.h"
#include "PasswordInput.h"
#include "PasswordKeys.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "UaServerSecurity.h"
#include "UaUsers.h"
#include "Windows1251.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString LanguageKey = QStringLiteral("\\Software\\Quorix Reporter\\Resources");
const QString LanguageValue = QStringLiteral("Language");

// A password Taskvane can check: a Windows copy hashes its ANSI bytes, so a
// character windows-1251 lacks would stand for any other it lacks.
QString CheckablePassword(const QString& password)
{
    if (password.isEmpty())
        throw CommandFailure(QStringLiteral("the password is empty"));
    const bool encodable = std::all_of(password.begin(), password.end(), [](QChar c) {
        return ToWindows1251(c.unicode()).has_value();
    });
    if (!encodable)
        throw CommandFailure(
            QStringLiteral("the password holds characters that windows-1251 lacks"));
    return password;
}

QString NewPassword()
{
    const QString password = CheckablePassword(ReadPassword(QStringLiteral("New password: ")));
    if (PasswordFromTerminal() && ReadPassword(QStringLiteral("Repeat the password: ")) != password)
        throw CommandFailure(QStringLiteral("the two passwords differ"));
    return password;
}

QString EndpointText(const UaEndpointSecurity& endpoint)
{
    if (!endpoint.policy)
        return QStringLiteral("None");
    const QString policy = endpoint.policy->uri.section(u'#', -1);
    return policy + (endpoint.mode == UaSecurityMode::Sign ? QStringLiteral(" Sign")
                                                           : QStringLiteral(" SignAndEncrypt"));
}

// What Taskvane's server offers with these settings and to whom; warnings
// for what lets others in without encryption or login. The instance
// certificate is counted on: Taskvane creates it at its first start.
void TellOfferedAccess(const OpcUaSettings& opc, const SettingsStore& settings,
                       AdminConsole& console)
{
    const bool network = !opc.listenAddress.IsLoopback();
    console.out << QStringLiteral("Listening on %1 port %2, reachable %3\n")
                       .arg(opc.listenAddress.ToString())
                       .arg(opc.port)
                       .arg(network ? QStringLiteral("from the network")
                                    : QStringLiteral("from this computer only"));
    QStringList endpoints;
    for (const UaEndpointSecurity& endpoint :
         UaServerSecurity::OfferedEndpoints(true, opc.allowNone))
        endpoints << EndpointText(endpoint);
    console.out << QStringLiteral("Endpoints: ") << endpoints.join(QStringLiteral(", ")) << '\n';
    const std::size_t users = UaUsers(settings).List().size();
    console.out << QStringLiteral("Logins: %1; anonymous: %2\n")
                       .arg(users == 1 ? QStringLiteral("1 user")
                                       : QStringLiteral("%1 users").arg(users))
                       .arg(opc.anonymousRole ? RoleName(*opc.anonymousRole)
                                              : QStringLiteral("no"));

    if (network && opc.allowNone)
        console.Warn(QStringLiteral("clients from the network can connect without encryption "
                                    "(\"taskvane-admin opc deny none\" stops it)"));
    if (network && opc.anonymousRole)
        console.Warn(QStringLiteral("clients from the network can log in without a name and %1 "
                                    "every task (\"taskvane-admin opc deny anonymous\" stops it)")
                         .arg(*opc.anonymousRole == UaRole::Operate
                                  ? QStringLiteral("change and run")
                                  : QStringLiteral("read")));
    if (users == 0 && !opc.anonymousRole)
        console.Warn(QStringLiteral("no client can log in until a user is added: "
                                    "taskvane-admin opc user add NAME read|operate"));
}

// Where, when and how Taskvane's server listens is read once, at its start.
void TellUsedFromNextStart(AdminConsole& console)
{
    console.out << QStringLiteral("Taskvane uses this from its next start\n");
}

} // namespace

void PasswordAddCommand(SettingsStore& settings, AdminConsole& console)
{
    const QString password = NewPassword();
    AddPassword(settings, password);
    console.out << QStringLiteral("added ") << PasswordDigestHex(password) << '\n';
}

void PasswordRemoveCommand(SettingsStore& settings, AdminConsole& console)
{
    const QString password = ReadPassword(QStringLiteral("Password to remove: "));
    if (!RemovePassword(settings, password))
        throw CommandFailure(QStringLiteral("that password has no digest key"));
    console.out << QStringLiteral("removed ") << PasswordDigestHex(password) << '\n';
}

void PasswordListCommand(const SettingsStore& settings, AdminConsole& console)
{
    QStringList digests = PasswordDigests(settings);
    digests.sort();
    for (const QString& digest : digests)
        console.out << digest << '\n';
}

void LanguageSetCommand(const QString& name, SettingsStore& settings, AdminConsole& console)
{
    // Taskvane loads "<name>.frc" from its program folder (or the installation's
    // shared language files) and refuses any other path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        throw UsageError(QStringLiteral("\"%1\" is no language name").arg(name));
    settings.WriteString(LanguageKey, LanguageValue, name);
    const QString file = QDir(ProgramFolder()).filePath(name + QStringLiteral(".frc"));
    if (FindLanguageFile(ProgramFolder(), name).isEmpty())
        console.Warn(
            QStringLiteral("%1 does not exist; Taskvane keeps its built-in texts until it does")
                .arg(QDir::toNativeSeparators(file)));
}

void LanguageShowCommand(const SettingsStore& settings, AdminConsole& console)
{
    console.out << ConfiguredLanguage(settings);
    if (IsDefaultLanguage(settings))
        console.out << QStringLiteral(" (default)");
    console.out << '\n';
}

void OpcShowCommand(const SettingsStore& settings, AdminConsole& console)
{
    const OpcUaSettings opc = ReadOpcUaSettings(settings);
    if (!opc.problem.isEmpty())
        console.Warn(opc.problem + QStringLiteral("; Taskvane uses the default"));
    console.out << QStringLiteral("EndpointUrl: ") << opc.endpointUrl << '\n'
                << QStringLiteral("ListenAddress: ") << opc.listenAddress.ToString() << '\n'
                << QStringLiteral("AllowNone: ") << (opc.allowNone ? "yes" : "no") << '\n'
                << QStringLiteral("AllowAnonymous: ")
                << (opc.anonymousRole ? RoleName(*opc.anonymousRole) : QStringLiteral("no"))
                << '\n';
}

void OpcAllowCommand(const QStringList& arguments, bool allow, SettingsStore& settings,
                     AdminConsole& console)
{
    const QString what = arguments.value(0);
    if (what == QLatin1String("none") && arguments.size() == 1) {
        if (!allow) {
            settings.DeleteValue(OpcUaSettingsKey, QStringLiteral("AllowNone"));
            TellUsedFromNextStart(console);
            return;
        }
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowNone"), QStringLiteral("1"));
        console.Warn(QStringLiteral("clients may then connect without encryption; Taskvane logs "
                                    "a warning at every start"));
        TellUsedFromNextStart(console);
    } else if (what == QLatin1String("anonymous") && arguments.size() <= (allow ? 2 : 1)) {
        if (!allow) {
            settings.DeleteValue(OpcUaSettingsKey, QStringLiteral("AllowAnonymous"));
            TellUsedFromNextStart(console);
            return;
        }
        const std::optional<UaRole> role = RoleFromName(arguments.value(1, QStringLiteral("read")));
        if (!role)
            throw UsageError(
                QStringLiteral("the role is read or operate, not \"%1\"").arg(arguments[1]));
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowAnonymous"), RoleName(*role));
        console.Warn(QStringLiteral("clients may then log in without a name and %1 every task; "
                                    "Taskvane logs a warning at every start")
                         .arg(*role == UaRole::Operate ? QStringLiteral("change and run")
                                                       : QStringLiteral("read")));
        TellUsedFromNextStart(console);
    } else {
        throw UsageError(
            allow
                ? QStringLiteral("usage: taskvane-admin opc allow none | anonymous [read|operate]")
                : QStringLiteral("usage: taskvane-admin opc deny none|anonymous"));
    }
}

void OpcEndpointCommand(const QString& endpointUrl, SettingsStore& settings, AdminConsole& console)
{
    if (const QString problem = EndpointUrlProblem(endpointUrl); !problem.isEmpty())
        throw UsageError(problem);
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"), endpointUrl.trimmed());
    TellUsedFromNextStart(console);
}

void OpcListenCommand(const QString& listenAddress, SettingsStore& settings, AdminConsole& console)
{
    if (const QString problem = ListenAddressProblem(listenAddress); !problem.isEmpty())
        throw UsageError(problem);
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("ListenAddress"),
                         listenAddress.trimmed());
    TellOfferedAccess(ReadOpcUaSettings(settings), settings, console);
    TellUsedFromNextStart(console);
}

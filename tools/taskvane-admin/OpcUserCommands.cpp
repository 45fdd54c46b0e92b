/*
 * Lists, adds and removes the OPC UA users kept in the settings, each with a read or an operate
 * role. OpcUserCommand dispatches on the verb together with the exact argument count, and a
 * mismatch in either is a UsageError that shows the synopsis.
 */
#include "OpcUserCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "PasswordInput.h"
#include "UaUsers.h"

namespace {

const QString Usage =
    QStringLiteral("usage: taskvane-admin opc user add NAME read|operate | remove NAME | list");
// A running Taskvane reads the users at every login.
const QString UsedAtTheNextLogin =
    QStringLiteral("Taskvane uses this from the next login; sessions already logged in keep "
                   "their role until they end\n");

} // namespace

void OpcUserCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console)
{
    const QString verb = arguments.value(0);
    if (verb == QLatin1String("list") && arguments.size() == 1) {
        for (const UaUser& user : UaUsers(settings).List())
            console.out << user.name << '\t' << RoleName(user.role) << '\n';
    } else if (verb == QLatin1String("add") && arguments.size() == 3) {
        // The role and the name are checked before the password prompt, so a wrong command line
        // never asks for a password. The password goes to AddUaUser as UTF-8 bytes, and any
        // exception from AddUaUser becomes a CommandFailure.
        const std::optional<UaRole> role = RoleFromName(arguments[2]);
        if (!role)
            throw UsageError(
                QStringLiteral("the role is read or operate, not \"%1\"").arg(arguments[2]));
        if (!UaUsers::ValidName(arguments[1]))
            throw UsageError(QStringLiteral("\"%1\" cannot be a user name: letters, digits, \".\", "
                                            "\"_\" and \"-\", at most 64, not starting with \".\"")
                                 .arg(arguments[1]));
        const QString password = ReadPassword(QStringLiteral("Password of %1: ").arg(arguments[1]));
        if (password.isEmpty())
            throw CommandFailure(QStringLiteral("the password is empty"));
        try {
            AddUaUser(settings, arguments[1], password.toUtf8(), *role);
        } catch (const std::exception& error) {
            throw CommandFailure(QString::fromUtf8(error.what()));
        }
        console.out << UsedAtTheNextLogin;
    } else if (verb == QLatin1String("remove") && arguments.size() == 2) {
        // Removing a name that is not there is a failure, not a silent success.
        if (!RemoveUaUser(settings, arguments[1]))
            throw CommandFailure(QStringLiteral("there is no user \"%1\"").arg(arguments[1]));
        console.out << UsedAtTheNextLogin;
    } else {
        throw UsageError(Usage);
    }
}

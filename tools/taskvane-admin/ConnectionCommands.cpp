#include "ConnectionCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "ConnectionSettings.h"
#include "DataError.h"
#include "OdbcConnectionString.h"
#include "PasswordInput.h"
#include "SqlConnection.h"

#include <QFileInfo>

namespace {

[[noreturn]] void WrongUse()
{
    throw UsageError(QStringLiteral("usage: taskvane-admin connection %1")
                         .arg(QLatin1String(ConnectionSynopsis)));
}

QString CheckedName(const QString& name)
{
    if (const QString problem = ConnectionNameProblem(name); !problem.isEmpty())
        throw UsageError(problem);
    return name;
}

// The definition from "NAME DRIVER DATABASE [options]" after "add".
TConnectionDefinition ParseDefinition(const QStringList& arguments)
{
    QStringList positional;
    TConnectionDefinition connection;
    bool readPassword = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto value = [&]() -> QString {
            if (++i >= arguments.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(argument));
            return arguments[i];
        };
        if (argument == u"--host") {
            connection.host = value();
        } else if (argument == u"--port") {
            const QString text = value();
            bool ok = false;
            connection.port = text.toInt(&ok);
            if (!ok || connection.port < 1 || connection.port > 65535)
                throw UsageError(QStringLiteral("--port \"%1\" is no port number").arg(text));
        } else if (argument == u"--user") {
            connection.user = value();
        } else if (argument == u"--password") {
            readPassword = true;
        } else if (argument.startsWith(u"--")) {
            throw UsageError(QStringLiteral("connection add knows no option \"%1\"").arg(argument));
        } else {
            positional << argument;
        }
    }
    if (positional.size() != 3)
        WrongUse();
    connection.driver = positional[1].toLower();
    if (const QString problem = DriverProblem(connection.driver); !problem.isEmpty())
        throw UsageError(problem);
    connection.database = positional[2];
    // A file named relative to where the command ran means nothing to a report run elsewhere.
    if (connection.driver == u"sqlite")
        connection.database = QFileInfo(connection.database).absoluteFilePath();
    if (readPassword) {
        connection.password = ReadPassword(QStringLiteral("Password: "));
        if (connection.password.isEmpty())
            throw CommandFailure(QStringLiteral("the password is empty"));
    }
    return connection;
}

QString Describe(const QString& name, const TConnectionDefinition& connection)
{
    QString place = connection.host;
    if (connection.port > 0)
        place += u':' + QString::number(connection.port);
    // An ODBC data source may carry its password in the connection string.
    return QStringList{name,
                       connection.driver,
                       connection.driver == u"odbc" ? MaskOdbcPasswords(connection.database)
                                                    : connection.database,
                       place,
                       connection.user,
                       connection.password.isEmpty() ? QStringLiteral("no password")
                                                     : QStringLiteral("password set")}
        .join(u'\t');
}

TConnectionDefinition Existing(const SettingsStore& settings, const QString& name)
{
    const std::optional<TConnectionDefinition> connection =
        ReadConnection(settings, CheckedName(name));
    if (!connection)
        throw CommandFailure(QStringLiteral("there is no connection \"%1\"").arg(name));
    return *connection;
}

} // namespace

void ConnectionCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console)
{
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (action == u"add" && !rest.isEmpty()) {
        const QString name = CheckedName(rest.first());
        const TConnectionDefinition connection = ParseDefinition(rest);
        WriteConnection(settings, name, connection);
    } else if (action == u"remove" && rest.size() == 1) {
        if (!RemoveConnection(settings, CheckedName(rest.first())))
            throw CommandFailure(QStringLiteral("there is no connection \"%1\"").arg(rest.first()));
    } else if (action == u"list" && rest.isEmpty()) {
        QStringList names = ConnectionNames(settings);
        names.sort(Qt::CaseInsensitive);
        for (const QString& name : names)
            console.out << Describe(name, Existing(settings, name)) << '\n';
    } else if (action == u"test" && rest.size() == 1) {
        const TConnectionDefinition connection = Existing(settings, rest.first());
        try {
            const TSqlConnection open(rest.first(), connection);
        } catch (const DataError& error) {
            throw CommandFailure(error.Message());
        }
        console.out << QStringLiteral("connection \"%1\" opens").arg(rest.first()) << '\n';
    } else {
        WrongUse();
    }
}

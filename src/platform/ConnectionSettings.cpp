#include "ConnectionSettings.h"

#include "SettingsStore.h"

#include <stdexcept>

namespace {

QString KeyOf(const QString& name)
{
    if (const QString problem = ConnectionNameProblem(name); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    return ConnectionsKey + u'\\' + name;
}

} // namespace

QString ConnectionNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty() || name == u"." || name == u".." || name.contains(u'\\') ||
        name.contains(u'/') || name.contains(QChar(0)))
        return QStringLiteral("\"%1\" is no connection name").arg(name);
    return {};
}

std::optional<TConnectionDefinition> ReadConnection(const SettingsStore& settings,
                                                    const QString& name)
{
    if (!ConnectionNameProblem(name).isEmpty() || !settings.KeyExists(KeyOf(name)))
        return std::nullopt;
    const QString key = KeyOf(name);
    const auto value = [&](const char* valueName) {
        return settings.ReadString(key, QLatin1String(valueName)).value_or(QString());
    };
    TConnectionDefinition connection;
    connection.driver = value("Driver");
    connection.database = value("Database");
    connection.host = value("Host");
    connection.port = value("Port").toInt();
    connection.user = value("User");
    connection.password = value("Password");
    return connection;
}

void WriteConnection(SettingsStore& settings, const QString& name,
                     const TConnectionDefinition& connection)
{
    const QString key = KeyOf(name);
    settings.DeleteKey(key);
    settings.CreateKey(key);
    const auto write = [&](const char* valueName, const QString& value) {
        if (!value.isEmpty())
            settings.WriteString(key, QLatin1String(valueName), value);
    };
    write("Driver", connection.driver);
    write("Database", connection.database);
    write("Host", connection.host);
    write("Port", connection.port > 0 ? QString::number(connection.port) : QString());
    write("User", connection.user);
    write("Password", connection.password);
}

bool RemoveConnection(SettingsStore& settings, const QString& name)
{
    return ConnectionNameProblem(name).isEmpty() && settings.DeleteKey(KeyOf(name));
}

QStringList ConnectionNames(const SettingsStore& settings)
{
    return settings.SubKeys(ConnectionsKey);
}

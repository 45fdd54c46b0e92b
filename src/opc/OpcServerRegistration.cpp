#include "OpcServerRegistration.h"

#include "SettingsStore.h"

#include <stdexcept>

// Spelled out: a key built from OpcUaSettingsKey could be read before that is initialized.
const QString OpcServerRegistrationKey =
    QStringLiteral("\\Software\\Taskvane\\OpcUa\\Registration");

void WriteOpcServerRegistration(SettingsStore& settings, const OpcServerRegistration& registration)
{
    const std::pair<QString, const QString&> values[] = {
        {QStringLiteral("ApplicationUri"), registration.applicationUri},
        {QStringLiteral("EndpointUrl"), registration.endpointUrl},
        {QStringLiteral("Description"), registration.description},
        {QStringLiteral("Vendor"), registration.vendor},
        {QStringLiteral("Executable"), registration.executable},
    };
    for (const auto& [name, value] : values)
        settings.WriteString(OpcServerRegistrationKey, name, value);
}

bool RemoveOpcServerRegistration(SettingsStore& settings)
{
    return settings.DeleteKey(OpcServerRegistrationKey);
}

namespace {

bool IsSwitch(const QString& argument, QLatin1String name)
{
    return (argument.startsWith(u'/') || argument.startsWith(u'-')) &&
           QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

bool HasSwitch(const QStringList& arguments, QLatin1String name)
{
    for (const QString& argument : arguments) {
        if (IsSwitch(argument, name))
            return true;
    }
    return false;
}

} // namespace

OpcServerStartMode OpcServerStartModeOf(const QStringList& arguments)
{
    if (HasSwitch(arguments, QLatin1String("regserver")))
        return OpcServerStartMode::Register;
    if (HasSwitch(arguments, QLatin1String("unregserver")))
        return OpcServerStartMode::Unregister;
    return OpcServerStartMode::Serve;
}

bool UpdateOpcServerRegistration(OpcServerStartMode mode, SettingsStore& settings,
                                 const OpcServerRegistration& registration)
{
    switch (mode) {
    case OpcServerStartMode::Register:
        WriteOpcServerRegistration(settings, registration);
        return true;
    case OpcServerStartMode::Unregister:
        try {
            RemoveOpcServerRegistration(settings);
        } catch (const std::runtime_error&) {
            // Only an explicit registration reports a store that refuses.
        }
        return true;
    case OpcServerStartMode::Serve:
        try {
            WriteOpcServerRegistration(settings, registration);
        } catch (const std::runtime_error&) {
        }
        return false;
    }
    return false;
}

#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// What the settings store tells other programs about the OPC server, under
// OpcServerRegistrationKey as the values "ApplicationUri", "EndpointUrl",
// "Description", "Vendor" and "Executable".
struct OpcServerRegistration {
    QString applicationUri;
    QString endpointUrl;
    QString description;
    QString vendor;
    QString executable;
};

// "\Software\Taskvane\OpcUa\Registration", beside the server's own settings.
extern const QString OpcServerRegistrationKey;

// Throws std::runtime_error when the store refuses a value.
void WriteOpcServerRegistration(SettingsStore& settings, const OpcServerRegistration& registration);
// False when there was no registration.
bool RemoveOpcServerRegistration(SettingsStore& settings);

// What the command line asks of the server: the switches "regserver" and
// "unregserver", written after "/" or "-" in any letter case. "embedding"
// and "automation" are accepted and change nothing, like any other argument.
enum class OpcServerStartMode {
    Serve,      // no switch: refresh the registration and run
    Register,   // write the registration and end
    Unregister, // remove the registration and end
};

// arguments: the command line without the program itself. When both
// switches are given, registering wins.
OpcServerStartMode OpcServerStartModeOf(const QStringList& arguments);

// The registration step of start-up. Serve refreshes the registration and
// ignores a failure; Unregister removes it, ignoring a failure too; Register
// writes it and throws std::runtime_error when it cannot. Answers true when
// the program ends here, without a window.
bool UpdateOpcServerRegistration(OpcServerStartMode mode, SettingsStore& settings,
                                 const OpcServerRegistration& registration);

#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;
struct AdminConsole;

// The commands on the settings Taskvane reads from the user's settings store.
// Each throws CommandFailure when it cannot do its work.

// Reads a password from standard input and creates its digest key; prints the digest.
void PasswordAddCommand(SettingsStore& settings, AdminConsole& console);
// Reads a password from standard input and deletes its digest key.
void PasswordRemoveCommand(SettingsStore& settings, AdminConsole& console);
// Prints the digests of the valid passwords, one a line.
void PasswordListCommand(const SettingsStore& settings, AdminConsole& console);

// Sets the language Taskvane loads at start; warns when the program folder
// has no such language file. Throws UsageError for a name that is no plain
// file name.
void LanguageSetCommand(const QString& name, SettingsStore& settings, AdminConsole& console);
// Prints the language set, if any.
void LanguageShowCommand(const SettingsStore& settings, AdminConsole& console);

// Prints where Taskvane's OPC UA server listens, from the settings or their defaults.
void OpcShowCommand(const SettingsStore& settings, AdminConsole& console);
// Sets the endpoint URL (its port is the port listened on). Throws
// UsageError for a text the server could not use.
void OpcEndpointCommand(const QString& endpointUrl, SettingsStore& settings, AdminConsole& console);
// "none" or "anonymous [read|operate]": switches unencrypted access or
// anonymous logins on (allow) or back off (deny). Throws UsageError.
void OpcAllowCommand(const QStringList& arguments, bool allow, SettingsStore& settings,
                     AdminConsole& console);
// Sets the address listened on and tells what the server then offers there:
// its endpoints, its logins, and warnings for access without encryption or
// login. Throws UsageError for a text that is no IP address.
void OpcListenCommand(const QString& listenAddress, SettingsStore& settings, AdminConsole& console);

#pragma once

#include <QStringList>

class SettingsStore;
struct AdminConsole;

// The users who may log in to the OPC UA server: "add NAME read|operate"
// reads the password from standard input (adding again changes password and
// role), "remove NAME", "list" prints each name and role. Throw UsageError
// for a wrong command line, CommandFailure when the work fails.
void OpcUserCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console);

#pragma once

#include <QString>
#include <QStringList>

struct AdminConsole;

// The help text: every command with its arguments.
QString AdminUsage();

// Runs the command named by the arguments after the program name; "--help"
// or "-h" anywhere prints the help. Throws UsageError for a command line it
// cannot follow, CommandFailure or another std::exception when the command fails.
void RunAdminCommand(const QStringList& arguments, AdminConsole& console);

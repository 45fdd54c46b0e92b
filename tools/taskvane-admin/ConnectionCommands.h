#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;
struct AdminConsole;

inline constexpr char ConnectionSynopsis[] =
    "add NAME DRIVER DATABASE [--host HOST] [--port N] [--user USER] [--password] | "
    "remove NAME | list | test NAME";

// "connection ...": manages the named database connections reports use.
// add replaces a connection of that name; --password reads the password from
// standard input, so that it never shows on a command line. list prints one
// connection a line, never a password. test opens the connection. Throws
// UsageError for a command line it cannot follow, CommandFailure otherwise.
void ConnectionCommand(const QStringList& arguments, SettingsStore& settings,
                       AdminConsole& console);

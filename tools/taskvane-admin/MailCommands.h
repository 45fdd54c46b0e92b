#pragma once

#include <QStringList>

class SettingsStore;
struct AdminConsole;

inline constexpr char MailSynopsis[] =
    "set --host HOST [--port N] [--security starttls|tls|none] [--user USER] --from ADDRESS "
    "[--ca-file FILE] [--retries N] [--retry-pause SECONDS] [--timeout SECONDS] | show | "
    "test ADDRESS";

// "mail ...": the SMTP account that mails the tasks' results. set replaces
// it; with --user the password is read from standard input, so that it
// never shows on a command line. show prints one setting a line, never the
// password. test sends a message to ADDRESS now and says what the server
// answered. Throws UsageError for a command line it cannot follow,
// CommandFailure otherwise.
void MailCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console);

#pragma once

#include <QStringList>

class SettingsStore;
struct AdminConsole;

// "shifts": prints the shift table the placeholders {shiftstart} and
// {shiftend} use; "shifts set HH:mm..." keeps a table of the shifts'
// starts; "shifts default" goes back to three shifts from 06:00. Throws
// UsageError for times that are none, CommandFailure for a stored table
// that cannot be read.
void ShiftsCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console);

#pragma once

#include <QByteArray>
#include <QString>

struct AdminConsole;

// Asks the copy of Taskvane that runs for this user with programFolder (the
// holder of the single-instance lock, through the control socket beside it)
// and prints its answer. Throws CommandFailure when no copy runs, another
// folder's copy runs, it does not answer, or it could not do what was asked.
void RunningProgramCommand(const QByteArray& request, const QString& programFolder,
                           AdminConsole& console);

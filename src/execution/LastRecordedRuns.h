#pragma once

#include <QString>

class TLaunchTasksList;

// Gives every task of the list the outcome of its newest run in the history
// at historyFile, so that a program just started shows how each task last
// ended. A history that is missing or cannot be read leaves the tasks as they
// are; one that cannot be read is logged.
void RestoreLastRecordedRuns(TLaunchTasksList& tasks, const QString& historyFile);

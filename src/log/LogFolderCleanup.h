#pragma once

#include "DateTime.h"
#include "LogRetention.h"

#include <QString>

// What one cleanup of logs/ removed.
struct LogFolderCleanup {
    int removedByAge = 0;
    int removedByCap = 0;
    qint64 bytesRemovedByCap = 0;
};

// The names of the files the log and the crash reporter write; nothing else
// in the folder is ever removed.
bool IsLogFileName(const QString& fileName);

// Removes the log files last written before now minus the retention's days,
// then the oldest others until the log files left fit the cap. Never the
// current file, never a link or a file of another name; a file that cannot
// be removed stays and counts.
LogFolderCleanup CleanLogFolder(const QString& folder, const QString& currentFile,
                                SystemTimePoint now, const LogRetention& retention);

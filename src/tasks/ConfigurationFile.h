#pragma once

#include <QString>
#include <vector>

// What reading the configuration file made of it, task by task, for the
// administrator's tool; Taskvane itself only logs it.
struct ConfigurationLoadReport {
    struct Task {
        QString name; // the name it was read under
        bool loaded = false;
        QString reason; // why it was skipped; empty when dropped for interval 0
        int parameters = 0;
        int skippedParameters = 0;
    };
    bool fileRead = false; // false: missing or unreadable, the list is empty
    bool fileExists = false;
    QString error; // why the file could not be read
    std::vector<Task> tasks;
};

// The configuration file's name in the program folder.
inline const QString ConfigurationFileName = QStringLiteral("taskvane.cr");
// Where a save keeps the file it replaced.
inline QString ConfigurationBackupName(const QString& fileName)
{
    return fileName + QStringLiteral(".bak");
}

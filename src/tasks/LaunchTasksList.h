#pragma once

#include "ConfigurationFile.h"
#include "CritSection.h"
#include "FileSettingsStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <mutex>
#include <vector>

class TLaunchTask;

// An ordered list of tasks with a lock of its own. TasksList owns its tasks;
// a planning thread's run queue only refers to tasks of TasksList.
//
// Add, Remove and Clear take the lock; the other operations expect the caller
// to hold it (Lock) where another thread may change the list at the same time.
class TLaunchTasksList {
public:
    explicit TLaunchTasksList(bool ownsTasks);
    ~TLaunchTasksList();
    TLaunchTasksList(const TLaunchTasksList&) = delete;
    TLaunchTasksList& operator=(const TLaunchTasksList&) = delete;

    void Add(TLaunchTask* task);
    void Clear();
    // A task that is not in the list is ignored.
    void Remove(TLaunchTask* task);
    void Delete(int index);
    void Exchange(int first, int second);
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws std::out_of_range for an index outside the list.
    TLaunchTask* Items(int index) const;

    // The first task with exactly this name (case-sensitive), or nullptr.
    TLaunchTask* FindByName(const QString& name) const;
    // "Задача 1", "Задача 2", ...: the first such name no task has.
    QString NewTaskName() const;
    // A name for a copy of the task called name: "<name> (2)", "<name> (3)",
    // ...: the first no task has. A name that ends in such a number counts
    // on from it.
    QString CopyName(const QString& name) const;

    // The configuration document SaveToFile writes, before encryption.
    // Throws ConfigurationError for text the document cannot hold.
    QByteArray Document() const;

    [[nodiscard]] TCritSection Lock() { return LockSection(lock_); }

    // Replaces the content by the tasks of the encrypted configuration file.
    // Never throws: a missing or unreadable file leaves the list empty, a
    // task or parameter that cannot be read is left out; all of it is logged.
    ConfigurationLoadReport LoadFromFile(const QString& fileName,
                                         const SettingsStore& settings = UserSettings());
    // Writes the tasks atomically, keeping the file it replaces as
    // ConfigurationBackupName(fileName); throws std::runtime_error when
    // anything fails, and the previous file and backup stay as they were.
    void SaveToFile(const QString& fileName, const SettingsStore& settings = UserSettings()) const;

private:
    friend class TLaunchTask;

    // Called by an owned task whose name changed.
    void TaskRenamed();
    void Forget(TLaunchTask* task);
    void RebuildNameIndex() const;

    const bool ownsTasks_;
    std::mutex lock_;
    std::vector<TLaunchTask*> items_;

    // Tasks by name in list order; rebuilt when a task was renamed or moved.
    mutable QHash<QString, QVarLengthArray<TLaunchTask*, 1>> byName_;
    mutable bool nameIndexStale_ = false;
    // Every default name below this number is known to be taken, for the
    // default prefix of firstFreePrefix_.
    mutable int firstFreeNumber_ = 1;
    mutable QString firstFreePrefix_;
};

// Every configured task, owned; the list the main window shows.
extern TLaunchTasksList* TasksList;

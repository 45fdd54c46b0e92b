#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// A cgroup (version 2) of its own for one run, below a cgroup this process may
// manage. Everything the program starts stays in it, whatever session or
// parent it takes, so that killing the cgroup ends them all.
class RunCgroup {
public:
    // The cgroup this process may create run cgroups in: its own one, when it
    // is writable and delegated to it (marked so by the service manager, or
    // the root of the hierarchy it sees, as in a container or a system without
    // a service manager). Empty when there is none. Looked up once.
    static QString DelegatedParent();

    // A new cgroup below `parent`; null with the system's error text when it
    // cannot be made. Run cgroups of this process left populated by earlier
    // runs are removed once they are empty.
    static std::unique_ptr<RunCgroup> Create(const QString& parent, QString* error);

    // Removes the cgroup unless processes remain in it.
    ~RunCgroup();
    RunCgroup(const RunCgroup&) = delete;
    RunCgroup& operator=(const RunCgroup&) = delete;

    const QString& Folder() const { return folder_; }

    // Caps the memory of the cgroup; false when its memory controller is not
    // enabled here, and the cap must be set some other way.
    bool LimitMemory(qint64 bytes);

    // A descriptor of cgroup.procs open for writing: a process that writes
    // "0" into it moves itself into the cgroup. -1 when it cannot be opened.
    int OpenProcesses() const;

    // Kills every process in the cgroup, including those forked meanwhile,
    // and waits until none is left (processes the system cannot end at once
    // are left after a while).
    void KillAll();

private:
    explicit RunCgroup(QString folder) : folder_(std::move(folder)) {}

    QString folder_;
};

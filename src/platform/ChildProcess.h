#pragma once

#include "ProcessTree.h"
#include "RunCgroup.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A program started with an argument vector (never through a shell) in a
// process group of its own, so that it can be stopped with everything it
// started. A child still running when its ChildProcess is released or
// destroyed is reaped in the background once it ends: no zombies are left.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Before Start: the program's standard error goes into a pipe of which
    // the last `bytes` are kept (the rest is read and dropped, so the program
    // never stalls on a full pipe as long as PollExit is called).
    void KeepStandardErrorTail(qsizetype bytes) { tailLimit_ = bytes; }

    // Before Start: the memory the program may take, in bytes (0: no limit).
    // Its cgroup's memory limit when it has one with the memory controller,
    // else the address space of the program and of each process it starts
    // (RLIMIT_AS, set in the child before it runs the program).
    void LimitMemory(qint64 bytes) { memoryLimit_ = bytes; }

    // Before Start: the program runs in a cgroup of its own below `parent`
    // (see RunCgroup::DelegatedParent), which KillGroup kills whole. Empty,
    // or a cgroup that cannot be made: none, and KillGroup sweeps the
    // program's descendants instead.
    void ConfineBelow(const QString& parent) { cgroupParent_ = parent; }

    // Whether the running program is in a cgroup of its own.
    bool Confined() const { return cgroup_ != nullptr; }

    // False with the system's error text when the program cannot be started.
    bool Start(const QString& program, const QStringList& arguments, QString* error);

    // The exit code once the program has ended (128 + the signal number when
    // a signal ended it); nothing while it runs. Never blocks.
    std::optional<int> PollExit();

    // Kills the program with every process started under it since Start:
    // its cgroup when it has one, its process group, and descendants that
    // left the group or the session (those orphaned meanwhile only when this
    // process is a child subreaper), sweeping them again until a sweep finds
    // none of them running and nothing changed since the sweep before (or
    // only processes a SIGKILL has not ended for a while). Reaps the program.
    void KillGroup();

    // Lets go of the program: a running one is reaped when it ends. onExit,
    // when given, gets the exit code once the program has ended: at once on
    // this thread if it already has, else later on a thread of its own
    // (never once the program has begun to end).
    void Release(std::function<void(int exitCode)> onExit = {});

    bool Started() const { return pid_ > 0; }
    int Pid() const { return pid_; }

    // The last bytes the program wrote to standard error so far, and whether
    // earlier ones were dropped. Empty unless KeepStandardErrorTail was called.
    const QByteArray& StandardErrorTail() const { return tail_; }
    bool StandardErrorCut() const { return tailCut_; }

    // Reaps the ended processes that were orphaned onto this process as a
    // child subreaper; never a program some ChildProcess still owns. For a
    // program that starts its children through ChildProcess only. Answers
    // how many were reaped.
    static int ReapOrphans();

private:
    void ReadStandardError();
    void CloseStandardError();
    void SweepDescendants() const;
    void Ended();

    int pid_ = -1;
    int errorPipe_ = -1;
    qsizetype tailLimit_ = 0;
    qint64 memoryLimit_ = 0;
    QString cgroupParent_;
    std::unique_ptr<RunCgroup> cgroup_;
    QByteArray tail_;
    bool tailCut_ = false;
    std::vector<ProcessEntry> existingBefore_; // this process's descendants at Start
};

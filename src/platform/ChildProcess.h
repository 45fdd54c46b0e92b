#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

    // False with the system's error text when the program cannot be started.
    bool Start(const QString& program, const QStringList& arguments, QString* error);

    // The exit code once the program has ended (128 + the signal number when
    // a signal ended it); nothing while it runs. Never blocks.
    std::optional<int> PollExit();

    // Kills the whole process group and reaps the program.
    void KillGroup();

    // Lets go of the program: a running one is reaped when it ends.
    void Release();

    bool Started() const { return pid_ > 0; }
    int Pid() const { return pid_; }

private:
    int pid_ = -1;
};

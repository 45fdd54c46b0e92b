#include "ChildProcess.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

extern char** environ;

namespace {

// Kill passes over the descendants; each one catches the processes forked
// while the previous one ran. Processes that a SIGKILL cannot end at once
// (uninterruptible sleep) are left to be reaped later.
constexpr int MaxKillRounds = 50;
constexpr size_t ReadChunk = 64 * 1024;

// The children ChildProcess objects (or their background reapers) still owe a
// waitpid: ReapOrphans leaves them alone.
struct OwnedChildren {
    std::mutex mutex;
    std::unordered_set<int> pids;
};

OwnedChildren& Owned()
{
    static OwnedChildren owned;
    return owned;
}

void Disown(int pid)
{
    std::lock_guard lock(Owned().mutex);
    Owned().pids.erase(pid);
}

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int WaitFor(int pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Disown(pid);
    return ExitCodeOf(status);
}

// Waits for a child nobody watches any more, so that it leaves no zombie.
void ReapInBackground(int pid, std::function<void(int)> onExit)
{
    std::thread([pid, onExit = std::move(onExit)] {
        const int exitCode = WaitFor(pid);
        if (onExit)
            onExit(exitCode);
    }).detach();
}

// Reads and drops what descendants that outlived the program still write to
// its standard error, until the last of them closes it: they never meet a
// closed pipe (and its SIGPIPE).
void DrainInBackground(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::thread([fd] {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0 || (count < 0 && errno == EINTR))
                continue;
            break;
        }
        ::close(fd);
    }).detach();
}

} // namespace

ChildProcess::~ChildProcess()
{
    Release();
}

bool ChildProcess::Start(const QString& program, const QStringList& arguments, QString* error)
{
    Release();
    tail_.clear();
    tailCut_ = false;
    existingBefore_ = DescendantsOf(ListProcesses(), ::getpid());

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(path);
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int errorPipe[2] = {-1, -1};
    if (tailLimit_ > 0 && ::pipe2(errorPipe, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorPipe[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: killing it reaches the programs the child starts.
    // The child also starts with default signal handling and nothing blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int failure = 0;
    {
        // Owned before ReapOrphans can see it end.
        std::lock_guard lock(Owned().mutex);
        failure =
            ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
        if (failure == 0)
            Owned().pids.insert(pid);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (errorPipe[1] >= 0)
        ::close(errorPipe[1]);
    if (failure != 0) {
        if (errorPipe[0] >= 0)
            ::close(errorPipe[0]);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    if (errorPipe[0] >= 0) {
        ::fcntl(errorPipe[0], F_SETFL, ::fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);
        errorPipe_ = errorPipe[0];
    }
    pid_ = pid;
    return true;
}

std::optional<int> ChildProcess::PollExit()
{
    if (pid_ <= 0)
        return std::nullopt;
    ReadStandardError();
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended != pid_)
        return std::nullopt;
    Disown(pid_);
    pid_ = -1;
    ReadStandardError();
    CloseStandardError();
    return ExitCodeOf(status);
}

void ChildProcess::KillGroup()
{
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGKILL);
    const int self = ::getpid();
    for (int round = 0; round < MaxKillRounds; ++round) {
        bool killed = false;
        for (const ProcessEntry& process : DescendantsOf(ListProcesses(), self)) {
            if (process.state == 'Z')
                continue;
            const bool existed =
                std::any_of(existingBefore_.begin(), existingBefore_.end(),
                            [&](const ProcessEntry& old) { return old.SameProcess(process); });
            if (existed)
                continue;
            ::kill(process.pid, SIGKILL);
            killed = true;
        }
        if (!killed)
            break;
    }
    WaitFor(pid_);
    pid_ = -1;
    ReadStandardError();
    CloseStandardError();
}

void ChildProcess::Release(std::function<void(int exitCode)> onExit)
{
    if (pid_ > 0) {
        if (const std::optional<int> exitCode = PollExit()) {
            if (onExit)
                onExit(*exitCode);
        } else {
            ReapInBackground(pid_, std::move(onExit));
            pid_ = -1;
        }
    }
    CloseStandardError();
}

void ChildProcess::ReadStandardError()
{
    static thread_local char buffer[ReadChunk];
    while (errorPipe_ >= 0) {
        const ssize_t count = ::read(errorPipe_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) {
            ::close(errorPipe_);
            errorPipe_ = -1;
            return;
        }
        tail_.append(buffer, count);
        if (tail_.size() > tailLimit_) {
            tail_.remove(0, tail_.size() - tailLimit_);
            tailCut_ = true;
        }
    }
}

void ChildProcess::CloseStandardError()
{
    if (errorPipe_ < 0)
        return;
    DrainInBackground(errorPipe_);
    errorPipe_ = -1;
}

int ChildProcess::ReapOrphans()
{
    const int self = ::getpid();
    const std::vector<ProcessEntry> processes = ListProcesses();
    int reaped = 0;
    std::lock_guard lock(Owned().mutex);
    for (const ProcessEntry& process : processes) {
        if (process.parent != self || process.state != 'Z' || Owned().pids.contains(process.pid))
            continue;
        int status = 0;
        if (::waitpid(process.pid, &status, WNOHANG) == process.pid)
            ++reaped;
    }
    return reaped;
}

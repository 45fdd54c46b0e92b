#include "ChildProcess.h"

#include "FileDescriptor.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_set>
#include <utility>

extern char** environ;

namespace {

// How long the sweeps of an overrun wait for killed processes to end.
constexpr auto StuckProcessWait = std::chrono::seconds(2);
constexpr auto SweepPause = std::chrono::milliseconds(1);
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

// The reapers' callbacks run one at a time under this lock. At the program's
// end it is closed, after any callback still running, so that none runs
// while static objects (the texts, the clock) are being destroyed. Never
// destroyed itself: a reaper may still wait for its child then.
struct ReaperCallbacks {
    std::mutex mutex;
    bool closed = false;
};

ReaperCallbacks& TheReaperCallbacks()
{
    static auto* callbacks = new ReaperCallbacks;
    return *callbacks;
}

void CloseReaperCallbacks()
{
    const std::lock_guard lock(TheReaperCallbacks().mutex);
    TheReaperCallbacks().closed = true;
}

// Waits for a child nobody watches any more, so that it leaves no zombie.
void ReapInBackground(int pid, std::function<void(int)> onExit)
{
    static std::once_flag closeAtExit;
    std::call_once(closeAtExit, [] { std::atexit(CloseReaperCallbacks); });
    std::thread([pid, onExit = std::move(onExit)]() mutable {
        const int exitCode = WaitFor(pid);
        const std::lock_guard lock(TheReaperCallbacks().mutex);
        if (onExit && !TheReaperCallbacks().closed)
            onExit(exitCode);
        onExit = nullptr;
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

// A pipe whose ends are closed on exec.
struct Pipe {
    FileDescriptor read;
    FileDescriptor write;

    bool Open()
    {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read.Set(ends[0]);
        write.Set(ends[1]);
        return true;
    }
};

// What the child does between fork and exec, prepared before the fork: the
// child of a process with threads may only make system calls.
struct ChildSetup {
    const char* path;
    char* const* argv;
    int standardError;          // -1: the parent's
    int cgroupProcesses;        // -1: no cgroup to join
    int status;                 // gets errno when the program cannot be run
    const rlimit* addressSpace; // null: none
};

[[noreturn]] void RunChild(const ChildSetup& setup)
{
    // Before anything runs in it: what the program forks stays in the cgroup.
    if (setup.cgroupProcesses >= 0 && ::write(setup.cgroupProcesses, "0", 1) != 1) {
        // Not confined: the kill sweeps its descendants instead.
    }
    // A group of its own: killing it reaches the programs the child starts.
    ::setpgid(0, 0);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
        ::sigaction(signal, &defaults, nullptr);
    int error = 0;
    if (setup.addressSpace && ::setrlimit(RLIMIT_AS, setup.addressSpace) != 0)
        error = errno;
    if (!error && setup.standardError >= 0 && ::dup2(setup.standardError, STDERR_FILENO) < 0)
        error = errno;
    if (!error) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(setup.path, setup.argv, environ);
        error = errno;
    }
    if (::write(setup.status, &error, sizeof error) < 0) {
        // The parent then takes it for started; the exit code tells.
    }
    ::_exit(127);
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

    const auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    Pipe errorPipe;
    if (tailLimit_ > 0 && !errorPipe.Open())
        return fail(errno);
    Pipe status;
    if (!status.Open())
        return fail(errno);

    if (!cgroupParent_.isEmpty())
        cgroup_ = RunCgroup::Create(cgroupParent_, nullptr);
    FileDescriptor cgroupProcesses(cgroup_ ? cgroup_->OpenProcesses() : -1);
    if (cgroupProcesses.Get() < 0)
        cgroup_.reset();
    const bool cgroupLimitsMemory =
        memoryLimit_ > 0 && cgroup_ && cgroup_->LimitMemory(memoryLimit_);
    std::optional<rlimit> addressSpace;
    if (memoryLimit_ > 0 && !cgroupLimitsMemory) {
        rlimit current{};
        ::getrlimit(RLIMIT_AS, &current);
        const rlim_t limit = std::min(static_cast<rlim_t>(memoryLimit_), current.rlim_max);
        addressSpace = rlimit{limit, limit};
    }
    const ChildSetup setup{.path = path.constData(),
                           .argv = argv.data(),
                           .standardError = errorPipe.write.Get(),
                           .cgroupProcesses = cgroupProcesses.Get(),
                           .status = status.write.Get(),
                           .addressSpace = addressSpace ? &*addressSpace : nullptr};

    // No signal handler of this process may run in the child before it
    // restores the defaults.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_t pid = -1;
    int forkError = 0;
    {
        // Owned before ReapOrphans can see it end.
        std::lock_guard lock(Owned().mutex);
        pid = ::fork();
        if (pid == 0)
            RunChild(setup);
        forkError = errno;
        if (pid > 0)
            Owned().pids.insert(pid);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        cgroup_.reset();
        return fail(forkError);
    }
    errorPipe.write.Reset();
    status.write.Reset();
    // The status pipe closes when the program starts, or brings the reason it could not.
    int execError = 0;
    ssize_t count = 0;
    while ((count = ::read(status.read.Get(), &execError, sizeof execError)) < 0 &&
           errno == EINTR) {
    }
    if (count == static_cast<ssize_t>(sizeof execError)) {
        WaitFor(pid);
        cgroup_.reset();
        return fail(execError);
    }
    if (errorPipe.read.Get() >= 0) {
        ::fcntl(errorPipe.read.Get(), F_SETFL, ::fcntl(errorPipe.read.Get(), F_GETFL) | O_NONBLOCK);
        errorPipe_ = errorPipe.read.Release();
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
    Ended();
    ReadStandardError();
    CloseStandardError();
    return ExitCodeOf(status);
}

void ChildProcess::KillGroup()
{
    if (pid_ <= 0)
        return;
    if (cgroup_)
        cgroup_->KillAll();
    ::kill(-pid_, SIGKILL);
    SweepDescendants();
    WaitFor(pid_);
    Ended();
    ReadStandardError();
    CloseStandardError();
}

void ChildProcess::SweepDescendants() const
{
    const int self = ::getpid();
    const auto among = [](const std::vector<ProcessEntry>& processes, const ProcessEntry& process) {
        return std::any_of(processes.begin(), processes.end(),
                           [&](const ProcessEntry& other) { return other.SameProcess(process); });
    };
    std::vector<ProcessEntry> killed;
    std::vector<std::tuple<int, std::uint64_t, char>> seen;
    auto lastKill = std::chrono::steady_clock::now();
    // A process may fork and end between two sweeps, its child appearing after
    // the second one listed the processes: the sweeps go on until one finds
    // nothing running and nothing changed since the one before.
    for (;;) {
        bool running = false;
        std::vector<std::tuple<int, std::uint64_t, char>> now;
        for (const ProcessEntry& process : DescendantsOf(ListProcesses(), self)) {
            if (among(existingBefore_, process))
                continue;
            now.emplace_back(process.pid, process.startTicks, process.state);
            if (process.state == 'Z')
                continue;
            running = true;
            if (among(killed, process))
                continue;
            ::kill(process.pid, SIGKILL);
            killed.push_back(process);
            lastKill = std::chrono::steady_clock::now();
        }
        std::sort(now.begin(), now.end());
        const bool changed = now != seen;
        seen = std::move(now);
        // One that a SIGKILL cannot end at once (uninterruptible sleep) is left
        // to be reaped later.
        const bool stuck = std::chrono::steady_clock::now() - lastKill > StuckProcessWait;
        if ((!running || stuck) && !changed)
            return;
        std::this_thread::sleep_for(SweepPause);
    }
}

void ChildProcess::Ended()
{
    pid_ = -1;
    cgroup_.reset();
}

void ChildProcess::Release(std::function<void(int exitCode)> onExit)
{
    if (pid_ > 0) {
        if (const std::optional<int> exitCode = PollExit()) {
            if (onExit)
                onExit(*exitCode);
        } else {
            // The cgroup goes once the program has ended (and what it left running too).
            std::shared_ptr<RunCgroup> cgroup = std::move(cgroup_);
            ReapInBackground(pid_, [cgroup, onExit = std::move(onExit)](int code) mutable {
                cgroup.reset();
                if (onExit)
                    onExit(code);
            });
            Ended();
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

/*
 * Tests ChildProcess, which starts a program with an argument list and polls for its exit. It can
 * also kill the child's process group, hand the child to a reaper with an optional callback, keep
 * a bounded tail of its standard error and limit its address space. Helpers write small shell
 * scripts into temporary folders and poll outside processes through ProcessState, where 'Z' is a
 * zombie and 0 means gone. SubreaperTest makes this process a child subreaper, so grandchildren
 * orphaned by a run come back here and ReapOrphans collects them. ForkingChainTest starts a chain
 * that keeps forking into new sessions, and shows that KillGroup still ends all of it, by sweeps
 * or through a delegated cgroup.
 */
#include "ChildProcess.h"

#include "ProcessState.h"
#include "ProcessTree.h"
#include "QtPrinters.h"
#include "RunCgroup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Waits for an external process to reach a state; a generous deadline, not a timing check.
template <typename Condition> bool Eventually(Condition condition)
{
    // The condition is tested before the deadline, so a state already reached returns true at
    // once; otherwise it is retried every 5 ms for up to ten seconds.
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool Alive(int pid)
{
    // Signal 0 sends nothing and only checks that the pid exists and may be signalled, so a zombie
    // still counts as alive.
    return ::kill(pid, 0) == 0;
}

QString Script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The interpreter line lets the file be started directly as a program.
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Owner-only permissions with execute; without ExeOwner, Start fails as with the "plain" file
    // below.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(ChildProcess, PassesEveryArgumentAsItIs)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args"));
    // The script writes each argument it got on a line of its own into the file named by OUT.
    const QString program = Script(dir, QStringLiteral("echo-args"),
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\n");
    // The child inherits the variable from this process's environment.
    qputenv("OUT", out.toLocal8Bit());
    // A backslash path with a space, quotes and a semicolon, a command substitution, Cyrillic and
    // an empty string must each arrive as one argument, unchanged.
    const QStringList arguments = {QStringLiteral("C:\\R\\a b.fr3"),
                                   QStringLiteral("-csilent"),
                                   QStringLiteral("-vName=say \"hi\"; rm -rf /"),
                                   QStringLiteral("$(id)"),
                                   QStringLiteral("-vДата=01.03.2026"),
                                   QString()};
    ChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(program, arguments, &error)) << error;
    std::optional<int> code;
    // PollExit gives nullopt while the child runs and its exit code once it ended; the lambda
    // keeps the last result in code.
    ASSERT_TRUE(Eventually([&] { return (code = child.PollExit()).has_value(); }));
    EXPECT_EQ(*code, 0);
    QFile received(out);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    // Joined with newlines plus a final one, the arguments must equal the file, the empty last one
    // as an empty line.
    EXPECT_EQ(QString::fromLocal8Bit(received.readAll()),
              arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    qunsetenv("OUT");
}

TEST(ChildProcess, ReportsTheExitCodeAndStartFailures)
{
    QTemporaryDir dir;
    ChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("three"), "exit 3\n"), {}, &error));
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = child.PollExit()).has_value(); }));
    EXPECT_EQ(*code, 3);
    // Once PollExit has reported the exit, the object no longer counts the child as started.
    EXPECT_FALSE(child.Started());

    EXPECT_FALSE(child.Start(dir.filePath(QStringLiteral("missing")), {}, &error));
    // The error text is the system's message for the failed start: a missing file here, a file
    // without execute permission below.
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    // Created empty, with default permissions and no execute bit.
    QFile(plain).open(QIODevice::WriteOnly);
    EXPECT_FALSE(child.Start(plain, {}, &error));
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
}

TEST(ChildProcess, KillingTheGroupEndsWhatTheChildStarted)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
    ChildProcess child;
    QString error;
    // The script starts a sleep in the background, writes its pid to a file named after the
    // script, and waits. The grandchild thus stays in the script's process group.
    ASSERT_TRUE(child.Start(
        Script(dir, QStringLiteral("spawner"), "sleep 60 &\necho $! > \"$0.pid\"\nwait\n"), {},
        &error));
    QFile file(dir.filePath(QStringLiteral("spawner.pid")));
    // Waits for content, not just the file, since the shell creates the file before writing the
    // pid.
    ASSERT_TRUE(Eventually([&] { return file.exists() && QFileInfo(file).size() > 0; }));
    file.open(QIODevice::ReadOnly);
    const int grandchild = file.readAll().trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    const int pid = child.Pid();

    // KillGroup ends the whole group, the sleeping grandchild with it, and reaps the child itself
    // before it returns.
    child.KillGroup();
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(ProcessState(pid), 0) << "reaped at once";
    // The grandchild is not this process's child, so it may stay a zombie until whoever inherits
    // it reaps it; either state shows it ended.
    EXPECT_TRUE(Eventually([&] { return !Alive(grandchild) || ProcessState(grandchild) == 'Z'; }));
    Q_UNUSED(pidFile);
}

TEST(ChildProcess, AReleasedChildIsReapedWhenItEnds)
{
    QTemporaryDir dir;
    ChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("short"), "sleep 0.2\n"), {}, &error));
    const int pid = child.Pid();
    // Release hands the running child over to be reaped when it ends, and the object stops
    // counting it as started.
    child.Release();
    EXPECT_FALSE(child.Started());
    EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 0; })) << "left a zombie";
}

TEST(ChildProcess, AReleasedChildReportsItsExitCodeWhenItEnds)
{
    QTemporaryDir dir;
    const QString gate = dir.filePath(QStringLiteral("gate"));
    qputenv("GATE", gate.toLocal8Bit());
    ChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("gated"),
                                   "while [ ! -e \"$GATE\" ]; do sleep 0.01; done\nexit 5\n"),
                            {}, &error));
    // The child already has its copy of the environment, so GATE can be removed at once.
    qunsetenv("GATE");
    const int pid = child.Pid();
    // Shared with the reaper thread, which may outlive a failed test.
    const auto reported = std::make_shared<std::atomic<int>>(-1);
    // The gate file does not exist yet, so the child is still looping when Release returns and
    // nothing can have been reported.
    child.Release([reported](int exitCode) { *reported = exitCode; });
    EXPECT_EQ(*reported, -1) << "reported before the child ended";
    // Creating the gate lets the script leave its loop and exit with 5, which the reaper passes to
    // the callback.
    QFile(gate).open(QIODevice::WriteOnly);
    EXPECT_TRUE(Eventually([&] { return *reported == 5; }));
    EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 0; })) << "left a zombie";

    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("quick"), "exit 6\n"), {}, &error));
    const int quick = child.Pid();
    // The quick child is left to become a zombie before Release, so its exit is already there to
    // collect.
    ASSERT_TRUE(Eventually([&] { return ProcessState(quick) == 'Z'; }));
    int atOnce = -1;
    child.Release([&](int exitCode) { atOnce = exitCode; });
    // In that case the callback runs within Release itself, so a plain local int captured by
    // reference is enough.
    EXPECT_EQ(atOnce, 6) << "an ended child reports on the releasing thread";
}

// Runs the child to its end, polling as a run does, and answers its exit code.
std::optional<int> RunToEnd(ChildProcess& child)
{
    // nullopt means the child did not end within the ten-second deadline.
    std::optional<int> code;
    if (!Eventually([&] { return (code = child.PollExit()).has_value(); }))
        return std::nullopt;
    return code;
}

struct ErrorTailCase {
    const char* name;
    QByteArray script;
    qsizetype limit;
    QByteArray expectedTail;
    // Whether output beyond the limit was dropped.
    bool cut;
};

TEST(ChildProcess, KeepsOnlyTheLastBytesOfStandardError)
{
    // In the flood, 3000000 'x' bytes and then "the reason\n" (11 bytes) with a limit of 32 leave
    // the last 32 bytes: 21 'x' and the line, with cut set. Exactly 10 bytes under a limit of 10
    // fill it without a cut.
    const ErrorTailCase cases[] = {
        {"nothing written", "exit 0\n", 64, "", false},
        {"short message", "echo 'docvane: template missing' >&2\nexit 2\n", 64,
         "docvane: template missing\n", false},
        {"exactly the limit", "printf '0123456789' >&2\n", 10, "0123456789", false},
        // Far more than a pipe holds: the child never blocks, the tail stays bounded.
        {"a flood, then the reason",
         "head -c 3000000 /dev/zero | tr '\\0' x >&2\necho 'the reason' >&2\nexit 4\n", 32,
         QByteArray(21, 'x') + "the reason\n", true},
        {"standard output is not captured", "echo out\necho err >&2\n", 64, "err\n", false},
    };
    QTemporaryDir dir;
    for (const ErrorTailCase& test : cases) {
        SCOPED_TRACE(test.name);
        ChildProcess child;
        // The limit is set before Start; only standard error is kept, as the last case shows.
        child.KeepStandardErrorTail(test.limit);
        QString error;
        ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("tail"), test.script), {}, &error))
            << error;
        // A child that fills the pipe while nobody drains it would block; the run must still end.
        ASSERT_TRUE(RunToEnd(child).has_value()) << "the child stalled";
        EXPECT_EQ(child.StandardErrorTail(), test.expectedTail);
        EXPECT_EQ(child.StandardErrorCut(), test.cut);
    }
}

TEST(ChildProcess, AStartedChildForgetsThePreviousTail)
{
    QTemporaryDir dir;
    ChildProcess child;
    child.KeepStandardErrorTail(64);
    QString error;
    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("first"), "echo first >&2\n"), {}, &error));
    ASSERT_TRUE(RunToEnd(child).has_value());
    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("second"), "exit 0\n"), {}, &error));
    ASSERT_TRUE(RunToEnd(child).has_value());
    // The second child wrote nothing, so the first child's line must be gone after the new Start.
    EXPECT_TRUE(child.StandardErrorTail().isEmpty());
}

// A grandchild that leaves the generator's session, ignores SIGTERM and is
// orphaned at once: the shell's subshell exits right after starting it.
const QByteArray DetachedGrandchild =
    "( setsid sh -c 'trap \"\" TERM; echo $$ > \"$PIDFILE.tmp\"; mv \"$PIDFILE.tmp\" \"$PIDFILE\"; "
    "exec sleep 60' & )\n";

int WaitForPidFile(const QString& path)
{
    if (!Eventually([&] { return QFileInfo::exists(path); }))
        return -1;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().trimmed().toInt();
}

int ParentOf(int pid)
{
    // Looks the pid up in one snapshot of the process list; 0 when the pid is not in it.
    for (const ProcessEntry& process : ListProcesses()) {
        if (process.pid == pid)
            return process.parent;
    }
    return 0;
}

class SubreaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // Orphaned descendants are re-parented to this process instead of the system's init, which
        // every test here relies on.
        ASSERT_TRUE(BecomeChildSubreaper(&error)) << error.toStdString();
        // The generator scripts write the grandchild's pid to the file named by PIDFILE.
        qputenv("PIDFILE", pidFile_.toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("PIDFILE");
        // A grandchild left running by a failed test is killed, then reaped, so no process or
        // zombie outlives the test.
        if (grandchild_ > 0 && Alive(grandchild_))
            ::kill(grandchild_, SIGKILL);
        // ReapOrphans is called on each round; the wait ends once the grandchild is gone or at the
        // deadline.
        Eventually([&] {
            ChildProcess::ReapOrphans();
            return ProcessState(grandchild_) == 0;
        });
    }

    int StartGrandchild(ChildProcess& child, const QByteArray& rest)
    {
        QString error;
        EXPECT_TRUE(child.Start(
            Script(dir_, QStringLiteral("generator"), DetachedGrandchild + rest), {}, &error))
            << error.toStdString();
        // Stored in the fixture so TearDown can clean up even when a test stops early.
        grandchild_ = WaitForPidFile(pidFile_);
        return grandchild_;
    }

    QTemporaryDir dir_;
    QString pidFile_ = dir_.filePath(QStringLiteral("grandchild.pid"));
    int grandchild_ = -1;
};

TEST_F(SubreaperTest, AnOverrunKillsAGrandchildThatLeftTheSessionAndIgnoresSigterm)
{
    ChildProcess child;
    const int grandchild = StartGrandchild(child, "sleep 60\n");
    ASSERT_GT(grandchild, 0);
    // The subshell that started it has exited, so its parent is now this process.
    ASSERT_EQ(ParentOf(grandchild), ::getpid()) << "orphaned onto the subreaper";
    // setsid gave it a session of its own, so it is outside the child's process group too.
    EXPECT_NE(::getsid(grandchild), ::getsid(child.Pid()));

    // KillGroup must still end it, though it ignores SIGTERM and left the group. It then waits as
    // a zombie of this process until ReapOrphans collects it.
    child.KillGroup();
    EXPECT_FALSE(child.Started());
    ASSERT_TRUE(Eventually([&] { return ProcessState(grandchild) == 'Z'; })) << "still running";
    EXPECT_GE(ChildProcess::ReapOrphans(), 1);
    EXPECT_EQ(ProcessState(grandchild), 0) << "left a zombie";
}

TEST_F(SubreaperTest, ARunThatEndsByItselfLeavesItsDescendantsAloneAndTheyAreReapedLater)
{
    ChildProcess child;
    const int grandchild = StartGrandchild(child, "exit 0\n");
    ASSERT_GT(grandchild, 0);
    // The generator exits 0 by itself, leaving the grandchild running.
    EXPECT_EQ(RunToEnd(child), 0);
    ChildProcess::ReapOrphans();
    // A run that ends by itself kills no descendants, and ReapOrphans collects only processes that
    // have ended.
    EXPECT_TRUE(Alive(grandchild));
    EXPECT_NE(ProcessState(grandchild), 'Z');

    ::kill(grandchild, SIGKILL);
    ASSERT_TRUE(Eventually([&] { return ProcessState(grandchild) == 'Z'; }));
    // The killed grandchild is a zombie of this process until ReapOrphans collects it, counting at
    // least one.
    EXPECT_GE(ChildProcess::ReapOrphans(), 1);
    EXPECT_EQ(ProcessState(grandchild), 0);
}

TEST_F(SubreaperTest, AnOverrunSparesWhatEarlierRunsLeftBehind)
{
    ChildProcess earlier;
    const int survivor = StartGrandchild(earlier, "exit 0\n");
    ASSERT_GT(survivor, 0);
    // The survivor stays running below this process after the earlier run ended.
    ASSERT_EQ(RunToEnd(earlier), 0);

    ChildProcess overrunning;
    QString error;
    ASSERT_TRUE(overrunning.Start(Script(dir_, QStringLiteral("slow"), "sleep 60\n"), {}, &error));
    // Killing the later run must not reach the survivor, though it too is a descendant of this
    // process.
    overrunning.KillGroup();
    EXPECT_TRUE(Alive(survivor));
    EXPECT_NE(ProcessState(survivor), 'Z');
}

TEST_F(SubreaperTest, ReapingOrphansNeverTakesTheExitCodeOfAnOwnedChild)
{
    ChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(Script(dir_, QStringLiteral("seven"), "exit 7\n"), {}, &error));
    const int pid = child.Pid();
    // The owned child is a zombie, yet ReapOrphans must leave it, so PollExit still gets its code
    // 7.
    ASSERT_TRUE(Eventually([&] { return ProcessState(pid) == 'Z'; }));
    EXPECT_EQ(ChildProcess::ReapOrphans(), 0);
    EXPECT_EQ(child.PollExit(), 7);
}

// A chain that keeps forking: each link notes its pid, starts the next one in
// a session of its own (out of the generator's process group) and ends, so
// that every link is orphaned a moment after it starts. A stop file ends the
// chain should a test fail.
const QByteArray ChainLink = "[ -e \"$CHAIN.stop\" ] && exit 0\n"
                             "echo $$ >> \"$CHAIN\"\n"
                             "sleep 0.01\n"
                             "setsid \"$0\" &\n";

class ForkingChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CHAIN must be set before any link starts. before_ records descendants already present,
        // such as those left by earlier tests, so they are not taken for links.
        qputenv("CHAIN", chain_.toLocal8Bit());
        link_ = Script(dir_, QStringLiteral("link"), ChainLink);
        before_ = DescendantsOf(ListProcesses(), ::getpid());
    }
    void TearDown() override
    {
        // The stop file makes any link still starting exit at once, so a chain left by a failed
        // test dies out.
        QFile(chain_ + QStringLiteral(".stop")).open(QIODevice::WriteOnly);
        qunsetenv("CHAIN");
    }

    // Starts a generator that starts the chain and waits, and lets the chain run on a while.
    void StartGenerator(ChildProcess& child)
    {
        QString error;
        // The generator starts the first link in the background and then becomes sleep, so the
        // child stays running while the chain forks on.
        ASSERT_TRUE(child.Start(Script(dir_, QStringLiteral("generator"),
                                       "\"" + link_.toLocal8Bit() + "\" &\nexec sleep 60\n"),
                                {}, &error))
            << error.toStdString();
        // Twenty recorded links show the chain runs on its own before anything is killed.
        ASSERT_TRUE(Eventually([&] { return ChainPids().size() >= 20; })) << "the chain stalled";
    }

    // Reads the pids the links appended; a missing file gives none.
    QList<int> ChainPids() const
    {
        QFile file(chain_);
        QList<int> pids;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                // Each link appends a line, so only positive numbers count and a partly written or
                // empty line is skipped.
                if (const int pid = line.toInt(); pid > 0)
                    pids << pid;
            }
        }
        return pids;
    }

    // Links still running (not yet ended or only waiting to be reaped).
    QList<int> RunningLinks() const
    {
        QList<int> running;
        for (const int pid : ChainPids()) {
            const char state = ProcessState(pid);
            // 0 means gone and 'Z' means ended but not reaped; any other state still runs.
            if (state != 0 && state != 'Z')
                running << pid;
        }
        return running;
    }

    // Descendants of this process that were not there before the test and still run.
    std::vector<ProcessEntry> NewDescendants() const
    {
        std::vector<ProcessEntry> found;
        for (const ProcessEntry& process : DescendantsOf(ListProcesses(), ::getpid())) {
            // A descendant that matches one recorded in SetUp is old; zombies are left out as no
            // longer running.
            const bool old =
                std::any_of(before_.begin(), before_.end(),
                            [&](const ProcessEntry& p) { return p.SameProcess(process); });
            if (!old && process.state != 'Z')
                found.push_back(process);
        }
        return found;
    }

    QTemporaryDir dir_;
    QString chain_ = dir_.filePath(QStringLiteral("chain"));
    QString link_;
    std::vector<ProcessEntry> before_;
};

TEST_F(ForkingChainTest, SweepsKillAChainThatKeepsForkingOutOfTheGroup)
{
    QString error;
    // As a subreaper this process inherits each link the chain orphans, keeping the links below it
    // where sweeps can find them.
    ASSERT_TRUE(BecomeChildSubreaper(&error)) << error.toStdString();
    ChildProcess child;
    StartGenerator(child);
    // Without a cgroup, the kill has only the sweeps to rely on.
    ASSERT_FALSE(child.Confined());

    child.KillGroup();
    // A chain that lives on always has a running link below this process.
    EXPECT_TRUE(Eventually([&] { return NewDescendants().empty(); })) << "the chain lives on";
    EXPECT_TRUE(RunningLinks().isEmpty());
    // Links ended by the sweeps are zombies of this process until ReapOrphans collects them; the
    // wait ends when every recorded pid is gone.
    EXPECT_TRUE(Eventually([&] {
        ChildProcess::ReapOrphans();
        const QList<int> pids = ChainPids();
        return std::all_of(pids.begin(), pids.end(),
                           [](int pid) { return ProcessState(pid) == 0; });
    })) << "links left as zombies";
}

TEST_F(ForkingChainTest, ACgroupKillsAChainThatLeftTheProcessTree)
{
    // Empty where no cgroup is delegated to this process; the test is then skipped.
    const QString parent = RunCgroup::DelegatedParent();
    if (parent.isEmpty())
        GTEST_SKIP() << "no delegated cgroup here: sweeps are the kill";
    // Orphaned links go to the system's init, out of reach of any sweep.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0), 0);
    ChildProcess child;
    // Set before Start, so the run's processes begin in a new cgroup below parent.
    child.ConfineBelow(parent);
    StartGenerator(child);
    ASSERT_TRUE(child.Confined());
    const int link = ChainPids().last();
    EXPECT_NE(ParentOf(link), ::getpid()) << "the link should have left this process's tree";
    // In this file the cgroup v2 line starts with "0::" and is followed by the cgroup's path; the
    // run's cgroup name carries a fixed prefix.
    QFile membership(QStringLiteral("/proc/%1/cgroup").arg(child.Pid()));
    ASSERT_TRUE(membership.open(QIODevice::ReadOnly));
    QString cgroup;
    for (const QByteArray& line : membership.readAll().split('\n')) {
        if (line.startsWith("0::"))
            cgroup = QString::fromLocal8Bit(line.sliced(3));
    }
    ASSERT_TRUE(cgroup.contains(QStringLiteral("taskvane-"))) << cgroup.toStdString();
    // The run's cgroup folder is the delegated parent plus the last part of the child's cgroup
    // path.
    const QString folder = parent + cgroup.sliced(cgroup.lastIndexOf(u'/'));

    // KillGroup must end every process in the cgroup, even links that left this process's tree,
    // and then remove the folder.
    child.KillGroup();
    // Removed only once no process is left in it.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the run's cgroup was left behind";
    EXPECT_TRUE(RunningLinks().isEmpty());
}

TEST(ChildProcess, AMemoryLimitStopsTheChildThatGoesBeyondItNotThisProcess)
{
    QTemporaryDir dir;
    // 48 MB of text held by the shell: beyond a 32 MiB limit, nothing without one.
    const QString program = Script(dir, QStringLiteral("hungry"),
                                   "export LC_ALL=C\n"
                                   "grep 'Max address space' /proc/self/limits >&2\n"
                                   "x=$(yes | head -c 48000000)\n"
                                   "[ ${#x} -ge 47000000 ] || exit 9\n");
    // This process's own limit is saved, to show afterwards that the child's limit never applied
    // here.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    struct LimitCase {
        qint64 limit;
        bool succeeds;
        const char* limitLine;
    };
    // 32 MiB is 33554432 bytes, as /proc/self/limits shows it; 0 sets no limit, shown as
    // "unlimited".
    const LimitCase cases[] = {{32 * 1024 * 1024, false, "33554432"}, {0, true, "unlimited"}};
    for (const LimitCase& test : cases) {
        SCOPED_TRACE(test.limit);
        ChildProcess child;
        child.KeepStandardErrorTail(4096);
        // Set before Start, like the tail size, so the child starts with the limit in place.
        child.LimitMemory(test.limit);
        QString error;
        ASSERT_TRUE(child.Start(program, {}, &error)) << error.toStdString();
        const std::optional<int> code = RunToEnd(child);
        ASSERT_TRUE(code.has_value());
        // Not 9: the shell did not get the memory for the text at all (it fails or
        // crashes, as programs do when memory runs out).
        if (test.succeeds)
            EXPECT_EQ(*code, 0);
        else
            EXPECT_TRUE(*code != 0 && *code != 9) << *code;
        const QByteArray tail = child.StandardErrorTail();
        // The script writes its limits line to standard error before anything else, so the tail
        // starts with it.
        EXPECT_TRUE(tail.startsWith("Max address space")) << tail.toStdString();
        EXPECT_TRUE(tail.contains(test.limitLine)) << tail.toStdString();
    }
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &after), 0);
    // Both soft and hard limits of this process are as they were before the children ran.
    EXPECT_EQ(after.rlim_cur, before.rlim_cur);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    // 64 MiB here must succeed, which the 32 MiB limit would have prevented had it applied to this
    // process.
    std::vector<char> plenty(64 * 1024 * 1024, 'x'); // beyond the child's limit, fine here
    EXPECT_EQ(plenty.back(), 'x');
}

} // namespace

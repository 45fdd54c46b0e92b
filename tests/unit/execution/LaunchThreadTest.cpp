#include "FailingClock.h"
#include "LogCapture.h"
#include "PlanningFixture.h"
#include "ProcessTree.h"
#include "RunCgroup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <stdexcept>

namespace {

using LaunchThreadTest = PlanningTest;

TEST_F(LaunchThreadTest, RunsQueuedTasksOneAfterAnotherAndLogsEachRun)
{
    LogCapture log;
    Generator("exit 42\n");
    TLaunchTask* a = NewTask(QStringLiteral("A"), QStringLiteral("/r/a b.fr3"));
    a->AddParam(QStringLiteral("Text"), QStringLiteral("say \"hi\"; $(id)"));
    TLaunchTask* b = NewTask(QStringLiteral("B"), QStringLiteral("/r/b.fr3"));
    {
        auto thread = StartThread();
        Queue(*thread, a);
        Queue(*thread, b);
        Queue(*thread, a); // queued twice: runs twice
        // The outcome reaches the task after the run's last log record.
        ASSERT_TRUE(Eventually(
            [&] { return a->RunStatus().runCount == 2 && b->RunStatus().runCount == 1; }));
    }
    EXPECT_EQ(Runs(),
              (QStringList{QStringLiteral("/r/a b.fr3|-csilent|-vText=say \"hi\"; $(id)|"),
                           QStringLiteral("/r/b.fr3|-csilent|"),
                           QStringLiteral("/r/a b.fr3|-csilent|-vText=say \"hi\"; $(id)|")}));
    EXPECT_GT(a->lastrun.load(), 0.0) << "a failed run ran too";
    EXPECT_EQ(a->RunStatus().runCount, 2u);
    EXPECT_EQ(a->RunStatus().state, TaskRunState::Idle);
    EXPECT_EQ(b->RunStatus().lastOutcome->ExitCode(), 42);
    EXPECT_TRUE(shown.isEmpty());
    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("Запуск потока исполения задач"));
    EXPECT_EQ(
        lines[1],
        QStringLiteral("Запуск Docvane: \"/r/a b.fr3\" -csilent \"-vText=say \"hi\"; $(id)\""));
    EXPECT_EQ(lines[2], QStringLiteral(
                            "Задача завершилась с ошибкой: A, код 42: неизвестный код завершения"));
    EXPECT_EQ(lines.filter(QStringLiteral("Задача завершилась с ошибкой")).size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("Останов потока исполения задач"));
}

TEST_F(LaunchThreadTest, ShowsTheResultWhenTheTaskAsksAndClearsShowOnce)
{
    Generator("echo report > \"$TASKVANE_HOME/taskvane.fp3\"\n");
    TLaunchTask* task = NewTask(QStringLiteral("Сводка"), QStringLiteral("/r/a.fr3"));
    task->showonce = true;
    auto thread = StartThread();
    Queue(*thread, task);
    ASSERT_TRUE(Eventually([&] { return !task->busy; }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^Сводка \(\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d\)$)"))
            .match(shown.first())
            .hasMatch())
        << shown.first();
    EXPECT_EQ(thread->ResultCaption(), shown.first());
    EXPECT_FALSE(task->showonce);
}

TEST_F(LaunchThreadTest, AnOverrunningGeneratorIsKilledWithWhatItStarted)
{
    // As the program does at start: orphans of the generator stay ours.
    QString error;
    ASSERT_TRUE(BecomeChildSubreaper(&error)) << error.toStdString();
    LogCapture log;
    // A child in the generator's group, and a grandchild that left its
    // session, ignores SIGTERM and is orphaned at once.
    Generator(
        "sleep 60 &\necho $! > \"$0.child\"\n"
        "( setsid sh -c 'trap \"\" TERM; echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0.detached\"; "
        "exec sleep 60' \"$0\" & )\n"
        "while [ ! -e \"$0.detached\" ]; do sleep 0.01; done\nwait\n");
    TLaunchTask* task = NewTask(QStringLiteral("Долгая"), QStringLiteral("/r/slow.fr3"));
    task->waittime = 1;
    task->showreport = true;
    task->showonce = true;
    auto thread = StartThread();
    Queue(*thread, task);
    ASSERT_TRUE(Eventually([&] { return !task->busy; }));
    const QString generator = folder.filePath(GeneratorProgramName);
    const int child = ReadPid(generator + QStringLiteral(".child"));
    const int detached = ReadPid(generator + QStringLiteral(".detached"));
    ASSERT_GT(child, 0);
    ASSERT_GT(detached, 0);
    EXPECT_TRUE(Eventually([&] { return ProcessState(child) == 0 || ProcessState(child) == 'Z'; }));
    // Killed, and reaped by the planning thread between runs: no zombie either.
    EXPECT_TRUE(Eventually([&] { return ProcessState(detached) == 0; }));
    EXPECT_GT(task->lastrun.load(), 0.0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(task->showonce) << "the next good run shows its result";
    thread.reset();
    EXPECT_TRUE(log.Lines().contains(QStringLiteral(
        "Принудительное завершение работы Docvane: docvane \"/r/slow.fr3\" -csilent")));
}

bool MemoryControllerBelow(const QString& cgroup)
{
    QFile controllers(cgroup + QStringLiteral("/cgroup.subtree_control"));
    return !cgroup.isEmpty() && controllers.open(QIODevice::ReadOnly) &&
           controllers.readAll().simplified().split(' ').contains("memory");
}

TEST_F(LaunchThreadTest, EachGeneratorRunsWithinTheMemoryAndTheCgroupTheThreadWasGiven)
{
    struct ConfinementCase {
        const char* name;
        GeneratorConfinement confinement;
        const char* addressSpace; // as /proc/self/limits gives it
        bool ownCgroup;
    };
    const QString cgroups = RunCgroup::DelegatedParent();
    const ConfinementCase cases[] = {
        {"64 MiB, no cgroup", {64 * 1024 * 1024, {}}, "67108864", false},
        {"no limit", {0, {}}, "unlimited", false},
        {"a cgroup of its own", {0, cgroups}, "unlimited", !cgroups.isEmpty()},
        // The cgroup's memory.max where its memory controller is on, else the address space.
        {"64 MiB in a cgroup of its own",
         {64 * 1024 * 1024, cgroups},
         MemoryControllerBelow(cgroups) ? "unlimited" : "67108864",
         !cgroups.isEmpty()},
    };
    Generator("grep 'Max address space' /proc/self/limits > \"$0.limits\"\n"
              "grep '^0::' /proc/self/cgroup > \"$0.cgroup\"\n");
    const QString generator = folder.filePath(GeneratorProgramName);
    for (const ConfinementCase& test : cases) {
        SCOPED_TRACE(test.name);
        TLaunchTask* task = NewTask(QString::fromUtf8(test.name), QStringLiteral("/r/a.fr3"));
        auto thread = StartThread(TheSystemClock(), {}, test.confinement);
        Queue(*thread, task);
        ASSERT_TRUE(Eventually([&] { return !task->busy; }));
        thread.reset();
        QFile limits(generator + QStringLiteral(".limits"));
        ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
        EXPECT_TRUE(limits.readAll().contains(test.addressSpace));
        QFile cgroup(generator + QStringLiteral(".cgroup"));
        ASSERT_TRUE(cgroup.open(QIODevice::ReadOnly));
        EXPECT_EQ(cgroup.readAll().contains("/taskvane-"), test.ownCgroup);
    }
}

TEST_F(LaunchThreadTest, AGeneratorThatCannotStartLeavesLastrunAlone)
{
    LogCapture log;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit());
    TLaunchTask* task = NewTask(QStringLiteral("A"), QStringLiteral("/r/a.fr3"));
    auto thread = StartThread();
    Queue(*thread, task);
    ASSERT_TRUE(Eventually([&] { return !task->busy; }));
    thread.reset();
    qputenv("PATH", savedPath);
    EXPECT_EQ(task->lastrun.load(), 0.0);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Задача не запущена: A, код -2: No such file or directory")))
        << lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(lines.contains(QStringLiteral("Задача выполнена")));
}

TEST_F(LaunchThreadTest, StoppingDuringARunLeavesTheGeneratorRunningButNoZombie)
{
    LogCapture log;
    // exec: the process killed at the end is the whole generator, so nothing
    // outlives the test holding its output open.
    Generator("echo $$ > \"$0.pid\"\nexec sleep 60\n");
    TLaunchTask* running = NewTask(QStringLiteral("A"), QStringLiteral("/r/a.fr3"));
    TLaunchTask* waiting = NewTask(QStringLiteral("B"), QStringLiteral("/r/b.fr3"));
    auto thread = StartThread();
    Queue(*thread, running);
    Queue(*thread, waiting);
    const QString pidFile = folder.filePath(GeneratorProgramName) + QStringLiteral(".pid");
    ASSERT_TRUE(Eventually([&] { return ReadPid(pidFile) > 0; }));
    const int generator = ReadPid(pidFile);

    thread.reset();
    EXPECT_FALSE(running->busy);
    EXPECT_FALSE(waiting->busy) << "a task that will not run is tested again";
    EXPECT_EQ(Runs().size(), 1);
    EXPECT_NE(ProcessState(generator), 0) << "the generator is left running";
    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2],
              QStringLiteral("Задача прервана остановом планирования: A, код -3: "
                             "планирование остановлено"));
    EXPECT_EQ(lines.last(), QStringLiteral("Останов потока исполения задач"));

    ::kill(generator, SIGKILL);
    EXPECT_TRUE(Eventually([&] { return ProcessState(generator) == 0; })) << "left a zombie";
}

TEST_F(LaunchThreadTest, StopServesAResultTheThreadIsWaitingFor)
{
    Generator("echo report > \"$TASKVANE_HOME/taskvane.fp3\"\n");
    TLaunchTask* task = NewTask(QStringLiteral("A"), QStringLiteral("/r/a.fr3"));
    task->showreport = true;
    auto thread = StartThread();
    Queue(*thread, task);
    // No events are handled here: the thread blocks until Stop shows the result.
    const QDeadlineTimer deadline(15000);
    while (thread->ResultCaption().isEmpty() && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(thread->ResultCaption().isEmpty());
    thread->Stop();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(task->busy);
}

TEST_F(LaunchThreadTest, ARunThatFailsIsLoggedAndTheNextTasksStillRun)
{
    LogCapture log;
    Generator("exit 0\n");
    const FailingClock clock([] { throw std::runtime_error("clock unreadable"); });
    TLaunchTask* a = NewTask(QStringLiteral("Смена"), QStringLiteral("/r/a.fr3"));
    TLaunchTask* b = NewTask(QStringLiteral("B"), QStringLiteral("/r/b.fr3"));
    TLaunchTask* c = NewTask(QStringLiteral("C"), QStringLiteral("/r/c.fr3"));
    auto thread = StartThread(clock);
    int failures = 0;
    thread->OnLoopFailed = [&failures] {
        ++failures;
    };
    for (TLaunchTask* task : {a, b, c})
        Queue(*thread, task);
    ASSERT_TRUE(Eventually([&] { return Runs().size() == 3 && !a->busy && !b->busy && !c->busy; }));
    EXPECT_FALSE(thread->LoopFailed());
    EXPECT_EQ(a->lastrun.load(), 0.0) << "the failed run set nothing";
    EXPECT_GT(b->lastrun.load(), 0.0);
    EXPECT_GT(c->lastrun.load(), 0.0);
    thread.reset();
    EXPECT_EQ(failures, 0);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Исключение в потоке исполнения \"Смена\": clock unreadable")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Задача выполнена")).size(), 2);
}

TEST_F(LaunchThreadTest, ALoopThatCannotGoOnEndsAndTellsTheMainThread)
{
    LogCapture log;
    Generator("exit 0\n");
    // Not an error object: nothing says the thread's state can be trusted.
    const FailingClock clock([] { throw 42; });
    TLaunchTask* a = NewTask(QStringLiteral("A"), QStringLiteral("/r/a.fr3"));
    TLaunchTask* b = NewTask(QStringLiteral("B"), QStringLiteral("/r/b.fr3"));
    auto thread = StartThread(clock);
    int failures = 0;
    thread->OnLoopFailed = [&failures] {
        ++failures;
    };
    Queue(*thread, a);
    Queue(*thread, b);
    ASSERT_TRUE(Eventually([&] { return failures == 1; }));
    EXPECT_TRUE(thread->LoopFailed());
    EXPECT_TRUE(thread->isFinished() || thread->wait(QDeadlineTimer(15000)));
    EXPECT_FALSE(a->busy) << "the failed run's task is tested again";
    // The thread has ended: the failed run's generator, started before the
    // failure, is the only one ever to record its run.
    EXPECT_TRUE(Eventually([&] { return Runs().size() == 1; }));
    thread.reset();
    EXPECT_FALSE(b->busy);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Исключение в потоке исполнения: unknown exception")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Останов потока исполения задач"));
}

} // namespace

#include "LaunchThread.h"

#include "FailingClock.h"
#include "GeneratorCommand.h"
#include "LaunchTask.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Waits for the planning thread or a generator to get somewhere, handling the
// main thread's queued calls meanwhile. A generous deadline, not a timing check.
template <typename Condition> bool Eventually(Condition condition)
{
    const QDeadlineTimer deadline(15000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when the process is gone.
char ProcessState(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line[close + 2] : 0;
}

int ReadPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

class LaunchThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "unit_planning";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // A fake generator that records its arguments and then runs body.
    void Generator(const QByteArray& body)
    {
        QFile file(folder.filePath(GeneratorProgramName));
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> \"" +
                   QFile::encodeName(record()) + "\"\necho >> \"" + QFile::encodeName(record()) +
                   "\"\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }

    QString record() const { return folder.filePath(QStringLiteral("record")); }
    QStringList Runs() const
    {
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TLaunchTask* NewTask(const QString& name, const QString& path)
    {
        auto* task = new TLaunchTask;
        task->SetName(name);
        task->SetPath(path);
        TasksList->Add(task);
        return task;
    }

    void Queue(TLaunchThread& thread, TLaunchTask* task)
    {
        task->busy = true;
        thread.Queue().Add(task);
    }

    std::unique_ptr<TLaunchThread> StartThread(const Clock& clock = TheSystemClock())
    {
        return std::make_unique<TLaunchThread>([this](const QString& caption) { shown << caption; },
                                               folder.path(), clock);
    }

    TaskGlobals globals;
    QTemporaryDir folder;
    QStringList shown;
};

TEST_F(LaunchThreadTest, RunsQueuedTasksOneAfterAnotherAndLogsEachRun)
{
    LogCapture log;
    Generator("exit 7\n");
    TLaunchTask* a = NewTask(QStringLiteral("A"), QStringLiteral("/r/a b.fr3"));
    a->AddParam(QStringLiteral("Text"), QStringLiteral("say \"hi\"; $(id)"));
    TLaunchTask* b = NewTask(QStringLiteral("B"), QStringLiteral("/r/b.fr3"));
    {
        auto thread = StartThread();
        Queue(*thread, a);
        Queue(*thread, b);
        Queue(*thread, a); // queued twice: runs twice
        ASSERT_TRUE(Eventually([&] { return Runs().size() == 3 && !a->busy && !b->busy; }));
    }
    EXPECT_EQ(Runs(),
              (QStringList{QStringLiteral("/r/a b.fr3|-csilent|-vText=say \"hi\"; $(id)|"),
                           QStringLiteral("/r/b.fr3|-csilent|"),
                           QStringLiteral("/r/a b.fr3|-csilent|-vText=say \"hi\"; $(id)|")}));
    EXPECT_GT(a->lastrun.load(), 0.0) << "the exit code does not matter";
    EXPECT_TRUE(shown.isEmpty());
    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("Запуск потока исполения задач"));
    EXPECT_EQ(
        lines[1],
        QStringLiteral("Запуск Docvane: \"/r/a b.fr3\" -csilent \"-vText=say \"hi\"; $(id)\""));
    EXPECT_EQ(lines[2], QStringLiteral("Задача выполнена"));
    EXPECT_EQ(lines.filter(QStringLiteral("Задача выполнена")).size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("Останов потока исполения задач"));
}

TEST_F(LaunchThreadTest, ShowsTheResultWhenTheTaskAsksAndClearsShowOnce)
{
    Generator("exit 0\n");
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
    LogCapture log;
    Generator("sleep 60 &\necho $! > \"$0.child\"\nwait\n");
    TLaunchTask* task = NewTask(QStringLiteral("Долгая"), QStringLiteral("/r/slow.fr3"));
    task->waittime = 1;
    task->showreport = true;
    task->showonce = true;
    auto thread = StartThread();
    Queue(*thread, task);
    ASSERT_TRUE(Eventually([&] { return !task->busy; }));
    const int child = ReadPid(folder.filePath(GeneratorProgramName) + QStringLiteral(".child"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Eventually([&] { return ProcessState(child) == 0 || ProcessState(child) == 'Z'; }));
    EXPECT_GT(task->lastrun.load(), 0.0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(task->showonce) << "the next good run shows its result";
    thread.reset();
    EXPECT_TRUE(log.Lines().contains(QStringLiteral(
        "Принудительное завершение работы Docvane: docvane \"/r/slow.fr3\" -csilent")));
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
    EXPECT_TRUE(lines.contains(QStringLiteral("No such file or directory")))
        << lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(lines.contains(QStringLiteral("Задача выполнена")));
}

TEST_F(LaunchThreadTest, StoppingDuringARunLeavesTheGeneratorRunningButNoZombie)
{
    LogCapture log;
    Generator("echo $$ > \"$0.pid\"\nsleep 60\n");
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
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Задача выполнена"));
    EXPECT_EQ(lines.last(), QStringLiteral("Останов потока исполения задач"));

    ::kill(generator, SIGKILL);
    EXPECT_TRUE(Eventually([&] { return ProcessState(generator) == 0; })) << "left a zombie";
}

TEST_F(LaunchThreadTest, StopServesAResultTheThreadIsWaitingFor)
{
    Generator("exit 0\n");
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
    EXPECT_EQ(Runs().size(), 1) << "nothing runs after the loop ended";
    thread.reset();
    EXPECT_FALSE(b->busy);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Исключение в потоке исполнения: unknown exception")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Останов потока исполения задач"));
}

} // namespace

#include "ChildProcess.h"
#include "QtPrinters.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Waits for an external process to reach a state; a generous deadline, not a timing check.
template <typename Condition>
bool Eventually(Condition condition)
{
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
    return ::kill(pid, 0) == 0;
}

// The process state letter from /proc: 'Z' for a zombie; 0 when it is gone.
char ProcessState(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line[close + 2] : 0;
}

QString Script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(ChildProcess, PassesEveryArgumentAsItIs)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args"));
    const QString program = Script(dir, QStringLiteral("echo-args"),
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\n");
    qputenv("OUT", out.toLocal8Bit());
    const QStringList arguments = {QStringLiteral("C:\\R\\a b.fr3"), QStringLiteral("-csilent"),
                                   QStringLiteral("-vName=say \"hi\"; rm -rf /"), QStringLiteral("$(id)"),
                                   QStringLiteral("-vДата=01.03.2026"), QString()};
    ChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(program, arguments, &error)) << error;
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = child.PollExit()).has_value(); }));
    EXPECT_EQ(*code, 0);
    QFile received(out);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(received.readAll()), arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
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
    EXPECT_FALSE(child.Started());

    EXPECT_FALSE(child.Start(dir.filePath(QStringLiteral("missing")), {}, &error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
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
    ASSERT_TRUE(child.Start(Script(dir, QStringLiteral("spawner"),
                                   "sleep 60 &\necho $! > \"$0.pid\"\nwait\n"),
                            {}, &error));
    QFile file(dir.filePath(QStringLiteral("spawner.pid")));
    ASSERT_TRUE(Eventually([&] { return file.exists() && QFileInfo(file).size() > 0; }));
    file.open(QIODevice::ReadOnly);
    const int grandchild = file.readAll().trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    const int pid = child.Pid();

    child.KillGroup();
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(ProcessState(pid), 0) << "reaped at once";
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
    child.Release();
    EXPECT_FALSE(child.Started());
    EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 0; })) << "left a zombie";
}

} // namespace

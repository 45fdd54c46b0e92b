#include "SaveLogThread.h"

#include "FakeClock.h"
#include "LogTestFolder.h"
#include "ThreadSafeLog.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString FirstFile = QStringLiteral("launcher_03.03.2024_1.txt");

class SaveLogThreadTest : public testing::Test {
protected:
    SaveLogThreadTest() { clock.SetLocal({2024, 3, 3, 9, 5, 7, 50}); }

    TSaveLogThread::ErrorReporter Reporter()
    {
        return [this](const QString& where, const std::exception& error) {
            const std::lock_guard guard(reportsLock);
            reports << where + QStringLiteral(": ") + QString::fromLocal8Bit(error.what());
        };
    }

    QStringList Reports()
    {
        const std::lock_guard guard(reportsLock);
        return reports;
    }

    LogTestFolder folder;
    FakeClock clock;
    TThreadSafeLog log{clock};
    std::mutex reportsLock;
    QStringList reports;
};

TEST_F(SaveLogThreadTest, StopWritesEverythingQueuedBeforeIt)
{
    TSaveLogThread writer(log, clock, folder.ProgramFolder(), Reporter());
    log.Add(QStringLiteral("before start"));
    writer.Start();
    QStringList expected{"before start"};
    for (int n = 0; n < 1000; ++n) {
        expected << QString::number(n);
        log.Add(expected.last());
    }
    expected << "last";
    log.Add(expected.last());
    writer.Stop();

    EXPECT_TRUE(writer.isFinished());
    EXPECT_EQ(folder.ReadTexts(FirstFile), expected);
    EXPECT_EQ(Reports(), QStringList());
}

TEST_F(SaveLogThreadTest, InputOutputErrorGoesToTheReporterAndEndsTheWriter)
{
    ASSERT_TRUE(QDir().mkpath(folder.LogsPath()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), folder.LogFile(FirstFile)));
    TSaveLogThread writer(log, clock, folder.ProgramFolder(), Reporter());
    log.Add(QStringLiteral("lost"));
    writer.Start();

    ASSERT_TRUE(writer.wait(QDeadlineTimer(std::chrono::seconds(30))));
    const QStringList errors = Reports();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("log writer: ")) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(FirstFile)) << errors.first().toStdString();

    log.Add(QStringLiteral("kept in memory"));
    EXPECT_EQ(log.Count(), 1);
    writer.Stop();
}

TEST_F(SaveLogThreadTest, ConcurrentWritersLoseNothingAndKeepTheirOwnOrder)
{
    constexpr int Writers = 4;
    constexpr int LinesEach = 5000;
    TSaveLogThread writer(log, clock, folder.ProgramFolder(), Reporter());
    writer.Start();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < Writers; ++thread) {
        threads.emplace_back([this, thread] {
            for (int n = 0; n < LinesEach; ++n)
                log.Add(QStringLiteral("%1 %2").arg(thread).arg(n));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    writer.Stop();

    const QStringList texts = folder.ReadTexts(FirstFile);
    ASSERT_EQ(texts.size(), Writers * LinesEach);
    std::vector<int> next(Writers, 0);
    for (const QString& text : texts) {
        const int thread = text.section(u' ', 0, 0).toInt();
        ASSERT_EQ(text.section(u' ', 1).toInt(), next[thread]) << "thread " << thread;
        ++next[thread];
    }
}

} // namespace

/*
 * Checks TSaveLogThread, which runs the log writer on its own thread, against a fake clock and a
 * temporary folder. Failures go to a reporter that this fixture collects under a mutex, since the
 * writer thread calls it. The tests show that Stop writes everything queued before it, that an
 * outage is reported once and its note lands in the file, and that FirstPass hands a startup
 * failure to its caller instead of the reporter. They also show that concurrent adders keep their
 * own order.
 */
#include "SaveLogThread.h"

#include "FakeClock.h"
#include "FillingDisk.h"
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

    TSaveLogThread::FailureReporter Reporter()
    {
        return [this](const QString& failure) {
            const std::lock_guard guard(reportsLock);
            reports << failure;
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
    // The record added before Start still reaches the file first.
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

TEST_F(SaveLogThreadTest, AFailureIsReportedOnceAndTheWriterKeepsWriting)
{
    FillingDisk disk;
    disk.Fill();
    TSaveLogThread writer(log, clock, folder.ProgramFolder(), Reporter(), disk.Opener());
    writer.Start();
    log.Add(QStringLiteral("during the outage"));
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    // Waits up to 30 s for the thread's pass to hit the full disk and report.
    while (Reports().isEmpty() && !deadline.hasExpired())
        std::this_thread::yield();
    ASSERT_EQ(Reports().size(), 1);
    disk.Free();
    log.Add(QStringLiteral("after"));
    writer.Stop();

    ASSERT_EQ(Reports().size(), 1) << Reports().join(u'\n').toStdString();
    const QString failure = Reports().first();
    EXPECT_TRUE(failure.startsWith("cannot write the log file " + folder.LogFile(FirstFile)))
        << failure.toStdString();
    EXPECT_EQ(
        folder.ReadTexts(FirstFile),
        (QStringList{"during the outage", "Запись журнала прерывалась: " + failure, "after"}));
}

TEST_F(SaveLogThreadTest, TheFirstPassTellsTheStartThatNoLogCanBeWritten)
{
    // A regular file in place of the folder: no log can be written, even by root.
    QFile blocker(folder.LogsPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TSaveLogThread writer(log, clock, folder.ProgramFolder(), Reporter());

    // FirstPass runs before Start, on this thread, and returns the failure to the caller.
    const QString failure = writer.FirstPass();
    writer.Start();
    log.Add(QStringLiteral("queued"));
    writer.Stop();

    EXPECT_TRUE(failure.startsWith("cannot create the log file " + folder.LogFile(FirstFile)))
        << failure.toStdString();
    EXPECT_EQ(Reports(), QStringList()) << "the failure the start reported is not reported again";
    // Stop does not drop the record: with no file to write to, it remains queued.
    EXPECT_EQ(log.Count(), 1);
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
    // No record is lost: 4 × 5000 = 20000 lines.
    ASSERT_EQ(texts.size(), Writers * LinesEach);
    // Tracks the next expected number per thread. Lines from different threads may interleave, but
    // each thread's lines must come in the order it added them.
    std::vector<int> next(Writers, 0);
    for (const QString& text : texts) {
        const int thread = text.section(u' ', 0, 0).toInt();
        ASSERT_EQ(text.section(u' ', 1).toInt(), next[thread]) << "thread " << thread;
        ++next[thread];
    }
}

} // namespace

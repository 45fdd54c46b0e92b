/*
 * Checks the global log calls StartLog, WriteLog and StopLog, with TASKVANE_HOME pointed at a
 * temporary folder, which sets where the log files go. One test shows that records outside start
 * and stop are dropped. The other has a thread calling WriteLog nonstop while start and stop
 * happen, and requires the file to hold an unbroken run of consecutive numbers.
 */
#include "Log.h"

#include "LogTestFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The global log writes into $TASKVANE_HOME/logs.
class LogTest : public testing::Test {
protected:
    LogTest() : previousHome_(qgetenv("TASKVANE_HOME"))
    {
        qputenv("TASKVANE_HOME", folder.ProgramFolder().toLocal8Bit());
    }
    ~LogTest() override
    {
        // StopLog runs before the variable is restored, so the writer finishes in the test's
        // folder.
        StopLog();
        qputenv("TASKVANE_HOME", previousHome_);
    }

    QStringList OnlyFileTexts()
    {
        const QStringList names = folder.LogFileNames();
        EXPECT_EQ(names.size(), 1) << names.join(u' ').toStdString();
        return names.isEmpty() ? QStringList() : folder.ReadTexts(names.first());
    }

    LogTestFolder folder;

private:
    QByteArray previousHome_;
};

TEST_F(LogTest, WritesOnlyBetweenStartAndStop)
{
    StopLog();
    WriteLog(QStringLiteral("before start"));
    StartLog();
    WriteLog(QStringLiteral("first"));
    WriteLog(QStringLiteral("last"));
    StopLog();
    WriteLog(QStringLiteral("after stop"));

    EXPECT_EQ(OnlyFileTexts(), (QStringList{"first", "last"}));
}

TEST_F(LogTest, WriteLogRacingStartAndStopWritesAnUnbrokenRun)
{
    std::atomic<int> calls = 0;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int n = 0; !done; ++n) {
            WriteLog(QString::number(n));
            calls = n + 1;
        }
    });
    auto waitForCalls = [&](int count) {
        // Waits for count more calls past the present total, so start and stop each land
        // mid-stream.
        const int target = calls + count;
        while (calls < target)
            std::this_thread::yield();
    };

    waitForCalls(100);
    StartLog();
    waitForCalls(1000);
    StopLog();
    waitForCalls(100);
    done = true;
    writer.join();

    const QStringList texts = OnlyFileTexts();
    ASSERT_FALSE(texts.isEmpty());
    for (qsizetype line = 1; line < texts.size(); ++line)
        ASSERT_EQ(texts[line].toInt(), texts[line - 1].toInt() + 1) << "line " << line;
}

} // namespace

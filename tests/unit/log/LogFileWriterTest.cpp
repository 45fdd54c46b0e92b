/*
 * Drives TLogFileWriter one pass at a time over a fake clock and a temporary program folder,
 * checking file naming, line format, failure handling and the roll-over size. Each test queues
 * records in a TThreadSafeLog, calls Pass and then reads the files back. A pass takes what is
 * queued, opens a file when none is open and returns a failure text only when a new failure
 * starts. LogFullDiskTest swaps in a FillingDisk opener and a queue of four, so outages, lost
 * records and recovery can be traced record by record.
 */
#include "LogFileWriter.h"

#include "FakeClock.h"
#include "FillingDisk.h"
#include "LogTestFolder.h"
#include "ThreadSafeLog.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Names follow launcher_<date>_<number>.txt, with the date the fake clock gives when the file is
// opened.
const QString FirstFile = QStringLiteral("launcher_03.03.2024_1.txt");
const QString SecondFile = QStringLiteral("launcher_03.03.2024_2.txt");
// "03.03.2024 09:05:07.50 - "
constexpr qsizetype StampLength = 25;

class LogFileWriterTest : public testing::Test {
protected:
    // Every test starts at one fixed local time, which gives the stamps and file names used below.
    LogFileWriterTest() { clock.SetLocal({2024, 3, 3, 9, 5, 7, 50}); }

    // One run of the program that logs one line.
    void RunOnce(const QString& text)
    {
        // A writer of its own per call stands for one program run, so each run looks for a free
        // file number again.
        TLogFileWriter writer(log, clock, folder.ProgramFolder());
        log.Add(text);
        writer.Pass();
    }

    LogTestFolder folder;
    FakeClock clock;
    TThreadSafeLog log{clock};
};

TEST_F(LogFileWriterTest, FirstPassStartsAFileEvenWhenNothingIsQueued)
{
    TLogFileWriter writer(log, clock, folder.ProgramFolder());
    // Even with an empty queue the first pass opens the file, so an empty file appears at once.
    writer.Pass();

    EXPECT_TRUE(writer.FileOpen());
    EXPECT_EQ(folder.LogFileNames(), QStringList{FirstFile});
    EXPECT_EQ(QFileInfo(folder.LogFile(FirstFile)).size(), 0);
}

TEST_F(LogFileWriterTest, WritesQueuedRecordsInOrderAsUtf8LinesAndCountsCharacters)
{
    TLogFileWriter writer(log, clock, folder.ProgramFolder());
    log.Add(QStringLiteral("Запуск Taskvane"));
    // One millisecond later the second stamp's fraction reads .51, one more than .50.
    clock.Advance(1ms);
    log.Add(QStringLiteral("second"));
    writer.Pass();

    const QString first = QStringLiteral("03.03.2024 09:05:07.50 - Запуск Taskvane");
    const QString second = QStringLiteral("03.03.2024 09:05:07.51 - second");
    EXPECT_EQ(folder.ReadBytes(FirstFile), (first + u'\n' + second + u'\n').toUtf8());
    // BytesWritten counts the QString characters of the stamped texts without the line ends: 25 +
    // 15 for the first line, though its UTF-8 bytes are more.
    EXPECT_EQ(writer.BytesWritten(), first.size() + second.size());
    EXPECT_EQ(log.Count(), 0);
}

TEST_F(LogFileWriterTest, EachRunTakesTheLowestFreeNumber)
{
    RunOnce(QStringLiteral("first run"));
    RunOnce(QStringLiteral("second run"));
    ASSERT_EQ(folder.LogFileNames(), (QStringList{FirstFile, SecondFile}));

    // Removing file 1 frees its number, so the third run reuses 1 rather than taking 3.
    ASSERT_TRUE(QFile::remove(folder.LogFile(FirstFile)));
    RunOnce(QStringLiteral("third run"));

    EXPECT_EQ(folder.ReadTexts(FirstFile), QStringList{"third run"});
    EXPECT_EQ(folder.ReadTexts(SecondFile), QStringList{"second run"});
}

TEST_F(LogFileWriterTest, FileKeepsTheDateItWasOpenedOnAfterMidnight)
{
    clock.SetLocal({2024, 3, 3, 23, 59, 59, 900});
    TLogFileWriter writer(log, clock, folder.ProgramFolder());
    writer.Pass();
    // The 200 ms cross midnight: the open file keeps its name, while the line's own stamp carries
    // the new day.
    clock.Advance(200ms);
    log.Add(QStringLiteral("next day"));
    writer.Pass();

    EXPECT_EQ(folder.LogFileNames(), QStringList{FirstFile});
    EXPECT_EQ(folder.ReadLines(FirstFile), QStringList{"04.03.2024 00:00:00.100 - next day"});
}

TEST_F(LogFileWriterTest, UncreatableLogFolderKeepsRecordsQueuedUntilAFileCanBeOpened)
{
    // A regular file in its place makes the folder impossible to create, even for root.
    QFile blocker(folder.LogsPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TLogFileWriter writer(log, clock, folder.ProgramFolder());
    log.Add(QStringLiteral("queued"));
    // Both passes fail to create the file, and the record stays queued rather than dropped.
    writer.Pass();
    writer.Pass();
    EXPECT_FALSE(writer.FileOpen());
    EXPECT_EQ(log.Count(), 1);

    ASSERT_TRUE(blocker.remove());
    // Once the folder can be made, the first record of the new file tells of the break and its
    // reason, ahead of the queued record.
    writer.Pass();
    EXPECT_TRUE(writer.FileOpen());
    EXPECT_EQ(folder.ReadTexts(FirstFile),
              (QStringList{"Запись журнала прерывалась: cannot create the log file " +
                               folder.LogFile(FirstFile) + ": Not a directory",
                           "queued"}));
}

TEST_F(LogFileWriterTest, AWriteErrorIsReturnedOnceAndTheRecordsAreKept)
{
    ASSERT_TRUE(QDir().mkpath(folder.LogsPath()));
    // On Linux /dev/full refuses every write with "no space left", so the writer can open the file
    // but each write fails.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), folder.LogFile(FirstFile)));
    TLogFileWriter writer(log, clock, folder.ProgramFolder());
    log.Add(QStringLiteral("kept"));

    const QString failure = writer.Pass();
    EXPECT_TRUE(failure.startsWith("cannot write the log file " + folder.LogFile(FirstFile) + ": "))
        << failure;
    EXPECT_EQ(writer.Pass(), QString()) << "reported once, not per pass";
    EXPECT_EQ(writer.FileName(), folder.LogFile(FirstFile)) << "the file is continued";
}

TEST_F(LogFileWriterTest, AControlCharacterInAValueCannotForgeALine)
{
    RunOnce(QStringLiteral("parameter=value\r\n03.03.2024 09:05:08.0 - forged"));

    EXPECT_EQ(folder.ReadTexts(FirstFile),
              QStringList{"parameter=value\\r\\n03.03.2024 09:05:08.0 - forged"});
}

// A log writer over a disk that fills up and is freed again, with a queue of four.
class LogFullDiskTest : public LogFileWriterTest {
protected:
    QString FailureRecord(const QString& file) const
    {
        return QStringLiteral("Запись журнала прерывалась: cannot write the log file %1: No "
                              "space left on device")
            .arg(folder.LogFile(file));
    }

    FillingDisk disk;
    // The queue keeps at most four records, so records added during an outage can be dropped and
    // counted.
    TThreadSafeLog smallLog{clock, 4};
    TLogFileWriter writer{smallLog, clock, folder.ProgramFolder(), disk.Opener()};
};

TEST_F(LogFullDiskTest, RecordsAfterTheGapReachTheFileAndTheLossIsCounted)
{
    smallLog.Add(QStringLiteral("before"));
    ASSERT_EQ(writer.Pass(), QString());
    disk.Fill();
    smallLog.Add(QStringLiteral("unwritten"));
    // The record the failed pass took stays with the writer, not in the queue, so of the six later
    // records the queue drops only the two oldest, 1 and 2.
    EXPECT_FALSE(writer.Pass().isEmpty());
    for (int n = 1; n <= 6; ++n) {
        smallLog.Add(QString::number(n));
        EXPECT_EQ(writer.Pass(), QString()) << "reported once, not per pass";
        EXPECT_LE(smallLog.Count(), smallLog.Limit());
    }

    disk.Free();
    EXPECT_EQ(writer.Pass(), QString());

    EXPECT_EQ(folder.LogFileNames(), QStringList{FirstFile});
    // After recovery the held record comes first, then a note of the interruption with its reason,
    // then the count of lost records, then the four that were kept.
    EXPECT_EQ(folder.ReadTexts(FirstFile),
              (QStringList{"before", "unwritten", FailureRecord(FirstFile),
                           "Потеряно записей журнала: 2", "3", "4", "5", "6"}));
    EXPECT_EQ(smallLog.Count(), 0);

    disk.Fill();
    smallLog.Add(QStringLiteral("next outage"));
    EXPECT_FALSE(writer.Pass().isEmpty()) << "a new outage is reported again";
}

TEST_F(LogFullDiskTest, AWriteThatFailsPartWayNeitherRepeatsNorCutsALine)
{
    // Only 30 bytes fit: the stamped line is 25 + 44 = 69 characters plus its line end, so the
    // first 30 bytes get through and the next write fails. After freeing, the file still holds the
    // whole line once, followed by the failure note.
    disk.Fill(30);
    smallLog.Add(QStringLiteral("a line longer than the room left on the disk"));
    EXPECT_FALSE(writer.Pass().isEmpty());
    disk.Free();
    smallLog.Add(QStringLiteral("after"));
    EXPECT_EQ(writer.Pass(), QString());

    EXPECT_EQ(folder.ReadTexts(FirstFile),
              (QStringList{"a line longer than the room left on the disk", FailureRecord(FirstFile),
                           "after"}));
}

TEST_F(LogFullDiskTest, FilesThatCannotBeOpenedAreNotLeftBehindPassAfterPass)
{
    disk.RefuseOpening(true);
    smallLog.Add(QStringLiteral("queued"));
    // With opening refused, the pass reports once and leaves no empty files behind, and the record
    // waits in the queue.
    EXPECT_FALSE(writer.Pass().isEmpty());
    EXPECT_EQ(writer.Pass(), QString());
    EXPECT_EQ(folder.LogFileNames(), QStringList());

    disk.RefuseOpening(false);
    EXPECT_EQ(writer.Pass(), QString());
    EXPECT_EQ(folder.LogFileNames(), QStringList{FirstFile});
    EXPECT_EQ(folder.ReadTexts(FirstFile).last(), "queued");
}

TEST_F(LogFullDiskTest, AFileThatCannotBeContinuedGivesWayToANewOne)
{
    ASSERT_EQ(writer.Pass(), QString());
    disk.Fill();
    smallLog.Add(QStringLiteral("unwritten"));
    EXPECT_FALSE(writer.Pass().isEmpty());
    // The lost file cannot be reopened, so after freeing the writer starts file 2, and the failure
    // note still names file 1.
    disk.Lose(folder.LogFile(FirstFile));
    disk.Free();
    EXPECT_EQ(writer.Pass(), QString());

    EXPECT_EQ(folder.LogFileNames(), (QStringList{FirstFile, SecondFile}));
    EXPECT_EQ(folder.ReadTexts(SecondFile), (QStringList{"unwritten", FailureRecord(FirstFile)}));
}

// A burst of 1024 lines of 1024 characters each, the last one shortened.
class LogFileRollOverTest : public LogFileWriterTest,
                            public testing::WithParamInterface<qsizetype> {
protected:
    // Each text is shortened by the 25-character stamp, so every stamped line is exactly 1024
    // characters. The 1024 lines reach MaxFileSize, less lastLineShortBy.
    void QueueBurst(qsizetype lastLineShortBy)
    {
        const qsizetype lineLength = 1024;
        static_assert(TLogFileWriter::MaxFileSize == 1024 * 1024);
        for (int line = 0; line < 1024; ++line) {
            const qsizetype length = line == 1023 ? lineLength - lastLineShortBy : lineLength;
            log.Add(QString(length - StampLength, u'x'));
        }
    }
};

TEST_P(LogFileRollOverTest, FileIsClosedAfterThePassThatReachesTheLimit)
{
    const qsizetype shortBy = GetParam();
    const bool reachesLimit = shortBy == 0;
    TLogFileWriter writer(log, clock, folder.ProgramFolder());
    QueueBurst(shortBy);
    writer.Pass();
    // Only reaching the limit exactly closes the file; one character short keeps it open for the
    // next pass.
    EXPECT_EQ(writer.FileOpen(), !reachesLimit);
    EXPECT_EQ(folder.ReadLines(FirstFile).size(), 1024);

    log.Add(QStringLiteral("after the burst"));
    writer.Pass();

    const QString nextFile = reachesLimit ? SecondFile : FirstFile;
    EXPECT_EQ(folder.ReadTexts(nextFile).last(), "after the burst");
    // After a roll-over the count restarts with the new file, at 25 + 15 = 40; otherwise it is
    // 1048576 - 1 + 40.
    EXPECT_EQ(writer.BytesWritten(), reachesLimit
                                         ? StampLength + QString("after the burst").size()
                                         : TLogFileWriter::MaxFileSize - shortBy + StampLength +
                                               QString("after the burst").size());
}

INSTANTIATE_TEST_SUITE_P(AtAndBelowTheLimit, LogFileRollOverTest, testing::Values(0, 1));

} // namespace

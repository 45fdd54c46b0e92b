/*
 * Checks the cleanup of logs/ that a writer's first pass runs with a LogRetention, and the reading
 * of its settings. Files are made with set sizes and with modification times relative to the fake
 * clock. A writer is then started, so that its first pass removes what the retention allows and
 * writes its notes as the first records of the new file. CleanLogFolder is also called directly to
 * see what it counts, and ReadLogRetention is fed each kind of stored value.
 */
#include "LogRetention.h"

#include "FakeClock.h"
#include "FileSettingsStore.h"
#include "LogFileWriter.h"
#include "LogFolderCleanup.h"
#include "LogTestFolder.h"
#include "ThreadSafeLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr qint64 MB = 1'048'576;

class LogRetentionTest : public testing::Test {
protected:
    LogRetentionTest()
    {
        clock.SetLocal({2024, 3, 3, 9, 5, 7, 50});
        QDir().mkpath(folder.LogsPath());
    }

    // A file in logs/ of the size, last written the given time before now.
    void Make(const QString& name, qint64 size, std::chrono::hours age) const
    {
        QFile file(folder.LogFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        // The age is taken back from the fake clock, not the real one, so it matches the time the
        // writer's cleanup compares against.
        const auto when = clock.Now() - age;
        ASSERT_TRUE(file.setFileTime(
            QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch())
                    .count()),
            QFileDevice::FileModificationTime));
    }

    // Starts a writer with the retention: its first pass makes a new file.
    QStringList FirstFileTexts(LogRetention retention)
    {
        const QStringList before = folder.LogFileNames();
        TLogFileWriter writer(log, clock, folder.ProgramFolder(), TLogFileWriter::OpenForAppending,
                              retention);
        writer.Pass();
        // The writer's file is the one its pass opened, so its texts hold only the cleanup notes.
        return folder.ReadTexts(QFileInfo(writer.FileName()).fileName());
    }

    LogTestFolder folder;
    FakeClock clock;
    TThreadSafeLog log{clock};
};

TEST_F(LogRetentionTest, OnlyTheLogsFilesAreEverRemoved)
{
    // Launcher files with a two-digit day and month and a number, and crash_ files of the shapes
    // listed, match. Any other shape, suffix or path never does.
    const QStringList names{"launcher_01.03.2024_1.txt", "launcher_01.03.2024_12.txt",
                            "crash_20240301-101500-123.txt", "crash_signal_4242.txt",
                            "crash_20240301-101500-123_2.txt"};
    for (const QString& name : names)
        EXPECT_TRUE(IsLogFileName(name)) << name.toStdString();
    const QStringList others{"notes.txt",
                             "launcher_01.03.2024_1.txt.bak",
                             "launcher_1.3.2024_1.txt",
                             "launcher_01.03.2024_.txt",
                             "crash_.txt",
                             "crash_a b.txt",
                             "../launcher_01.03.2024_1.txt",
                             "taskvane.cr"};
    for (const QString& name : others)
        EXPECT_FALSE(IsLogFileName(name)) << name.toStdString();
}

TEST_F(LogRetentionTest, OldFilesGoFirstThenTheOldestUntilTheRestFitTheCap)
{
    // Two files are older than 90 days and go by age. The three left hold 3 MB, so the oldest of
    // them, 1048576 bytes, goes by the cap to leave 2 MB.
    Make(QStringLiteral("launcher_01.11.2023_1.txt"), 100, 24h * 120);
    Make(QStringLiteral("crash_20231201-000000-000.txt"), 100, 24h * 91);
    Make(QStringLiteral("launcher_01.02.2024_1.txt"), MB, 24h * 30);
    Make(QStringLiteral("launcher_01.03.2024_1.txt"), MB, 24h * 2);
    Make(QStringLiteral("launcher_02.03.2024_1.txt"), MB, 24h);
    // Never removed: another name, a link and a folder of a log file's name.
    Make(QStringLiteral("notes.txt"), 3 * MB, 24h * 365);
    // A link and a folder carrying log-file names stay, as does notes.txt, whose 3 MB is not
    // counted towards the cap.
    ASSERT_TRUE(QFile::link(folder.LogFile(QStringLiteral("notes.txt")),
                            folder.LogFile(QStringLiteral("launcher_01.01.2020_1.txt"))));
    ASSERT_TRUE(QDir().mkdir(folder.LogFile(QStringLiteral("launcher_01.01.2021_1.txt"))));

    const QStringList texts = FirstFileTexts({.days = 90, .maxTotalBytes = 2 * MB});

    EXPECT_EQ(texts, (QStringList{"Удалены файлы журнала старше 90 дн.: 2",
                                  "Удалены старые файлы журнала сверх 2 МБ: 1 (1048576 байт)"}));
    EXPECT_EQ(QDir(folder.LogsPath())
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"launcher_01.01.2020_1.txt", "launcher_01.01.2021_1.txt",
                           "launcher_01.03.2024_1.txt", "launcher_02.03.2024_1.txt",
                           "launcher_03.03.2024_1.txt", "notes.txt"}));
}

TEST_F(LogRetentionTest, WithinTheLimitsOrWithoutThemNothingGoes)
{
    Make(QStringLiteral("launcher_01.02.2024_1.txt"), MB, 24h * 30);
    Make(QStringLiteral("launcher_01.03.2024_1.txt"), MB, 24h * 2);
    // An empty LogRetention sets no limits, and with 31 days and 2 MB both files fit, so neither
    // case writes a note.
    const LogRetention retentions[] = {{.days = 31, .maxTotalBytes = 2 * MB}, {}};
    for (const LogRetention& retention : retentions) {
        EXPECT_EQ(FirstFileTexts(retention), QStringList());
        EXPECT_TRUE(QFileInfo::exists(folder.LogFile(QStringLiteral("launcher_01.02.2024_1.txt"))));
    }
}

TEST_F(LogRetentionTest, TheCurrentFileStaysWhateverTheCap)
{
    Make(QStringLiteral("launcher_02.03.2024_1.txt"), MB, 24h);
    const QString current = folder.LogFile(QStringLiteral("launcher_03.03.2024_1.txt"));
    Make(QStringLiteral("launcher_03.03.2024_1.txt"), 2 * MB, 0h);
    const LogFolderCleanup cleanup =
        CleanLogFolder(folder.LogsPath(), current, clock.Now(), {.days = 1, .maxTotalBytes = 1});
    EXPECT_EQ(cleanup.removedByCap, 1);
    EXPECT_EQ(folder.LogFileNames(), QStringList{"launcher_03.03.2024_1.txt"});
}

struct SettingsCase {
    const char* name;
    const char* days;  // nullptr: absent
    const char* total; // nullptr: absent
    LogRetention expected;
};

TEST(LogRetentionSettings, ReadWithSoundDefaults)
{
    const SettingsCase cases[] = {
        {"absent", nullptr, nullptr, {.days = 90, .maxTotalBytes = 200 * MB}},
        {"set", "7", "50", {.days = 7, .maxTotalBytes = 50 * MB}},
        {"no limits", "0", "0", {}},
        {"not numbers", "week", "-5", {.days = 90, .maxTotalBytes = 200 * MB}},
    };
    for (const SettingsCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh store, so no value carries over from the case before.
        QTemporaryDir root;
        FileSettingsStore settings(root.filePath(QStringLiteral("registry")));
        if (test.days)
            settings.WriteString(LogSettingsKey, LogRetentionDaysName,
                                 QString::fromUtf8(test.days));
        if (test.total)
            settings.WriteString(LogSettingsKey, LogMaxTotalMBName, QString::fromUtf8(test.total));
        const LogRetention read = ReadLogRetention(settings);
        EXPECT_EQ(read.days, test.expected.days);
        EXPECT_EQ(read.maxTotalBytes, test.expected.maxTotalBytes);
    }
}

} // namespace

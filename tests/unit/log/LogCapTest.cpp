#include "FileSettingsStore.h"
#include "Log.h"
#include "LogRetention.h"
#include "LogTestFolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr qint64 MB = 1'048'576;

// A client that fills the log through the real writer, with logs/ capped at 2 MB.
class LogCapTest : public testing::Test {
protected:
    LogCapTest() : previousHome_(qgetenv("TASKVANE_HOME"))
    {
        qputenv("TASKVANE_HOME", folder.ProgramFolder().toLocal8Bit());
        UserSettings().WriteString(LogSettingsKey, LogMaxTotalMBName, QStringLiteral("2"));
    }
    ~LogCapTest() override
    {
        StopLog();
        UserSettings().DeleteKey(LogSettingsKey);
        qputenv("TASKVANE_HOME", previousHome_);
    }

    QStringList LauncherFiles() const
    {
        return QDir(folder.LogsPath())
            .entryList({QStringLiteral("launcher_*.txt")}, QDir::Files,
                       QDir::Time | QDir::Reversed);
    }

    // Waits for the writer to have written the record: the pass that wrote it
    // then closed a full file, and the next record goes to a new one.
    bool Written(const QString& marker) const
    {
        const QDeadlineTimer deadline(60'000);
        while (!deadline.hasExpired()) {
            for (const QString& name : LauncherFiles()) {
                if (folder.ReadTexts(name).contains(marker))
                    return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    LogTestFolder folder;

private:
    QByteArray previousHome_;
};

TEST_F(LogCapTest, AClientFillingTheLogLeavesTheCapPlusTheCurrentFile)
{
    QDir().mkpath(folder.LogsPath());
    QFile notes(folder.LogFile(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    ASSERT_TRUE(notes.resize(3 * MB));
    notes.close();

    ASSERT_EQ(StartLog(), QString());
    const QString value(1000, u'v');
    constexpr int Files = 8;
    for (int round = 0; round < Files; ++round) {
        // A little over one file's worth of records.
        for (int i = 0; i < 1100; ++i)
            WriteLog(value);
        const QString marker = QStringLiteral("round %1").arg(round);
        WriteLog(marker);
        ASSERT_TRUE(Written(marker)) << marker.toStdString();
    }
    StopLog();

    const QStringList files = LauncherFiles();
    ASSERT_FALSE(files.isEmpty());
    qint64 total = 0;
    for (const QString& name : files)
        total += QFileInfo(folder.LogFile(name)).size();
    const qint64 current = QFileInfo(folder.LogFile(files.last())).size();
    EXPECT_LE(total - current, 2 * MB) << files.join(u' ').toStdString();
    EXPECT_LT(files.size(), Files) << "files were removed";
    EXPECT_EQ(QFileInfo(notes).size(), 3 * MB) << "not a log file: neither removed nor counted";

    // A new file that removed others says so once, as its first record; the
    // newest came after full files and had to.
    for (const QString& name : files) {
        const QStringList texts = folder.ReadTexts(name);
        const QStringList removals =
            texts.filter(QStringLiteral("Удалены старые файлы журнала сверх 2 МБ: "));
        EXPECT_LE(removals.size(), 1) << name.toStdString();
        if (removals.isEmpty()) {
            EXPECT_NE(name, files.last());
        } else {
            EXPECT_EQ(texts.indexOf(removals.first()), 0) << name.toStdString();
        }
    }
}

} // namespace

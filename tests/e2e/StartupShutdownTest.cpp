#include "QtPrinters.h"
#include "TaskvaneProcess.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString Version = QStringLiteral(TASKVANE_VERSION);
const QString StartRecord = QStringLiteral("Запуск Taskvane (%1)").arg(Version);
const QString StopRecord = QStringLiteral("Останов Taskvane (%1)").arg(Version);
const QString TightenedRecord = QStringLiteral("Доступ оставлен только владельцу: ");

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class StartupShutdown : public ::testing::Test {
protected:
    // Starts a copy, waits for its first record and ends it with the signal.
    void RunOnce(int signal = SIGINT)
    {
        const QString runningRecord = QStringLiteral("(%1)").arg(Version);
        const int earlierRecords = sandbox.CountLogLines(runningRecord);
        QProcess* run = sandbox.Start();
        // Its signal handlers are in place once its first record is written.
        ASSERT_TRUE(sandbox.WaitForLogLine(runningRecord, earlierRecords + 1));
        ASSERT_TRUE(EndWith(*run, signal));
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit)
            << run->readAllStandardError().toStdString();
        EXPECT_EQ(run->exitCode(), 0);
    }

    QStringList OnlyLogLines()
    {
        const QStringList files = sandbox.LogFiles();
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        return files.isEmpty() ? QStringList() : TaskvaneSandbox::ReadLines(files.first());
    }

    TaskvaneSandbox sandbox;
};

TEST_F(StartupShutdown, StartAndStopRecordsFrameTheRun)
{
    RunOnce();
    const QString expectedName =
        QStringLiteral("launcher_%1_1.txt")
            .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    ASSERT_EQ(sandbox.LogFiles().size(), 1);
    EXPECT_EQ(QFileInfo(sandbox.LogFiles().first()).fileName(), expectedName);

    const QStringList lines = OnlyLogLines();
    ASSERT_GE(lines.size(), 2);
    const QRegularExpression stamp(
        QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{1,3} - )"));
    EXPECT_TRUE(stamp.match(lines.first()).hasMatch()) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" - ") + StartRecord)) << lines.first();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" - ") + StopRecord)) << lines.last();
}

TEST_F(StartupShutdown, ALanguageFileTranslatesTheStartRecordOnly)
{
    sandbox.WriteProgramFile(QStringLiteral("English.frc"),
                             "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n"
                             "<Resources CodePage=\"1252\">\n"
                             "  <StrRes Name=\"qr0668\" Text=\"Taskvane started\"/>\n"
                             "</Resources>\n");
    sandbox.SetLanguage(QStringLiteral("English"));
    RunOnce();
    const QStringList lines = OnlyLogLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" - Taskvane started (%1)").arg(Version)))
        << lines.first();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" - ") + StopRecord)) << lines.last();
}

TEST_F(StartupShutdown, ARefusedLanguageFileIsLoggedAndTheDefaultsStay)
{
    sandbox.WriteProgramFile(QStringLiteral("Broken.frc"),
                             "<Resources CodePage=\"1251\"><StrRes Name=\"qr0668\" Text=\"x\"/>"
                             "</Resources>");
    sandbox.SetLanguage(QStringLiteral("Broken"));
    RunOnce();
    const QStringList lines = OnlyLogLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().endsWith(StartRecord)) << lines.first();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Broken.frc"))) << lines[1];
    EXPECT_TRUE(lines.last().endsWith(StopRecord)) << lines.last();
}

TEST_F(StartupShutdown, ASecondCopyLeavesNoTraceButSaysWhoRuns)
{
    QProcess* first = sandbox.Start();
    ASSERT_TRUE(sandbox.WaitForLogLine(StartRecord));
    const QStringList filesBefore = sandbox.LogFiles();

    QProcess* second = sandbox.Start();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardOutput(), QByteArray());
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardError()),
              QStringLiteral("Taskvane уже запущен этим пользователем: процесс %1 (с рабочим "
                             "столом), папка программы %2\n")
                  .arg(first->processId())
                  .arg(sandbox.ProgramFolder()));
    EXPECT_EQ(sandbox.LogFiles(), filesBefore);

    ASSERT_TRUE(EndWith(*first, SIGINT));
    const QStringList lines = OnlyLogLines();
    EXPECT_EQ(lines.filter(StartRecord).size(), 1);
    EXPECT_TRUE(lines.last().endsWith(StopRecord));
}

TEST_F(StartupShutdown, ALockFileThatCannotBeUsedIsReported)
{
    const QString runtime = QFileInfo(sandbox.ProgramFolder()).dir().filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    const QString lockFile = QDir(runtime).filePath("tkvn.lock");
    ASSERT_TRUE(QFile::link(QDir(runtime).filePath("elsewhere"), lockFile));

    QProcess* process = sandbox.Start();
    ASSERT_TRUE(process->waitForFinished(20000));
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(process->readAllStandardError()),
              "cannot take the lock: " + lockFile + ": it is a symbolic link\n");
    EXPECT_EQ(sandbox.LogFiles(), QStringList());
}

// The line of standard error that starts with the prefix, said at start
// before the message box that waits for the user (and for which the test
// does not wait); empty when none came. Other lines may come from Qt.
QString ErrorLineAtStart(QProcess& process, const QString& prefix)
{
    process.setReadChannel(QProcess::StandardError);
    QString found;
    QByteArray error;
    while (found.isEmpty() && process.waitForReadyRead(20000)) {
        error += process.readAllStandardError();
        for (const QString& line : QString::fromUtf8(error).split(u'\n')) {
            if (line.startsWith(prefix) && error.endsWith('\n'))
                found = line;
        }
    }
    process.kill();
    process.waitForFinished();
    return found;
}

TEST_F(StartupShutdown, ASettingsStoreThatCannotBeReadStopsTheStartNamingTheFolder)
{
    const QString key =
        QDir(sandbox.ConfigHome()).filePath("taskvane/registry/Software/Taskvane/OpcUa");
    ASSERT_TRUE(QFile::remove(QDir(key).filePath("values.ini")));
    ASSERT_TRUE(QDir(key).mkdir("values.ini"));

    const QString prefix = "Настройки не читаются: cannot read the settings folder " + key + ": ";
    EXPECT_EQ(ErrorLineAtStart(*sandbox.Start(), prefix), prefix + "file to open is a directory");
    EXPECT_EQ(sandbox.LogFiles(), QStringList()) << "nothing runs on defaults";
}

TEST_F(StartupShutdown, AProgramFolderWhereNoLogCanBeWrittenSaysSoAtStart)
{
    ASSERT_TRUE(QDir().mkpath(sandbox.ProgramFolder()));
    sandbox.WriteProgramFile("logs", "a file in place of the folder");

    const QString prefix =
        "Журнал не записывается: cannot create the log file " + sandbox.LogsFolder();
    const QString line = ErrorLineAtStart(*sandbox.Start(), prefix);
    EXPECT_TRUE(line.endsWith(": Not a directory")) << line;
}

TEST_F(StartupShutdown, TheSessionEndingSkipsTheOrderlyShutdown)
{
    RunOnce(SIGTERM);
    const QStringList lines = OnlyLogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(StartRecord));
    EXPECT_TRUE(lines.filter(StopRecord).isEmpty()) << lines.join(QLatin1Char('\n'));
    // Records other threads queue meanwhile may follow it; it is written all the same.
    EXPECT_EQ(lines.filter(QStringLiteral(" - Завершение работы Windows")).size(), 1)
        << lines.join(QLatin1Char('\n'));
}

TEST_F(StartupShutdown, AClosedTerminalEndsTheRunInOrder)
{
    RunOnce(SIGHUP);
    const QStringList lines = OnlyLogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(StopRecord)) << lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral("Завершение работы Windows")).isEmpty());
}

TEST_F(StartupShutdown, EveryRunStartsTheLowestFreeFile)
{
    RunOnce();
    RunOnce();
    QStringList files = sandbox.LogFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("_2.txt")));
    ASSERT_TRUE(QFile::remove(files[0]));

    RunOnce();
    files = sandbox.LogFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("_1.txt")));
    EXPECT_TRUE(TaskvaneSandbox::ReadLines(files[0]).last().endsWith(StopRecord));
}

TEST_F(StartupShutdown, FilesLeftOpenByEarlierVersionsAreTightenedAndNewOnesArePrivate)
{
    const QDir program(sandbox.ProgramFolder());
    sandbox.WriteProgramFile(QStringLiteral("taskvane.cr"), "<Tasks/>");
    const QString configuration = program.filePath(QStringLiteral("taskvane.cr"));
    ::chmod(configuration.toLocal8Bit().constData(), 0644);
    ASSERT_TRUE(QDir().mkpath(sandbox.LogsFolder()));
    ::chmod(sandbox.LogsFolder().toLocal8Bit().constData(), 0755);
    const QString registry =
        QDir(sandbox.ConfigHome()).filePath(QStringLiteral("taskvane/registry"));
    ::chmod(registry.toLocal8Bit().constData(), 0755);

    RunOnce();
    EXPECT_EQ(ModeOf(configuration), 0600u);
    EXPECT_EQ(ModeOf(sandbox.LogsFolder()), 0700u);
    EXPECT_EQ(ModeOf(registry), 0700u);
    ASSERT_EQ(sandbox.LogFiles().size(), 1);
    EXPECT_EQ(ModeOf(sandbox.LogFiles().first()), 0600u);
    const QStringList lines = OnlyLogLines();
    for (const QString& path : {configuration, sandbox.LogsFolder(), registry}) {
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [&](const QString& line) { return line.endsWith(TightenedRecord + path); }),
                  1)
            << path;
    }

    // Nothing is left to tighten in the next run.
    RunOnce();
    ASSERT_EQ(sandbox.LogFiles().size(), 2);
    EXPECT_TRUE(
        TaskvaneSandbox::ReadLines(sandbox.LogFiles()[1]).filter(TightenedRecord).isEmpty());
}

} // namespace

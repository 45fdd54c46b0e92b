#include "QtPrinters.h"
#include "TaskvaneProcess.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Leaves the program time to start, even under the sanitizers on a loaded machine.
constexpr int SecondsUntilDue = 8;

// A configuration of one task that runs once, at the given moment, and exports a PDF.
QByteArray OneTaskConfiguration(const QString& templatePath, const QString& exportPath,
                                const QDateTime& due)
{
    const QDate date = due.date();
    const QTime time = due.time();
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
               "  <report name=\"Сводка\" path=\"%1\" interval=\"5\" period=\"1\" day=\"%2\" "
               "month=\"%3\" year=\"%4\" hour=\"%5\" minute=\"%6\" second=\"%7\" waittime=\"60\" "
               "print=\"False\" printer=\"\" export=\"True\" exporttype=\"0\" "
               "exportpath=\"%8\" showreport=\"False\">\n"
               "    <param key=\"Shift\" value=\"2\"/>\n"
               "  </report>\n</root>\n")
        .arg(templatePath)
        .arg(date.day())
        .arg(date.month())
        .arg(date.year())
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second())
        .arg(exportPath)
        .toUtf8();
}

TEST(ScheduledRun, ADueTaskRunsTheReportGeneratorAndIsLogged)
{
    TaskvaneSandbox sandbox;
    const QDir program(sandbox.ProgramFolder());
    ASSERT_TRUE(program.mkpath(QStringLiteral("reports")));
    const QString templatePath = program.filePath(QStringLiteral("reports/shift-summary.fr3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_FOLDER "/shift-summary.fr3"), templatePath));
    const QString exportPath = program.filePath(QStringLiteral("shift.pdf"));
    const QDateTime due = QDateTime::currentDateTime().addSecs(SecondsUntilDue);
    sandbox.WriteProgramFile(QStringLiteral("tasks.xml"),
                             OneTaskConfiguration(templatePath, exportPath, due));
    ASSERT_EQ(
        sandbox.RunAdmin({QStringLiteral("encrypt"), program.filePath(QStringLiteral("tasks.xml")),
                          program.filePath(QStringLiteral("taskvane.cr"))}),
        0);

    // An earlier export open to everyone, and the usual umask of a desktop session.
    {
        QFile earlier(exportPath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        ASSERT_TRUE(earlier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther));
    }
    qunsetenv("TASKVANE_EXPORT_UMASK");
    const mode_t testUmask = ::umask(022);
    QProcess* run = sandbox.Start();
    ::umask(testUmask);
    ASSERT_TRUE(sandbox.WaitForLogLine(
        QStringLiteral("Добавлена задача: %1 (Не выполнялся)").arg(templatePath)));
    ASSERT_LT(QDateTime::currentDateTime(), due) << "the program started too late to see the run";
    ASSERT_TRUE(sandbox.WaitForLogLine(QStringLiteral(" - Задача выполнена")));
    // Past the due second, so that a run started again within it would show.
    QThread::msleep(static_cast<unsigned long>(
        std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(due.addMSecs(1300)))));
    ASSERT_TRUE(EndWith(*run, SIGINT));

    const QStringList lines = TaskvaneSandbox::ReadLines(sandbox.LogFiles().first());
    const QStringList starts = lines.filter(QStringLiteral(" - Запуск Docvane: "));
    // The generator ends well within the due second; the task still runs once.
    ASSERT_EQ(starts.size(), 1) << lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(starts.first().contains(templatePath)) << starts.first();
    EXPECT_TRUE(starts.first().contains(QStringLiteral("Shift=2"))) << starts.first();
    EXPECT_TRUE(lines.last().endsWith(
        QStringLiteral(" - Останов Taskvane (%1)").arg(QStringLiteral(TASKVANE_VERSION))))
        << lines.last();

    QFile exported(exportPath);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << "the generator exported nothing";
    EXPECT_TRUE(exported.read(5) == "%PDF-");
    // The report is for other people; the prepared report stays the user's.
    EXPECT_EQ(ModeOf(exportPath), 0644u);
    EXPECT_EQ(ModeOf(program.filePath(QStringLiteral("taskvane.fp3"))), 0600u);
}

} // namespace

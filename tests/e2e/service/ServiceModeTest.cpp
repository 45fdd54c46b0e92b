// taskvane --service end to end: no display even where one is named, the
// service manager's notifications, the admin tool's status and reload,
// SIGHUP with a changed and with a damaged configuration, a task's run and
// its history row, and the orderly stop on SIGTERM.
#include "NotifySocket.h"
#include "QtPrinters.h"
#include "TaskvaneProcess.h"

#include <QDateTime>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Leaves the program time to start, even under the sanitizers on a loaded machine.
constexpr int SecondsUntilDue = 8;
const QString StopRecord =
    QStringLiteral(" - Останов Taskvane (%1)").arg(QStringLiteral(TASKVANE_VERSION));

QString TaskElement(const QString& name, const QString& templatePath, const QString& exportPath,
                    const QDateTime& due)
{
    return QStringLiteral(
               "  <report name=\"%1\" path=\"%2\" interval=\"5\" period=\"1\" day=\"%3\" "
               "month=\"%4\" year=\"%5\" hour=\"%6\" minute=\"%7\" second=\"%8\" waittime=\"60\" "
               "print=\"False\" printer=\"\" export=\"True\" exporttype=\"0\" "
               "exportpath=\"%9\" showreport=\"False\"/>\n")
        .arg(name, templatePath)
        .arg(due.date().day())
        .arg(due.date().month())
        .arg(due.date().year())
        .arg(due.time().hour())
        .arg(due.time().minute())
        .arg(due.time().second())
        .arg(exportPath);
}

class ServiceMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(notify.Bound());
        ASSERT_TRUE(program.mkpath(QStringLiteral("reports")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_FOLDER "/shift-summary.fr3"), Template()));
        sandbox.SetEnvironment(QStringLiteral("NOTIFY_SOCKET"),
                               QString::fromLocal8Bit(notify.Path()));
        sandbox.SetEnvironment(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("2000000"));
        // A Gui application would pick its platform from these and fail on
        // them at once; the report generator, as always without a platform
        // set, takes the offscreen one.
        sandbox.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QString());
        sandbox.SetEnvironment(QStringLiteral("DISPLAY"), QStringLiteral("no-such-host:99"));
        sandbox.SetEnvironment(QStringLiteral("WAYLAND_DISPLAY"),
                               QStringLiteral("no-such-wayland"));
    }

    QString Template() const
    {
        return program.filePath(QStringLiteral("reports/shift-summary.fr3"));
    }
    QString Export(const QString& name) const
    {
        return program.filePath(name + QStringLiteral(".pdf"));
    }

    void WriteConfiguration(const QString& tasks)
    {
        sandbox.WriteProgramFile(
            QStringLiteral("tasks.xml"),
            (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n") + tasks +
             QStringLiteral("</root>\n"))
                .toUtf8());
        ASSERT_EQ(sandbox.RunAdmin({QStringLiteral("encrypt"),
                                    program.filePath(QStringLiteral("tasks.xml")),
                                    program.filePath(QStringLiteral("taskvane.cr"))}),
                  0);
    }

    // The admin tool's output; its exit code must be the one expected.
    QString Admin(const QStringList& arguments, int exitCode = 0)
    {
        QString output;
        QString errors;
        EXPECT_EQ(sandbox.RunAdmin(arguments, &output, &errors), exitCode)
            << arguments.join(u' ').toStdString() << ": " << errors.toStdString();
        return exitCode == 0 ? output : errors;
    }

    TaskvaneSandbox sandbox;
    QDir program{sandbox.ProgramFolder()};
    NotifySocket notify;
};

TEST_F(ServiceMode, RunsReloadsAndStopsAsTheServiceManagerExpects)
{
    const QDateTime due = QDateTime::currentDateTime().addSecs(SecondsUntilDue);
    const QDateTime never(QDate(2099, 1, 1), QTime(0, 0));
    WriteConfiguration(
        TaskElement(QStringLiteral("Сводка"), Template(), Export(QStringLiteral("shift")), due));
    QProcess* service = sandbox.Start({QStringLiteral("--service")});

    const std::optional<QByteArray> ready = notify.WaitFor("READY=1");
    ASSERT_TRUE(ready) << service->readAllStandardError().toStdString();
    EXPECT_EQ(*ready,
              QStringLiteral("READY=1\nSTATUS=Планирование идёт; задач: 1, в очереди: 0").toUtf8());
    EXPECT_TRUE(notify.WaitFor("WATCHDOG=1"));
    EXPECT_TRUE(
        sandbox.WaitForLogLine(QStringLiteral("Работа в режиме службы: без окна и значка")));
    ASSERT_LT(QDateTime::currentDateTime(), due) << "the service started too late to see the run";

    const QString pid = QString::number(service->processId());
    EXPECT_EQ(Admin({QStringLiteral("status")}),
              QStringLiteral("process: %1 (service)\nprogram folder: %2\nplanning: on\nqueued: 0\n"
                             "Сводка\tidle\tnone\t\t\n")
                  .arg(pid, sandbox.ProgramFolder()));

    // Neither a desktop copy nor another service takes the folder over.
    for (const auto& [arguments, exitCode] :
         {std::pair{QStringList(), 0}, std::pair{QStringList{QStringLiteral("--service")}, 1}}) {
        QProcess* second = sandbox.Start(arguments);
        ASSERT_TRUE(second->waitForFinished(30000));
        EXPECT_EQ(second->exitCode(), exitCode) << arguments.join(u' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(second->readAllStandardError()),
                  QStringLiteral("Taskvane уже запущен этим пользователем: процесс %1 (служба), "
                                 "папка программы %2\n")
                      .arg(pid, sandbox.ProgramFolder()));
    }

    // The run, its outcome in the status and its row in the history.
    ASSERT_TRUE(sandbox.WaitForLogLine(QStringLiteral(" - Задача выполнена")))
        << TaskvaneSandbox::ReadLines(sandbox.LogFiles().last()).join(u'\n').toStdString();
    QFile exported(Export(QStringLiteral("shift")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << "the generator exported nothing";
    EXPECT_TRUE(exported.read(5) == "%PDF-");
    const QStringList taskLine =
        Admin({QStringLiteral("status")}).split(u'\n', Qt::SkipEmptyParts).last().split(u'\t');
    ASSERT_EQ(taskLine.size(), 5) << taskLine.join(u'|').toStdString();
    EXPECT_EQ(taskLine.mid(0, 3), (QStringList{QStringLiteral("Сводка"), QStringLiteral("idle"),
                                               QStringLiteral("succeeded")}));
    const QStringList history = Admin({QStringLiteral("history")}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().section(u'\t', 1, 4),
              QStringLiteral("Сводка\tsucceeded\t0\tschedule"));

    // A changed file is read on SIGHUP.
    WriteConfiguration(
        TaskElement(QStringLiteral("Сводка"), Template(), Export(QStringLiteral("shift")), never) +
        TaskElement(QStringLiteral("Склад"), Template(), Export(QStringLiteral("store")), never));
    ::kill(static_cast<pid_t>(service->processId()), SIGHUP);
    ASSERT_TRUE(notify.WaitFor("RELOADING=1"));
    EXPECT_EQ(notify.WaitFor("READY=1"),
              QStringLiteral("READY=1\nSTATUS=Планирование идёт; задач: 2, в очереди: 0").toUtf8());
    EXPECT_TRUE(sandbox.WaitForLogLine(
        QStringLiteral(" - Файл конфигурации перечитывается по запросу: SIGHUP")));
    EXPECT_TRUE(sandbox.WaitForLogLine(QStringLiteral(" - Файл конфигурации перечитан, задач: 2")));
    // The reloaded tasks show their newest recorded run, as at a start.
    const QStringList statusAfterReload =
        Admin({QStringLiteral("status")}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(statusAfterReload.size(), 2);
    EXPECT_EQ(statusAfterReload.at(statusAfterReload.size() - 2).split(u'\t').mid(0, 3),
              (QStringList{QStringLiteral("Сводка"), QStringLiteral("idle"),
                           QStringLiteral("succeeded")}));
    EXPECT_EQ(statusAfterReload.last(), QStringLiteral("Склад\tidle\tnone\t\t"));

    // A damaged file keeps the running tasks, on SIGHUP and for the admin tool.
    sandbox.WriteProgramFile(QStringLiteral("taskvane.cr"), "not a configuration");
    ::kill(static_cast<pid_t>(service->processId()), SIGHUP);
    ASSERT_TRUE(notify.WaitFor("RELOADING=1"));
    EXPECT_TRUE(notify.WaitFor("READY=1"));
    const QString kept =
        QStringLiteral(" - Файл конфигурации не прочитан, задачи оставлены прежними: Файл "
                       "конфигурации поврежден или зашифрован другим ключом: %1")
            .arg(program.filePath(QStringLiteral("taskvane.cr")));
    EXPECT_TRUE(sandbox.WaitForLogLine(kept));
    const QString refusal = Admin({QStringLiteral("reload")}, 1);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("taskvane-admin: the configuration file was not "
                                                  "read, the 2 running tasks are kept: ")))
        << refusal.toStdString();
    EXPECT_TRUE(sandbox.WaitForLogLine(
        QStringLiteral(" - Файл конфигурации перечитывается по запросу: taskvane-admin reload")));
    EXPECT_TRUE(sandbox.WaitForLogLine(kept, 2));
    EXPECT_EQ(sandbox.CountLogLines(QStringLiteral(" - Файл конфигурации перечитан, задач: 2")), 1);
    EXPECT_TRUE(Admin({QStringLiteral("status")}).contains(QStringLiteral("\nСклад\tidle\t")));

    // SIGTERM is the orderly stop: the manager hears of it, the log ends with the stop record.
    ::kill(static_cast<pid_t>(service->processId()), SIGTERM);
    ASSERT_TRUE(service->waitForFinished(30000));
    EXPECT_EQ(service->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service->exitCode(), 0) << service->readAllStandardError().toStdString();
    EXPECT_TRUE(notify.WaitFor("STOPPING=1"));
    EXPECT_TRUE(TaskvaneSandbox::ReadLines(sandbox.LogFiles().last()).last().endsWith(StopRecord));
    EXPECT_EQ(Admin({QStringLiteral("status")}, 1),
              QStringLiteral("taskvane-admin: Taskvane (process %1, service) does not answer: %2: "
                             "No such file or directory\n")
                  .arg(pid, QDir(sandbox.ProgramFolder() + QStringLiteral("/../runtime"))
                                .absoluteFilePath(QStringLiteral("tkvn.sock"))));
}

TEST_F(ServiceMode, TheDesktopProgramAnswersTheStatusButReloadsOnlyFromItsWindow)
{
    EXPECT_EQ(Admin({QStringLiteral("status")}, 1),
              QStringLiteral("taskvane-admin: Taskvane does not run for this user\n"));
    sandbox.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess* desktop = sandbox.Start();
    ASSERT_TRUE(sandbox.WaitForLogLine(QStringLiteral(" - Запуск потока исполения задач")));
    const QString pid = QString::number(desktop->processId());

    // The control channel opens after the window; the start record comes before.
    QString status;
    for (int attempt = 0; attempt < 100 && !status.startsWith(QStringLiteral("process"));
         ++attempt) {
        QString errors;
        sandbox.RunAdmin({QStringLiteral("status")}, &status, &errors);
    }
    EXPECT_EQ(status, QStringLiteral("process: %1 (desktop)\nprogram folder: %2\nplanning: on\n"
                                     "queued: 0\n")
                          .arg(pid, sandbox.ProgramFolder()));
    EXPECT_EQ(Admin({QStringLiteral("reload")}, 1),
              QStringLiteral("taskvane-admin: the desktop program reads its configuration file "
                             "from its window\n"));
    const QString elsewhere = program.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(program.mkpath(elsewhere));
    EXPECT_EQ(Admin({QStringLiteral("--program-folder"), elsewhere, QStringLiteral("status")}, 1),
              QStringLiteral("taskvane-admin: Taskvane (process %1, desktop) runs for this user "
                             "with the program folder %2, not %3\n")
                  .arg(pid, sandbox.ProgramFolder(), elsewhere));
    EXPECT_TRUE(EndWith(*desktop, SIGINT));
}

} // namespace

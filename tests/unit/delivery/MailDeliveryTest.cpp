// What a finished run mails, and the worker thread that sends it beside a
// real Planner and a real SMTP server.

#include "MailDelivery.h"

#include "DeliveryJob.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "ManualClock.h"
#include "Planner.h"
#include "ShiftTable.h"
#include "SmtpTestServer.h"
#include "TaskGlobals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds run 11 of task Daily, started 2 s and ended 10 s after it was queued; only the outcome
// and the written files change between cases.
RunRecord FinishedRun(RunOutcome outcome, QStringList files = {})
{
    RunRecord run;
    run.id = 11;
    run.task = QStringLiteral("Daily");
    run.queued = FromLocalDateTime(EncodeDateTime({2026, 12, 14, 6, 0, 0, 0}));
    run.started = run.queued + 2s;
    run.ended = run.queued + 10s;
    run.outcome = std::move(outcome);
    run.files = std::move(files);
    return run;
}

// The subject's {date-1d:dd.MM.yyyy} gives the day before the queue day, and {param:line} finds
// the parameter added as "Line", so the lookup ignores case. In the body, the doubled braces of
// {{outcome}} come out as the literal text {outcome}.
TEST(DeliveryJob, FillsTheTextsAndAttachesOnlyWhatASuccessWrote)
{
    const TaskGlobals globals;
    TLaunchTask task;
    task.SetName(QStringLiteral("Daily"));
    task.AddParam(QStringLiteral("Line"), QStringLiteral("L2"));
    // The fields are the recipients, the subject template, the body template and when to mail;
    // MailWhen::Both mails after a success and after a failure.
    task.mail = {QStringLiteral("a@plant.example"),
                 QStringLiteral("{task} {date-1d:dd.MM.yyyy} {param:line}: {outcome}"),
                 QStringLiteral("{{outcome}} is {outcome}"), MailWhen::Both};
    const QStringList files{QStringLiteral("/out/2026-12-13.pdf")};

    const std::optional<DeliveryJob> done =
        MakeDeliveryJob(task, FinishedRun(RunOutcome::Success(), files), ShiftTable::Default());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->run, 11);
    EXPECT_EQ(done->subject, QStringLiteral("Daily 13.12.2026 L2: выполнен успешно"));
    EXPECT_EQ(done->body, QStringLiteral("{outcome} is выполнен успешно"));
    EXPECT_EQ(done->files, files);

    // A run that ended with code 3: its status text closes the subject and its reason closes the
    // body.
    const RunOutcome failure = RunOutcome::Ended(3, "no table plant_rows\n");
    const std::optional<DeliveryJob> failed =
        MakeDeliveryJob(task, FinishedRun(failure, files), ShiftTable::Default());
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->subject.endsWith(failure.StatusText())) << failed->subject.toStdString();
    EXPECT_TRUE(failed->body.endsWith(failure.Reason())) << failed->body.toStdString();
    // The failed run still lists the file, but a failure attaches nothing.
    EXPECT_TRUE(failed->files.isEmpty()) << "no file of an earlier run";

    task.mail.when = MailWhen::Failure;
    // With MailWhen::Failure, a success makes no job at all.
    EXPECT_FALSE(MakeDeliveryJob(task, FinishedRun(RunOutcome::Success()), ShiftTable::Default()));
    // An unknown placeholder does not drop the mail. The subject starts with the template as
    // written, followed by an opening parenthesis.
    task.mail.subject = QStringLiteral("{nothing}");
    const std::optional<DeliveryJob> unreadable =
        MakeDeliveryJob(task, FinishedRun(failure), ShiftTable::Default());
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->subject.startsWith(QStringLiteral("{nothing} (")))
        << unreadable->subject.toStdString();
    task.mail.recipients.clear();
    // No recipients means no job, even for a failure that would otherwise be mailed.
    EXPECT_FALSE(MakeDeliveryJob(task, FinishedRun(failure), ShiftTable::Default()));
}

class MailDeliveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These are static because QCoreApplication keeps referring to argc and argv for as long
        // as it exists. The application is made only once for the whole suite and is never
        // deleted.
        static int argc = 1;
        static char name[] = "unit_delivery";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // Polls the condition, processing events every 5 ms so that signals queued from the worker
    // thread reach the test. It gives up and returns false after 15 s.
    template <typename Condition> static bool Eventually(Condition condition)
    {
        const QDeadlineTimer deadline(15000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    }

    QTemporaryDir folder;
    TaskGlobals globals;
    // Each test gets a fresh temporary folder, and the settings file lives inside it, so nothing
    // carries over between tests.
    FileSettingsStore settings{folder.filePath(QStringLiteral("registry"))};
    ManualClock clock{FromLocalDateTime(EncodeDateTime({2026, 12, 14, 6, 0, 30, 0}))};
};

TEST_F(MailDeliveryTest, ARunsMailGoesOutOnTheWorkerAndTheTaskTellsHowItEnded)
{
    const SmtpTestServer server({QStringLiteral("--refuse"), QStringLiteral("gone@plant.example")});
    MailAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.Port();
    account.security = MailSecurity::None;
    account.from = QStringLiteral("taskvane@plant.example");
    // MailDelivery reads the account from these settings, so it has to be written before the
    // delivery object is made.
    WriteMailAccount(settings, account);
    const QString pdf = folder.filePath(QStringLiteral("2026-12-13.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A minimal PDF on disk gives the successful run a real file to attach.
    file.write("%PDF-1.4\n%%EOF\n");
    file.close();

    Planner planner(*TasksList, {folder.path(), &settings, folder.path(), {}, &clock});
    auto added = std::make_unique<TLaunchTask>(clock);
    added->SetName(QStringLiteral("Daily"));
    added->mail.recipients = QStringLiteral("a@plant.example");
    // A reference is kept because ownership of the task moves into the planner on the next line.
    TLaunchTask& task = *added;
    planner.AddTask(std::move(added));
    std::vector<DeliveryOutcome> outcomes;
    int statusTold = 0;
    // Counts how often the planner reports a task status change; one successful delivery should
    // cause exactly one.
    QObject::connect(&planner, &Planner::taskStatusChanged, [&statusTold] { ++statusTold; });
    {
        // The inner scope ends the delivery object before the server's messages are read.
        MailDelivery delivery(planner, folder.path(), settings, clock);
        QObject::connect(
            &delivery, &MailDelivery::deliveryFinished,
            [&outcomes](const DeliveryOutcome& outcome) { outcomes.push_back(outcome); });
        // The test emits runFinished itself, as if the planner had finished the run. MailDelivery
        // sends on its worker thread, so the result arrives only through deliveryFinished.
        emit planner.runFinished(&task, FinishedRun(RunOutcome::Success(), {pdf}));
        ASSERT_TRUE(Eventually([&] { return outcomes.size() == 1; }));
        EXPECT_TRUE(outcomes[0].sent) << outcomes[0].reply.toStdString();
        EXPECT_EQ(task.RunStatus().lastDelivery, QStringLiteral("sent"));
        EXPECT_EQ(statusTold, 1);

        // Changing the recipients on the task affects the next run's mail. With the other mail
        // settings left at their defaults, a failure is mailed too.
        task.mail.recipients = QStringLiteral("gone@plant.example");
        emit planner.runFinished(&task, FinishedRun(RunOutcome::Ended(2)));
        ASSERT_TRUE(Eventually([&] { return outcomes.size() == 2; }));
        // A refused recipient gives sent == false. The task's status records "failed: " followed
        // by the server's reply, which includes 550.
        EXPECT_FALSE(outcomes[1].sent);
        EXPECT_TRUE(task.RunStatus().lastDelivery.startsWith(QStringLiteral("failed: ")))
            << task.RunStatus().lastDelivery.toStdString();
        EXPECT_TRUE(task.RunStatus().lastDelivery.contains(QStringLiteral("550")));
    }
    // Only the first mail reached the server. The default subject wraps the task name and ends
    // with the outcome text, and the PDF went out as one attachment.
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][u"subject"].toString(),
              QStringLiteral("Отчет «Daily»: выполнен успешно"));
    EXPECT_EQ(messages[0][u"attachments"].toArray().size(), 1);
}

} // namespace

// The delivery of runs' mail against a real SMTP server, with the time of
// the retries set by hand.

#include "MailDeliverer.h"

#include "DeliveryHistory.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

class Delivery : public ::testing::Test {
protected:
    Delivery()
    {
        account.host = QStringLiteral("127.0.0.1");
        account.security = MailSecurity::None;
        account.from = QStringLiteral("taskvane@plant.example");
        account.timeout = 5s;
        pdf.write(folder.filePath(QStringLiteral("Смена 1.pdf")));
    }

    std::unique_ptr<MailDeliverer> Deliverer()
    {
        return std::make_unique<MailDeliverer>(
            QueueFile(), folder.filePath(QStringLiteral("history.sqlite")),
            [this] { return account; }, clock,
            [this](const DeliveryOutcome& outcome) { finished.push_back(outcome); });
    }
    QString QueueFile() const { return folder.filePath(MailQueueFileName()); }
    DeliveryJob Job(qint64 run, const QString& recipients = QStringLiteral("a@plant.example"))
    {
        return {run,
                QStringLiteral("Daily"),
                recipients,
                QStringLiteral("Daily: done"),
                QStringLiteral("Report done."),
                {}};
    }
    std::optional<DeliveryRecord> Row(qint64 run)
    {
        DeliveryHistory history(folder.filePath(QStringLiteral("history.sqlite")));
        EXPECT_TRUE(history.OpenExisting()) << history.LastError().toStdString();
        const auto rows = history.ForRuns({run});
        if (rows.empty())
            return std::nullopt;
        return rows.begin()->second;
    }
    // A port where nothing listens any more.
    static int ClosedPort()
    {
        const SmtpTestServer gone;
        return gone.Port();
    }

    struct PdfFile {
        QByteArray content = QByteArray("%PDF-1.4\n") + QByteArray(70000, '\x9c') + "\n%%EOF\n";
        void write(const QString& path)
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    };

    QTemporaryDir folder;
    PdfFile pdf;
    ManualClock clock{SystemTimePoint(std::chrono::hours(24 * 365 * 57))};
    MailAccount account;
    std::vector<DeliveryOutcome> finished;
};

TEST_F(Delivery, APdfArrivesWithItsRecipientsSubjectAndBody)
{
    const SmtpTestServer server;
    account.port = server.Port();
    const auto deliverer = Deliverer();
    DeliveryJob job = Job(7, QStringLiteral("a@plant.example; b@plant.example"));
    job.subject = QStringLiteral("Сменный отчёт за 13.12.2026 — участок «Прокат», длинная тема "
                                 "письма, которая не уместится в одно слово");
    job.body = QStringLiteral("Отчёт готов.\nВторая строка.");
    job.files = {folder.filePath(QStringLiteral("Смена 1.pdf"))};
    deliverer->Add(job);
    deliverer->SendDue();

    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].sent) << finished[0].reply.toStdString();
    EXPECT_EQ(finished[0].attempts, 1);
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const QJsonObject& message = messages[0];
    EXPECT_EQ(message[u"from"].toString(), QStringLiteral("taskvane@plant.example"));
    EXPECT_EQ(message[u"to"].toArray(),
              QJsonArray({QStringLiteral("a@plant.example"), QStringLiteral("b@plant.example")}));
    EXPECT_EQ(message[u"subject"].toString(), job.subject);
    EXPECT_EQ(message[u"body"].toString().trimmed(), job.body);
    const QJsonArray attachments = message[u"attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0][u"name"].toString(), QStringLiteral("Смена 1.pdf"));
    EXPECT_EQ(attachments[0][u"type"].toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(QByteArray::fromHex(attachments[0][u"content"].toString().toLatin1()), pdf.content);

    const std::optional<DeliveryRecord> row = Row(7);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, DeliveryState::Sent);
    EXPECT_EQ(row->recipients, QStringLiteral("a@plant.example, b@plant.example"));
    EXPECT_FALSE(QFile::exists(QueueFile())) << "nothing waits";
}

TEST_F(Delivery, StartTlsChecksTheServersCertificateAndLogsIn)
{
    const TestCertificates certificates;
    const SmtpTestServer server({QStringLiteral("--starttls"), certificates.ServerCertificate(),
                                 certificates.ServerKey(), QStringLiteral("--login"),
                                 QStringLiteral("reports"), QStringLiteral("Пароль 1")});
    const struct {
        const char* what;
        QString caFile;
        QString password;
        bool sent;
        const char* reply; // a part of it
    } rows[] = {
        {"trusted CA, right password", certificates.CaFile(), QStringLiteral("Пароль 1"), true, ""},
        {"wrong password", certificates.CaFile(), QStringLiteral("пароль 1"), false, "535"},
        {"the system's CAs do not know the test CA", QString(), QStringLiteral("Пароль 1"), false,
         "certificate"},
    };
    account.port = server.Port();
    account.security = MailSecurity::StartTls;
    account.user = QStringLiteral("reports");
    account.retries = 0;
    int run = 0;
    for (const auto& row : rows) {
        finished.clear();
        account.caFile = row.caFile;
        account.password = row.password;
        const auto deliverer = Deliverer();
        deliverer->Add(Job(++run));
        deliverer->SendDue();
        ASSERT_EQ(finished.size(), 1u) << row.what;
        EXPECT_EQ(finished[0].sent, row.sent)
            << row.what << ": " << finished[0].reply.toStdString();
        EXPECT_TRUE(finished[0].reply.contains(QLatin1String(row.reply), Qt::CaseInsensitive))
            << row.what << ": " << finished[0].reply.toStdString();
        EXPECT_FALSE(finished[0].reply.contains(QStringLiteral("ароль 1"))) << "password shown";
    }
    EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(Delivery, ARefusedRecipientFailsAtOnceWithTheServersReply)
{
    const SmtpTestServer server({QStringLiteral("--refuse"), QStringLiteral("gone@plant.example")});
    account.port = server.Port();
    const auto deliverer = Deliverer();
    deliverer->Add(Job(3, QStringLiteral("a@plant.example, gone@plant.example")));
    deliverer->SendDue();

    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].sent);
    EXPECT_EQ(finished[0].attempts, 1) << "the same refusal would come again";
    EXPECT_TRUE(finished[0].reply.contains(QStringLiteral("550")))
        << finished[0].reply.toStdString();
    EXPECT_TRUE(server.Messages().empty());
    const std::optional<DeliveryRecord> row = Row(3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, DeliveryState::Failed);
    EXPECT_EQ(row->reply, finished[0].reply);
}

TEST_F(Delivery, AServerThatNeverAnswersIsGivenUpAfterTheTimeout)
{
    const SmtpTestServer server({QStringLiteral("--hang")});
    account.port = server.Port();
    account.timeout = 1s;
    const auto deliverer = Deliverer();
    deliverer->Add(Job(4));
    deliverer->SendDue();

    EXPECT_TRUE(finished.empty()) << "a silent server may answer later";
    ASSERT_EQ(deliverer->Waiting().size(), 1u);
    EXPECT_EQ(deliverer->Waiting()[0].attempts, 1);
    const std::optional<DeliveryRecord> row = Row(4);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, DeliveryState::Pending);
    EXPECT_TRUE(row->reply.contains(QStringLiteral("timed out"), Qt::CaseInsensitive))
        << row->reply.toStdString();
}

TEST_F(Delivery, RetriesAfterGrowingPausesAndSendsOnceTheServerIsUp)
{
    account.port = ClosedPort();
    account.retryPause = 60s;
    const auto deliverer = Deliverer();
    deliverer->Add(Job(5));
    const SystemTimePoint start = clock.Now();
    deliverer->SendDue();
    ASSERT_EQ(deliverer->Waiting().size(), 1u);
    EXPECT_EQ(deliverer->NextDue(), start + 60s);

    clock.Advance(59s);
    deliverer->SendDue();
    EXPECT_EQ(deliverer->Waiting()[0].attempts, 1) << "not due yet";
    clock.Advance(1s);
    deliverer->SendDue();
    EXPECT_EQ(deliverer->Waiting()[0].attempts, 2);
    EXPECT_EQ(deliverer->NextDue(), start + 60s + 120s);

    const SmtpTestServer server({QStringLiteral("--port"), QString::number(account.port)});
    clock.Advance(120s);
    deliverer->SendDue();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].sent) << finished[0].reply.toStdString();
    EXPECT_EQ(finished[0].attempts, 3);
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(Row(5)->state, DeliveryState::Sent);
}

TEST_F(Delivery, GivesUpAfterTheLastRetryAndRecordsWhy)
{
    LogCapture log;
    account.port = ClosedPort();
    account.retries = 2;
    account.retryPause = 10s;
    const auto deliverer = Deliverer();
    deliverer->Add(Job(6));
    for (const auto pause : {0s, 10s, 20s}) {
        EXPECT_TRUE(finished.empty());
        clock.Advance(pause);
        deliverer->SendDue();
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].sent);
    EXPECT_EQ(finished[0].attempts, 3);
    EXPECT_FALSE(finished[0].reply.isEmpty());
    EXPECT_TRUE(deliverer->Waiting().empty());
    EXPECT_EQ(Row(6)->state, DeliveryState::Failed);
    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.filter(QStringLiteral("Попытка отправки письма не удалась: Daily")).size(), 2)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Письмо не доставлено: Daily")).size(), 1);
}

TEST_F(Delivery, AMessageWaitingWhenTheProgramEndsIsSentAfterTheNextStart)
{
    account.port = ClosedPort();
    auto deliverer = Deliverer();
    DeliveryJob job = Job(8);
    job.files = {folder.filePath(QStringLiteral("Смена 1.pdf"))};
    deliverer->Add(job);
    deliverer->SendDue();
    deliverer.reset();
    ASSERT_TRUE(QFile::exists(QueueFile()));
    EXPECT_EQ(QFile::permissions(QueueFile()) &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions())
        << "messages carry reports: owner only";
    // The report is gone by the next start: the message carries it.
    QFile::remove(folder.filePath(QStringLiteral("Смена 1.pdf")));

    const SmtpTestServer server({QStringLiteral("--port"), QString::number(account.port)});
    deliverer = Deliverer();
    deliverer->Resume();
    EXPECT_EQ(deliverer->NextDue(), clock.Now()) << "due at the start, not after its pause";
    deliverer->SendDue();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].sent) << finished[0].reply.toStdString();
    EXPECT_EQ(finished[0].run, 8);
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][u"attachments"].toArray().size(), 1);
    EXPECT_FALSE(QFile::exists(QueueFile()));
}

TEST_F(Delivery, AJobThatCannotBeComposedFailsAtOnceWithoutTheServer)
{
    const SmtpTestServer server;
    account.port = server.Port();
    const struct {
        const char* what;
        QString recipients;
        QStringList files;
        bool configured;
        QString reply; // a part of it
    } rows[] = {
        {"a header in the recipients",
         QStringLiteral("a@plant.example\r\nBcc: x@else.example"),
         {},
         true,
         QStringLiteral("no mail address")},
        {"no recipient", QStringLiteral(" , "), {}, true, QStringLiteral("no recipient")},
        {"a report that is not there",
         QStringLiteral("a@plant.example"),
         {folder.filePath(QStringLiteral("missing.pdf"))},
         true,
         QStringLiteral("missing.pdf")},
        {"no mail server",
         QStringLiteral("a@plant.example"),
         {},
         false,
         QStringLiteral("почтовый сервер не задан")},
    };
    const MailAccount configured = account;
    for (const auto& row : rows) {
        finished.clear();
        account = row.configured ? configured : MailAccount{};
        const auto deliverer = Deliverer();
        DeliveryJob job = Job(9, row.recipients);
        job.files = row.files;
        deliverer->Add(job);
        ASSERT_EQ(finished.size(), 1u) << row.what;
        EXPECT_FALSE(finished[0].sent) << row.what;
        EXPECT_EQ(finished[0].attempts, 0) << row.what;
        EXPECT_TRUE(finished[0].reply.contains(row.reply))
            << row.what << ": " << finished[0].reply.toStdString();
        EXPECT_TRUE(deliverer->Waiting().empty()) << row.what;
    }
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(Delivery, AQueuePastItsBoundSaysSoOnce)
{
    LogCapture log;
    account.port = ClosedPort();
    const auto deliverer = Deliverer();
    for (qint64 run = 1; run <= static_cast<qint64>(MailDeliverer::QueueWarning) + 5; ++run)
        deliverer->Add(Job(run));
    EXPECT_EQ(log.Lines().filter(QStringLiteral("Очередь писем растет")).size(), 1);
}

} // namespace

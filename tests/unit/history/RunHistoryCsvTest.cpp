/*
 * Tests that RunsCsv turns run records, with their deliveries looked up by run id, into CSV text.
 * The text has a fixed header, CRLF row ends, quoted fields where needed and local times that
 * carry their UTC offset. A TimeZone guard switches the process time zone for the length of a test
 * and puts it back afterwards, so the expected offsets do not depend on the machine running the
 * test.
 */
#include "RunHistoryCsv.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// 1 June 2026 09:00:00 UTC.
const SystemTimePoint Morning{std::chrono::seconds(1780304400)};

// Sets TZ for its own lifetime and calls tzset so the C library rereads it. The destructor writes
// back the value saved at construction.
class TimeZone {
public:
    explicit TimeZone(const char* zone) : saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        qputenv("TZ", saved_);
        tzset();
    }

private:
    QByteArray saved_;
};

TEST(RunHistoryCsv, QuotesWhatNeedsQuotingAndWritesLocalTimesWithTheirOffset)
{
    // At UTC+3 the morning instant is written as 12:00:00+03:00. The start and end, 1 s and 65 s
    // later, are written as 12:00:01 and 12:01:05.
    const TimeZone moscow("Europe/Moscow");
    RunRecord failed;
    failed.task = QStringLiteral("Смена, \"итог\"");
    failed.requester = RunRequester::OpcClient;
    failed.client = QStringLiteral("plain");
    failed.queued = Morning;
    failed.started = Morning + 1s;
    failed.ended = Morning + 65s;
    failed.outcome = RunOutcome::Ended(2, "line one\nline two\n");
    failed.command = QStringLiteral("\"/r/a b.fr3\" -csilent");
    failed.user = QStringLiteral("operator");
    failed.files = {QStringLiteral("/r/a.pdf"), QStringLiteral("/r/a, b.xlsx")};

    RunRecord notStarted;
    notStarted.task = QStringLiteral("multi\nline");
    notStarted.requester = RunRequester::Window;
    notStarted.queued = Morning;
    notStarted.outcome = RunOutcome::NotStarted(QStringLiteral("No such file or directory"));

    // Ids are set by hand to match the delivery map's keys. The CSV itself has no id column.
    failed.id = 7;
    notStarted.id = 8;
    // Only run 7 has a delivery here. Run 8 therefore gets an empty delivery field, and the entry
    // for 9 matches no run.
    const std::map<qint64, DeliveryRecord> deliveries{
        {7,
         {.run = 7,
          .state = DeliveryState::Failed,
          .attempts = 4,
          .reply = QStringLiteral("RCPT failed: 550, \"no\"")}},
        {9, {.run = 9, .state = DeliveryState::Sent}},
    };

    // Fields with commas, quotes or line breaks are quoted, with inner quotes doubled. Files are
    // joined by a newline. The failed run gives last result 2, exit code 2 and a reason made from
    // its stderr lines joined by "; ". The not-started run gives last result -2 and leaves the
    // time, exit, command, file and user fields empty.
    EXPECT_EQ(RunsCsv({failed, notStarted}, deliveries),
              QStringLiteral(
                  "task,requested_by,client,queued,started,ended,outcome,last_result,exit_code,"
                  "error,command,files,user,delivery\r\n"
                  "\"Смена, \"\"итог\"\"\",opc,plain,2026-06-01T12:00:00+03:00,"
                  "2026-06-01T12:00:01+03:00,2026-06-01T12:01:05+03:00,failed,2,2,"
                  "шаблон отсутствует или повреждён: line one; line two,"
                  "\"\"\"/r/a b.fr3\"\" -csilent\",\"/r/a.pdf\n/r/a, b.xlsx\",operator,"
                  "\"failed (RCPT failed: 550, \"\"no\"\")\"\r\n"
                  "\"multi\nline\",window,,2026-06-01T12:00:00+03:00,,,not-started,-2,,"
                  "No such file or directory,,,,\r\n"));
}

// The header row and its CRLF are produced even when there are no runs and no deliveries.
TEST(RunHistoryCsv, NoRunsGiveTheHeaderOnly)
{
    EXPECT_EQ(RunsCsv({}, {}),
              QStringLiteral("task,requested_by,client,queued,started,ended,outcome,"
                             "last_result,exit_code,error,command,files,user,delivery\r\n"));
}

} // namespace

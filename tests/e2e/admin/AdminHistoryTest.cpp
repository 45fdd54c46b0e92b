/*
 * Checks the history command of the admin program against run records written straight into the
 * sandbox's program folder with RunHistory and DeliveryHistory. Seed stores three runs of two
 * tasks at fixed moments through a ManualClock. The expected lines spell out the plain output
 * field by field, with times in the tool's local zone. The tests then vary the filters, the CSV
 * form, control characters inside values, and a missing or damaged history file. Each writer goes
 * out of scope before the tool is run.
 */
#include "AdminSandbox.h"
#include "DeliveryHistory.h"
#include "ManualClock.h"
#include "QtPrinters.h"
#include "RunHistory.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// 1 June 2026 09:00:00 UTC: 12:00:00 in Moscow, where the tool runs.
const SystemTimePoint Morning{std::chrono::seconds(1780304400)};

class AdminHistoryTest : public testing::Test {
protected:
    QString HistoryPath() const
    {
        // The same file name the tool reads, taken from RunHistory itself.
        return QDir(sandbox.ProgramFolder()).filePath(RunHistory::FileName());
    }

    void Seed()
    {
        // The clock is fixed at Morning; each run also sets its own queued moment, 0, 30 and 60
        // minutes after it.
        const ManualClock clock(Morning);
        RunHistory history(HistoryPath(), clock, 0);
        ASSERT_TRUE(history.Open()) << history.LastError().toStdString();
        // Requester and outcome keep their defaults, which print as schedule and succeeded with
        // exit code 0.
        RunRecord done{.task = QStringLiteral("Смена"),
                       .queued = Morning,
                       .files = {QStringLiteral("/srv/reports/2026-06-01.pdf")}};
        // The process output keeps its trailing newline here. The printed reason drops it and puts
        // a fixed text from the tool in front.
        RunRecord failed{.task = QStringLiteral("Склад"),
                         .requester = RunRequester::OpcClient,
                         .client = QStringLiteral("SCADA"),
                         .queued = Morning + 30min,
                         .outcome = RunOutcome::Ended(2, "docvane: no template, \"a.fr3\"\n"),
                         .command = QStringLiteral("\"a.fr3\" -csilent")};
        RunRecord overran{.task = QStringLiteral("Смена"),
                          .requester = RunRequester::Window,
                          .queued = Morning + 1h,
                          .outcome = RunOutcome::Terminated()};
        // Recorded in this order, so the runs get ids 1, 2 and 3, which the delivery test refers
        // to.
        for (RunRecord* run : {&done, &failed, &overran})
            ASSERT_TRUE(history.Record(*run)) << history.LastError().toStdString();
    }

    AdminSandbox sandbox;
};

// Fields are queued time, task, outcome, exit code, requester, files, delivery and reason. A dash
// marks a run with no mail record; an empty field marks a run with no files or no reason.
const QString DoneLine = QStringLiteral(
    "01.06.2026 12:00:00\tСмена\tsucceeded\t0\tschedule\t/srv/reports/2026-06-01.pdf\t-\t");
const QString FailedLine =
    QStringLiteral("01.06.2026 12:30:00\tСклад\tfailed\t2\topc:SCADA\t\t-\t"
                   "шаблон отсутствует или повреждён: docvane: no template, \"a.fr3\"");
// A terminated run prints exit code -1, and its reason is the tool's own text.
const QString OverranLine = QStringLiteral(
    "01.06.2026 13:00:00\tСмена\tterminated\t-1\twindow\t\t-\tпревышено время ожидания");

struct HistoryCase {
    const char* name;
    QStringList arguments;
    QStringList lines;
};

TEST_F(AdminHistoryTest, PrintsTheRunsNewestFirstAsAsked)
{
    Seed();
    // Runs print newest first. --since is inclusive, so 12:30:00 keeps the run queued at that very
    // second. A date alone means its midnight, which is after every seeded run. A task with no
    // runs gives no lines and still exit 0.
    const HistoryCase cases[] = {
        {"every task", {"history"}, {OverranLine, FailedLine, DoneLine}},
        {"one task", {"history", "Смена"}, {OverranLine, DoneLine}},
        {"a task without runs", {"history", "Печь"}, {}},
        {"since a moment",
         {"history", "--since", "01.06.2026 12:30:00"},
         {OverranLine, FailedLine}},
        {"since a day", {"history", "--since=02.06.2026"}, {}},
        {"one outcome", {"history", "--outcome", "failed"}, {FailedLine}},
        {"task and outcome", {"history", "Смена", "--outcome", "succeeded"}, {DoneLine}},
    };
    for (const HistoryCase& test : cases) {
        // Names the failing case in each assertion message.
        SCOPED_TRACE(test.name);
        const AdminRun run = sandbox.Run(test.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
        EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), test.lines);
    }
}

TEST_F(AdminHistoryTest, ShowsHowEachRunsMailWentAndPicksTheFailedOnes)
{
    Seed();
    {
        // Opens the file RunHistory wrote and adds mail records keyed by run id; the block closes
        // it before the tool reads.
        DeliveryHistory deliveries(HistoryPath());
        ASSERT_TRUE(deliveries.Open()) << deliveries.LastError().toStdString();
        // Runs 1 and 2 of the seed: "Смена" done, "Склад" failed.
        ASSERT_TRUE(deliveries.Record({1,
                                       QStringLiteral("Смена"),
                                       QStringLiteral("a@plant.example"),
                                       DeliveryState::Sent,
                                       1,
                                       {},
                                       Morning}));
        // The error carries CR LF, which must come out escaped rather than as a line break.
        ASSERT_TRUE(deliveries.Record({2, QStringLiteral("Склад"),
                                       QStringLiteral("b@plant.example"), DeliveryState::Failed, 4,
                                       QStringLiteral("RCPT failed: 550\r\nforged"), Morning}));
    }
    // A delivery record replaces the dash with its state. A failed one adds the error in
    // parentheses, with CR and LF written as \r and \n.
    const QString sent = QStringLiteral("01.06.2026 12:00:00\tСмена\tsucceeded\t0\tschedule\t"
                                        "/srv/reports/2026-06-01.pdf\tsent\t");
    const QString failed =
        QStringLiteral("01.06.2026 12:30:00\tСклад\tfailed\t2\topc:SCADA\t\tfailed (RCPT failed: "
                       "550\\r\\nforged)\t"
                       "шаблон отсутствует или повреждён: docvane: no template, \"a.fr3\"");
    // delivery-failed picks runs by their mail, not by their own outcome. The Смена run had its
    // mail sent, so adding that task as a filter leaves nothing.
    const HistoryCase cases[] = {
        {"every task", {"history"}, {OverranLine, failed, sent}},
        {"mail failed", {"history", "--outcome", "delivery-failed"}, {failed}},
        {"mail failed of a task", {"history", "Смена", "--outcome=delivery-failed"}, {}},
    };
    for (const HistoryCase& test : cases) {
        SCOPED_TRACE(test.name);
        const AdminRun run = sandbox.Run(test.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
        EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), test.lines);
    }

    // The CSV's last column, escaped like the rest of the terminal's output.
    const AdminRun csv = sandbox.Run({"history", "--csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.errorLines.join(u'\n');
    QStringList lastFields;
    // Records end in CR LF. The header's last column is named delivery, and the overran run has no
    // mail record, so its field is empty.
    for (const QString& record : csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lastFields << record.section(u',', -1);
    EXPECT_EQ(lastFields,
              QStringList({"delivery", "", "failed (RCPT failed: 550\\r\\nforged)", "sent"}));
}

TEST_F(AdminHistoryTest, WritesCsv)
{
    Seed();
    const AdminRun run = sandbox.Run({"history", "Склад", "--csv"});
    EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
    // CSV times are ISO 8601 with the zone offset, and the client has its own column instead of
    // the opc: prefix. Started and ended stay empty. A field holding commas or quotes is quoted,
    // with each quote doubled.
    EXPECT_EQ(run.out,
              QStringLiteral("task,requested_by,client,queued,started,ended,outcome,last_result,"
                             "exit_code,error,command,files,user,delivery\r\n"
                             "Склад,opc,SCADA,2026-06-01T12:30:00+03:00,,,failed,2,2,"
                             "\"шаблон отсутствует или повреждён: docvane: no template, "
                             "\"\"a.fr3\"\"\",\"\"\"a.fr3\"\" -csilent\",,,\r\n"));
}

// What a client can put in a session name, a task name or a reason: a forged
// line, a clear-screen sequence, a tab, a NUL.
TEST_F(AdminHistoryTest, ControlCharactersArePrintedEscapedInBothForms)
{
    // Newline, tab, ESC and NUL sit inside one value; ESC [2J is the terminal clear-screen
    // sequence. The reason below carries an OSC title sequence ending in BEL.
    const QString hostile = QStringLiteral("evil\n01.06.2026 12:00:00\tforged") + QChar(0x1B) +
                            QStringLiteral("[2J") + QChar(u'\0') + QStringLiteral("end");
    // Control characters become backslash escapes: newline and tab by name, the others as \x and
    // two hex digits.
    const QString escaped = QStringLiteral("evil\\n01.06.2026 12:00:00\\tforged\\x1B[2J\\x00end");
    {
        const ManualClock clock(Morning);
        RunHistory history(HistoryPath(), clock, 0);
        ASSERT_TRUE(history.Open()) << history.LastError().toStdString();
        RunRecord run{.task = QStringLiteral("Печь\r"),
                      .requester = RunRequester::OpcClient,
                      .client = hostile,
                      .queued = Morning,
                      .outcome = RunOutcome::NotStarted(QStringLiteral("no\x1B]0;title\x07")),
                      .command = hostile};
        ASSERT_TRUE(history.Record(run)) << history.LastError().toStdString();
    }
    // Fails on any character below 0x20, and on DEL, unless it is in allowed. Only each format's
    // own separators may stay raw.
    const auto expectNoControls = [](const QString& out, QStringView allowed) {
        for (const QChar c : out) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                EXPECT_TRUE(allowed.contains(c)) << "raw control " << int(c.unicode());
            }
        }
    };

    const AdminRun plain = sandbox.Run({"history"});
    EXPECT_EQ(plain.exitCode, 0) << plain.errorLines.join(u'\n');
    expectNoControls(plain.out, u"\t\n");
    // not-started prints exit code -2, and the carriage return in the task name shows as \r.
    EXPECT_EQ(plain.out, QStringLiteral("01.06.2026 12:00:00\tПечь\\r\tnot-started\t-2\topc:") +
                             escaped + QStringLiteral("\t\t-\tno\\x1B]0;title\\x07\n"));

    const AdminRun csv = sandbox.Run({"history", "--csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.errorLines.join(u'\n');
    expectNoControls(csv.out, u"\r\n");
    // An unescaped newline would split the record, so the count of two proves it stayed one CSV
    // line.
    const QStringList records = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 2) << "the header and one record of one line";
    // The escaped text holds no comma or quote, so these fields stay unquoted.
    EXPECT_EQ(records[1], QStringLiteral("Печь\\r,opc,") + escaped +
                              QStringLiteral(",2026-06-01T12:00:00+03:00,,,not-started,-2,,"
                                             "no\\x1B]0;title\\x07,") +
                              escaped + QStringLiteral(",,,"));
}

TEST_F(AdminHistoryTest, WithoutAHistoryWarnsAndPrintsNoRuns)
{
    // A missing history is only a warning on standard error: exit 0 and no runs.
    const AdminRun plain = sandbox.Run({"history"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(plain.out.isEmpty());
    EXPECT_EQ(plain.errorLines,
              QStringList{QStringLiteral("taskvane-admin: warning: no run history yet: ") +
                          HistoryPath()});
    const AdminRun csv = sandbox.Run({"history", "--csv"});
    EXPECT_EQ(csv.exitCode, 0);
    // The CSV form still prints its header line, and only that line.
    EXPECT_EQ(csv.out.count(u'\n'), 1) << "the header only";
    EXPECT_FALSE(QFile::exists(HistoryPath())) << "reading created a history";
}

TEST_F(AdminHistoryTest, ADamagedHistoryFailsAndIsLeftForTaskvane)
{
    // A file of 8192 identical bytes sits where the history should be.
    const QByteArray garbage(8192, '\x5a');
    QFile file(HistoryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    const AdminRun run = sandbox.Run({"history"});
    // Exit 1 with one error line that names the file.
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errorLines.size(), 1);
    EXPECT_TRUE(run.errorLines[0].startsWith(
        QStringLiteral("taskvane-admin: cannot read the run history ") + HistoryPath()));
    // The file must be left byte for byte as it was, and no other file may appear beside it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
    EXPECT_EQ(QDir(sandbox.ProgramFolder()).entryList(QDir::Files),
              QStringList{RunHistory::FileName()});
}

TEST_F(AdminHistoryTest, RefusesAWrongCommandLine)
{
    // Each of these is a usage error with exit 2 and nothing on standard output: two task names, a
    // date not in dd.MM.yyyy form, --since without a value, an unknown outcome, and an unknown
    // option.
    const QStringList wrong[] = {
        {"history", "Смена", "Склад"}, {"history", "--since", "2026-06-01"},
        {"history", "--since"},        {"history", "--outcome", "ok"},
        {"history", "--json"},
    };
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace

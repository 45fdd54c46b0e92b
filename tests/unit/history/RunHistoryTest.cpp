/*
 * Exercises RunHistory, an SQLite-backed record of report runs, using a file in a temporary
 * directory and a FakeClock fixed at local noon. Tests write runs with Record and read them back
 * through Runs with a RunQuery. They check retention pruning at Open and through PruneIfDue,
 * recovery from a damaged file, and refusal to follow a symbolic link. They also check the
 * in-memory queue of runs that could not be written, which RetryPending writes once RetryInterval
 * has passed. LogCapture collects the log lines each case must produce. Some cases prepare the
 * file through a separate RunHistory or a raw QSqlDatabase connection, acting as another session.
 */
#include "RunHistory.h"

#include "DeliveryHistory.h"
#include "FakeClock.h"
#include "LogCapture.h"
#include "QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Built from local time, so it reads as 12:00 in any zone. The damaged-file suffix checked below
// depends on this.
const SystemTimePoint Noon = FromLocalDateTime(EncodeDateTime({2026, 6, 1, 12, 0, 0, 0}));

// Each run starts 10 ms and ends 2 s after its queue time, and its command names the task. Callers
// override whichever fields a case needs.
RunRecord MakeRun(const QString& task, SystemTimePoint queued,
                  RunOutcome outcome = RunOutcome::Success())
{
    RunRecord run;
    run.task = task;
    run.queued = queued;
    run.started = queued + 10ms;
    run.ended = queued + 2s;
    run.outcome = std::move(outcome);
    run.command = QStringLiteral("\"/r/%1.fr3\" -csilent").arg(task);
    return run;
}

class RunHistoryTest : public ::testing::Test {
protected:
    // The file lives in the fixture's temporary directory, which is removed along with the
    // fixture.
    QString Path() const { return dir_.filePath(RunHistory::FileName()); }

    // Records the runs through a history of its own, as another session would have.
    void Seed(std::vector<RunRecord> runs, int retentionDays = 0)
    {
        // Retention defaults to 0 here, so seeding never prunes the old runs it writes. The
        // history closes when this scope ends, before the test opens its own.
        RunHistory history(Path(), clock_, retentionDays);
        ASSERT_TRUE(history.Open()) << history.LastError().toStdString();
        // Record takes the run by reference and fills in its id, so the elements must be mutable.
        for (RunRecord& run : runs)
            ASSERT_TRUE(history.Record(run)) << history.LastError().toStdString();
    }

    static QStringList Tasks(const std::vector<RunRecord>& runs)
    {
        QStringList tasks;
        for (const RunRecord& run : runs)
            tasks << run.task;
        return tasks;
    }

    QTemporaryDir dir_;
    // Tests advance this clock to make retention periods and retry intervals pass without waiting.
    FakeClock clock_{Noon};
};

TEST_F(RunHistoryTest, ARecordedRunReadsBackWithEveryField)
{
    // The task holds a comma and quotes, and one file name holds quotes, a comma and a line break.
    // These must round-trip through the database unchanged.
    RunRecord byClient = MakeRun(QStringLiteral("Смена, \"итог\""), Noon,
                                 RunOutcome::Ended(2, "docvane: template missing\n"));
    byClient.requester = RunRequester::OpcClient;
    byClient.client = QStringLiteral("SCADA session 1");
    byClient.user = QStringLiteral("operator");
    byClient.files = {QStringLiteral("/r/2026-06-01.pdf"), QStringLiteral("/r/a \"b\",\nc.xlsx")};
    RunRecord notStarted = MakeRun(QStringLiteral("Склад"), Noon + 1s,
                                   RunOutcome::NotStarted(QStringLiteral("Permission denied")));
    notStarted.requester = RunRequester::Window;
    // A run that never started has neither a start nor an end, and both must read back as absent.
    notStarted.started.reset();
    notStarted.ended.reset();

    RunHistory history(Path(), clock_);
    ASSERT_TRUE(history.Open()) << history.LastError().toStdString();
    ASSERT_TRUE(history.Record(byClient));
    ASSERT_TRUE(history.Record(notStarted)) << history.LastError().toStdString();
    // Record gives each written run an id, and later runs get larger ids.
    EXPECT_GT(byClient.id, 0);
    EXPECT_GT(notStarted.id, byClient.id);

    // An empty query returns every run, newest queue time first, so notStarted (queued 1 s later)
    // comes first.
    const std::vector<RunRecord> runs = history.Runs({});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], notStarted);
    EXPECT_EQ(runs[1], byClient);
    EXPECT_EQ(runs[1].outcome.LastResult(), 2);
    // Neither group nor others may read the history file.
    EXPECT_EQ(QFileInfo(Path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// A history written before runs kept their files and user: its runs read
// back with none, and new runs are recorded with them.
TEST_F(RunHistoryTest, AnOlderHistoryGainsTheNewColumnsKeepingItsRuns)
{
    {
        // Builds the older table, which lacks the files and user columns, with one row, through a
        // separately named connection.
        QSqlDatabase old =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(Path());
        ASSERT_TRUE(old.open());
        QSqlQuery create(old);
        ASSERT_TRUE(create.exec(QStringLiteral(
            "CREATE TABLE runs (id INTEGER PRIMARY KEY, task TEXT NOT NULL,"
            " requested_by TEXT NOT NULL, client TEXT NOT NULL DEFAULT '',"
            " queued INTEGER NOT NULL, started INTEGER, ended INTEGER, outcome TEXT NOT NULL,"
            " exit_code INTEGER, error TEXT NOT NULL DEFAULT '', command TEXT NOT NULL DEFAULT "
            "'')")));
        ASSERT_TRUE(create.exec(QStringLiteral(
            "INSERT INTO runs (task, requested_by, queued, outcome, command)"
            " VALUES ('Old', 'schedule', 1780315200000, 'succeeded', 'old command')")));
        // The query is finished and the connection is closed and goes out of scope before
        // removeDatabase, because Qt expects no QSqlDatabase copy to be in use at that point.
        create.finish();
        old.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    // The reading pass runs first, while the table still lacks the new columns. Both OpenExisting
    // and Open must accept that table.
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "reading");
        RunHistory history(Path(), clock_);
        ASSERT_TRUE(recording ? history.Open() : history.OpenExisting())
            << history.LastError().toStdString();
        RunRecord fresh = MakeRun(QStringLiteral("New"), Noon);
        fresh.files = {QStringLiteral("/r/new.pdf")};
        fresh.user = QStringLiteral("engineer");
        if (recording) {
            ASSERT_TRUE(history.Record(fresh)) << history.LastError().toStdString();
        }
        const std::vector<RunRecord> runs = history.Runs({});
        ASSERT_EQ(runs.size(), recording ? 2u : 1u);
        EXPECT_EQ(runs.back().task, QStringLiteral("Old"));
        EXPECT_EQ(runs.back().command, QStringLiteral("old command"));
        EXPECT_TRUE(runs.back().files.isEmpty());
        EXPECT_TRUE(runs.back().user.isEmpty());
        if (recording) {
            EXPECT_EQ(runs.front(), fresh);
        }
    }
}

TEST_F(RunHistoryTest, OneTasksRunsNewestFirstFilteredByOutcomeAndPaged)
{
    // Tasks A and B are queued at the same minute for each of ten indexes. Each A run's command is
    // its index, and every third A run (0, 3, 6, 9) is terminated.
    std::vector<RunRecord> runs;
    for (int i = 0; i < 10; ++i) {
        const SystemTimePoint queued = Noon + std::chrono::minutes(i);
        runs.push_back(MakeRun(QStringLiteral("A%1").arg(i), queued,
                               i % 3 == 0 ? RunOutcome::Terminated() : RunOutcome::Success()));
        // Overwriting after MakeRun gives every A run the same task name while its command carries
        // only the index.
        runs.back().task = QStringLiteral("A");
        runs.back().command = QString::number(i);
        runs.push_back(MakeRun(QStringLiteral("B"), queued));
    }
    Seed(runs);
    RunHistory history(Path(), clock_);
    ASSERT_TRUE(history.OpenExisting()) << history.LastError().toStdString();

    const auto commands = [&](const RunQuery& query) {
        QStringList texts;
        for (const RunRecord& run : history.Runs(query))
            texts << run.command;
        return texts;
    };
    const QString a = QStringLiteral("A");
    // Paging follows the newest-first order. Limit 3 at offset 0 gives 9 to 7, offset 3 gives 6 to
    // 4, and offset 9 leaves only 0.
    EXPECT_EQ(commands({.task = a, .limit = 3}), QStringList({"9", "8", "7"}));
    EXPECT_EQ(commands({.task = a, .limit = 3, .offset = 3}), QStringList({"6", "5", "4"}));
    EXPECT_EQ(commands({.task = a, .limit = 3, .offset = 9}), QStringList({"0"}));
    EXPECT_EQ(commands({.task = a, .outcome = RunOutcomeKind::Terminated}),
              QStringList({"9", "6", "3", "0"}));
    // The run queued exactly at Noon + 7 min is included.
    EXPECT_EQ(commands({.task = a, .since = Noon + 7min}), QStringList({"9", "8", "7"}));
    EXPECT_TRUE(commands({.task = QStringLiteral("a")}).isEmpty()) << "names are exact";
    EXPECT_EQ(history.Runs({.limit = 4}).size(), 4u);
    // When queue times are equal, the later-recorded B run comes before A.
    EXPECT_EQ(Tasks(history.Runs({.limit = 2})), QStringList({"B", "A"}));
    // With no limit, all 20 runs come back.
    EXPECT_EQ(history.Runs({}).size(), 20u);
}

TEST_F(RunHistoryTest, RetentionPrunesAtOpenAndOnceADay)
{
    // With 90-day retention, the open drops the run that is 91 days old and keeps the one that is
    // 89 days old.
    Seed({MakeRun(QStringLiteral("too old"), Noon - std::chrono::days(91)),
          MakeRun(QStringLiteral("kept"), Noon - std::chrono::days(89)),
          MakeRun(QStringLiteral("today"), Noon)});
    RunHistory history(Path(), clock_, 90);
    ASSERT_TRUE(history.Open());
    EXPECT_EQ(Tasks(history.Runs({})), QStringList({"today", "kept"}));

    // A run already past retention is still written. The prune at Open was less than a day ago, so
    // none is due.
    RunRecord late = MakeRun(QStringLiteral("recorded late"), Noon - std::chrono::days(95));
    ASSERT_TRUE(history.Record(late));
    // 23 h is not yet a day, so the late run stays. One more hour makes the prune due.
    clock_.Advance(23h);
    history.PruneIfDue();
    EXPECT_EQ(history.Runs({}).size(), 3u) << "pruned again before a day passed";

    clock_.Advance(1h);
    history.PruneIfDue();
    EXPECT_EQ(Tasks(history.Runs({})), QStringList({"today", "kept"}));

    // Two days after the open, "kept" is 89 + 2 = 91 days old. The prune that has come due again
    // runs inside Record.
    clock_.Advance(std::chrono::days(1));
    RunRecord next = MakeRun(QStringLiteral("next day"), clock_.Now());
    ASSERT_TRUE(history.Record(next));
    EXPECT_EQ(Tasks(history.Runs({})), QStringList({"next day", "today"}))
        << "recording pruned what became 91 days old";
}

// Pruning also removes the delivery records that DeliveryHistory keeps in the same file for the
// deleted runs.
TEST_F(RunHistoryTest, PruningTakesTheMailOfTheRunsItDeletes)
{
    Seed({MakeRun(QStringLiteral("too old"), Noon - std::chrono::days(91)),
          MakeRun(QStringLiteral("kept"), Noon - std::chrono::days(89))});
    std::vector<qint64> ids; // newest first
    {
        // Retention 0 keeps this read from pruning the old run before its id is taken.
        RunHistory reader(Path(), clock_, 0);
        ASSERT_TRUE(reader.OpenExisting());
        ids = RunIds(reader.Runs({}));
    }
    ASSERT_EQ(ids.size(), 2u);
    DeliveryHistory deliveries(Path());
    ASSERT_TRUE(deliveries.Open()) << deliveries.LastError().toStdString();
    for (const qint64 run : ids)
        ASSERT_TRUE(deliveries.Record({.run = run, .state = DeliveryState::Sent, .updated = Noon}));
    // The mail of a run the history never wrote has no run to go with.
    ASSERT_TRUE(deliveries.Record({.run = 0, .state = DeliveryState::Failed}));

    RunHistory history(Path(), clock_, 90);
    ASSERT_TRUE(history.Open());
    // Lists which of runs 0, ids[0] and ids[1] still have a delivery. Run 0 must not appear, since
    // it has no run.
    auto mailed = [&deliveries, &ids] {
        std::vector<qint64> runs;
        for (const auto& [run, record] : deliveries.ForRuns({0, ids[0], ids[1]}))
            runs.push_back(run);
        return runs;
    };
    EXPECT_EQ(mailed(), std::vector<qint64>{ids[0]}) << "pruned at open";

    // After one day the kept run is exactly 90 days old and keeps its delivery. The second day
    // makes it 91, and both go.
    clock_.Advance(std::chrono::days(1));
    history.PruneIfDue();
    EXPECT_EQ(mailed(), std::vector<qint64>{ids[0]}) << "the kept run is 90 days old";
    clock_.Advance(std::chrono::days(1));
    history.PruneIfDue();
    EXPECT_TRUE(mailed().empty()) << "pruned with its run once a day";
}

TEST_F(RunHistoryTest, NoRetentionKeepsEveryRun)
{
    // Retention 0 disables pruning: Prune deletes nothing and returns 0, even for a run 5000 days
    // old.
    Seed({MakeRun(QStringLiteral("ancient"), Noon - std::chrono::days(5000))});
    RunHistory history(Path(), clock_, 0);
    ASSERT_TRUE(history.Open());
    EXPECT_EQ(history.Prune(), 0);
    EXPECT_EQ(history.Runs({}).size(), 1u);
}

TEST_F(RunHistoryTest, ADamagedFileIsMovedAsideLoggedAndANewOneStarted)
{
    // The repeated text fills several kilobytes that SQLite cannot read as a database.
    const QByteArray garbage = QByteArray("this is no database\n").repeated(300);
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    LogCapture log;
    RunHistory history(Path(), clock_);
    ASSERT_TRUE(history.Open()) << history.LastError().toStdString();

    // The suffix comes from the clock's local time, so with the FakeClock at noon the name is
    // fixed.
    const QString aside = Path() + QStringLiteral(".damaged-20260601-120000");
    EXPECT_EQ(history.MovedAsideTo(), aside);
    QFile moved(aside);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    // The damaged bytes move unchanged, and a new history takes over the original path.
    EXPECT_EQ(moved.readAll(), garbage);

    RunRecord run = MakeRun(QStringLiteral("after the damage"), Noon);
    ASSERT_TRUE(history.Record(run));
    EXPECT_EQ(Tasks(history.Runs({})), QStringList({"after the damage"}));

    const QStringList lines = log.Lines();
    // Exactly one log line is written, naming where the old file went.
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("История запусков повреждена, начата новая: ")));
    EXPECT_TRUE(lines[0].endsWith(aside));
}

TEST_F(RunHistoryTest, ReadingLeavesAMissingOrDamagedFileAsItIs)
{
    // Unlike Open, OpenExisting fails on a missing file without creating it.
    RunHistory missing(Path(), clock_);
    EXPECT_FALSE(missing.OpenExisting());
    EXPECT_FALSE(QFile::exists(Path())) << "reading created the file";

    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    RunHistory damaged(Path(), clock_);
    // For a damaged file, OpenExisting reports an error but neither moves the file nor changes it.
    EXPECT_FALSE(damaged.OpenExisting());
    EXPECT_FALSE(damaged.LastError().isEmpty());
    EXPECT_TRUE(damaged.MovedAsideTo().isEmpty());
    EXPECT_EQ(QFileInfo(Path()).size(), 4096);
}

TEST_F(RunHistoryTest, WithoutADatabaseRunsAreNotRecordedAndNothingThrows)
{
    LogCapture log;
    // The folders do not exist, so the database cannot be opened. While the history lives, only
    // the open failure is logged; the failed Record and PruneIfDue add no lines.
    RunHistory history(dir_.filePath(QStringLiteral("no/such/folder/history.sqlite")), clock_);
    EXPECT_FALSE(history.Open());
    RunRecord run = MakeRun(QStringLiteral("lost"), Noon);
    EXPECT_FALSE(history.Record(run));
    history.PruneIfDue();
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Не удалось открыть историю запусков: ")));
}

// Another process holds the write lock (BEGIN EXCLUSIVE) on the real file.
class LockedHistory {
public:
    // The connection name is fixed, so only one LockedHistory can exist at a time. The transaction
    // lasts until the destructor rolls it back.
    explicit LockedHistory(const QString& path)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        other.setDatabaseName(path);
        EXPECT_TRUE(other.open());
        EXPECT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    ~LockedHistory()
    {
        {
            // The inner scope ends this QSqlDatabase copy before removeDatabase runs, as Qt
            // expects.
            QSqlDatabase other = QSqlDatabase::database(Name);
            EXPECT_TRUE(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(Name);
    }
    LockedHistory(const LockedHistory&) = delete;
    LockedHistory& operator=(const LockedHistory&) = delete;

private:
    static constexpr const char* Name = "other";
};

TEST_F(RunHistoryTest, RunsRecordedWhileTheHistoryIsLockedAreWrittenLaterInOrder)
{
    RunHistory history(Path(), clock_);
    ASSERT_TRUE(history.Open());
    LogCapture log;
    {
        const LockedHistory locked(Path());
        for (const char* task : {"first", "second"}) {
            RunRecord blocked = MakeRun(QString::fromUtf8(task), clock_.Now());
            // Record returns false at once instead of waiting for the lock, and keeps the run in
            // memory.
            EXPECT_FALSE(history.Record(blocked)) << "a run is not held up by the lock";
            clock_.Advance(1s);
        }
        EXPECT_EQ(history.PendingRuns(), 2u);
        // The retry is due here, but it still cannot write while the lock is held.
        clock_.Advance(RunHistory::RetryInterval);
        history.RetryPending();
        EXPECT_EQ(history.PendingRuns(), 2u) << "still locked";
    }
    // The lock is gone, but no time has passed since the last attempt, so the retry is not yet
    // due.
    history.RetryPending();
    EXPECT_EQ(history.PendingRuns(), 2u) << "not before the retry interval";
    clock_.Advance(RunHistory::RetryInterval);
    history.RetryPending();
    EXPECT_EQ(history.PendingRuns(), 0u);
    // The kept runs are written in the order they were recorded. Second was queued 1 s later, so
    // it reads first.
    EXPECT_EQ(Tasks(history.Runs({})), QStringList({"second", "first"}));

    const QStringList lines = log.Lines();
    // Only the first blocked run is logged, with SQLite's message and a note that it will be
    // written later. The second failure and the failed retry add nothing, and the successful retry
    // logs the count.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Не удалось записать запуск в историю: ")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("locked"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("; запуск будет записан позже")));
    EXPECT_EQ(lines[1], QStringLiteral("В историю записаны отложенные запуски: 2"));
}

// A successful Record first writes the runs still kept, so the blocked run gets the lower id.
TEST_F(RunHistoryTest, TheNextRunWritesTheKeptOnesFirst)
{
    RunHistory history(Path(), clock_);
    ASSERT_TRUE(history.Open());
    RunRecord blocked = MakeRun(QStringLiteral("blocked"), Noon);
    {
        const LockedHistory locked(Path());
        EXPECT_FALSE(history.Record(blocked));
    }
    RunRecord later = MakeRun(QStringLiteral("later"), Noon);
    EXPECT_TRUE(history.Record(later));
    const std::vector<RunRecord> runs = history.Runs({});
    // Both runs are queued at Noon, so the higher id puts later first.
    EXPECT_EQ(Tasks(runs), QStringList({"later", "blocked"}));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(later.id, runs[0].id);
    EXPECT_GT(runs[0].id, runs[1].id) << "ids keep the order of the runs";
}

TEST_F(RunHistoryTest, AHistoryFileThatIsALinkIsNeverFollowed)
{
    QTemporaryDir elsewhere;
    // A working history sits elsewhere and is reached only through a link at the history path.
    const QString target = elsewhere.filePath(QStringLiteral("someone-elses.sqlite"));
    {
        RunHistory theirs(target, clock_);
        ASSERT_TRUE(theirs.Open());
        RunRecord theirRun = MakeRun(QStringLiteral("theirs"), Noon);
        ASSERT_TRUE(theirs.Record(theirRun));
    }
    const QByteArray before = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // QFile::link makes a symbolic link here.
    ASSERT_TRUE(QFile::link(target, Path()));

    RunHistory reader(Path(), clock_);
    // OpenExisting refuses the link, and its error says why.
    EXPECT_FALSE(reader.OpenExisting());
    EXPECT_TRUE(reader.LastError().contains(QStringLiteral("symbolic link")))
        << reader.LastError().toStdString();

    LogCapture log;
    {
        // The last argument caps the in-memory queue at two runs. The third failed Record
        // therefore pushes out the oldest run, a.
        RunHistory history(Path(), clock_, RunHistory::DefaultRetentionDays, 2);
        EXPECT_FALSE(history.Open());
        for (const char* task : {"a", "b", "c"}) {
            RunRecord run = MakeRun(QString::fromUtf8(task), Noon);
            EXPECT_FALSE(history.Record(run));
        }
        EXPECT_EQ(history.PendingRuns(), 2u) << "bounded: the oldest gave way";
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the link's target is untouched";

        // Once the link is gone a history of its own is started and catches up.
        ASSERT_TRUE(QFile::remove(Path()));
        // Advancing by the interval makes the retry due.
        clock_.Advance(RunHistory::RetryInterval);
        history.RetryPending();
        EXPECT_EQ(history.PendingRuns(), 0u);
        EXPECT_EQ(Tasks(history.Runs({})), QStringList({"c", "b"}));
    }
    const QStringList lines = log.Lines();
    // The log lines are the refused open, the queue overflow, the two runs written on retry, and,
    // as the history ends, the one run (a) that never reached the file.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Не удалось открыть историю запусков: %1 is a symbolic "
                                       "link, which is not followed")
                            .arg(Path()));
    EXPECT_EQ(lines[1], QStringLiteral("Запусков, ждущих записи в историю, больше 2: самые "
                                       "старые не будут записаны"));
    EXPECT_EQ(lines[2], QStringLiteral("В историю записаны отложенные запуски: 2"));
    EXPECT_EQ(lines[3], QStringLiteral("Не записано в историю запусков: 1"));
}

TEST_F(RunHistoryTest, RunsStillKeptAtTheEndAreCountedInTheLog)
{
    // A dangling link to a path that does not exist. Open must refuse it and must not create the
    // target through it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), Path()));
    LogCapture log;
    {
        RunHistory history(Path(), clock_);
        EXPECT_FALSE(history.Open());
        RunRecord run = MakeRun(QStringLiteral("lost"), Noon);
        EXPECT_FALSE(history.Record(run));
    }
    const QStringList lines = log.Lines();
    // The first line is the open failure. The second is logged as the history ends and counts the
    // one run still kept.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Не записано в историю запусков: 1"));
    // The link's target is never created.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/nonexistent")).exists());
}

} // namespace

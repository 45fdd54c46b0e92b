/*
 * Records each finished run as a row of the runs table in a SQLite file and reads runs back by
 * filter. Open, or the first write, connects, checks the file, switches to a write-ahead log,
 * builds the schema and prepares one insert; a file found damaged is moved aside with its journal
 * files and a new one is started. Record queues the run in pending_ and writes the queue oldest
 * first; runs that cannot be written wait for RetryPending, and the oldest are dropped when more
 * than maxPendingRuns_ wait. Old runs and their deliveries are pruned at open and then at most
 * once a day.
 */
#include "RunHistory.h"

#include "DeliveryHistory.h"
#include "HistorySql.h"
#include "Log.h"
#include "TfrxResources.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QVariant>
#include <atomic>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// SQLite's result codes for a file that is no database or a damaged one.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

// A locked file fails a write after 100 ms; the run then stays queued for a later try.
constexpr int BusyTimeoutMs = 100;

// Every statement uses IF NOT EXISTS, so Prepare runs all of them on each open; the indexes match
// the orders Runs sorts and filters by.
const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS runs ("
    " id INTEGER PRIMARY KEY,"
    " task TEXT NOT NULL,"
    " requested_by TEXT NOT NULL,"
    " client TEXT NOT NULL DEFAULT '',"
    " queued INTEGER NOT NULL," // milliseconds since 1970 UTC, as the other times
    " started INTEGER,"
    " ended INTEGER,"
    " outcome TEXT NOT NULL,"
    " exit_code INTEGER,"
    " error TEXT NOT NULL DEFAULT '',"
    " command TEXT NOT NULL DEFAULT '',"
    " files TEXT NOT NULL DEFAULT '[]',"
    " user TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS runs_by_task ON runs (task, queued DESC, id DESC)",
    "CREATE INDEX IF NOT EXISTS runs_by_task_outcome ON runs (task, outcome, queued DESC, id DESC)",
    "CREATE INDEX IF NOT EXISTS runs_by_time ON runs (queued)",
};

// Columns added after the first release, with the definitions that older
// files get them by.
struct AddedColumn {
    const char* name;
    const char* definition;
};
// AddMissingColumns adds these by name to older files; each definition matches the column's line
// in Schema, so old and new files end up alike.
constexpr AddedColumn AddedColumns[] = {
    {"files", "files TEXT NOT NULL DEFAULT '[]'"},
    {"user", "user TEXT NOT NULL DEFAULT ''"},
};

// The native code is a number, e.g. 267 & 0xff gives 11, which counts as corrupt; a code that is
// not a number counts as no damage.
bool IsDamage(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // primary of an extended code
    return ok && (code == SqliteCorrupt || code == SqliteNotADatabase);
}

SystemTimePoint Instant(qint64 milliseconds)
{
    return SystemTimePoint(std::chrono::milliseconds(milliseconds));
}

// An absent time is bound as a typed null LongLong, so the column gets NULL rather than 0.
QVariant Nullable(const std::optional<SystemTimePoint>& instant)
{
    return instant ? QVariant(HistoryMilliseconds(*instant))
                   : QVariant(QMetaType(QMetaType::LongLong));
}

// NULL reads back as nullopt, undoing Nullable.
std::optional<SystemTimePoint> OptionalInstant(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return Instant(value.toLongLong());
}

// A JSON array, so that no file name can be mistaken for two.
QString FilesText(const QStringList& files)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array, such as an empty string, gives an empty list; an element that is
// not a string becomes an empty name.
QStringList FilesFromText(const QString& text)
{
    QStringList files;
    for (const QJsonValue& file : QJsonDocument::fromJson(text.toUtf8()).array())
        files << file.toString();
    return files;
}

QString NewConnectionName()
{
    // Atomic, so objects built on different threads still get distinct connection names.
    static std::atomic<int> counter{0};
    return QStringLiteral("taskvane-history-%1").arg(++counter);
}

} // namespace

// maxPendingRuns is raised to at least 1, so Keep always keeps the newest run.
RunHistory::RunHistory(QString path, const Clock& clock, int retentionDays,
                       std::size_t maxPendingRuns)
    : path_(std::move(path)), clock_(clock), retentionDays_(retentionDays),
      maxPendingRuns_(std::max<std::size_t>(maxPendingRuns, 1)),
      connectionName_(NewConnectionName())
{}

RunHistory::~RunHistory()
{
    // A last try; what is still kept is lost, and the log says how much.
    if (!pending_.empty() && !WritePending())
        WriteLog(
            Localize(QStringLiteral("qr0983"), QStringLiteral("Не записано в историю запусков: %1"))
                .arg(static_cast<qint64>(pending_.size()) + givenUp_));
    // Closed only after the last write attempt, which may itself reopen the connection.
    Disconnect();
}

bool RunHistory::Open()
{
    // Set even when opening fails, so Record keeps queueing and RetryPending keeps trying later.
    recording_ = true;
    if (!OpenForRecording()) {
        // While failing_ is set, further write failures are not logged and the next full write
        // logs the recovery; no retry happens before nextRetry_.
        failing_ = true;
        nextRetry_ = clock_.Now() + RetryInterval;
        return LogFailure(QStringLiteral("qr0836"),
                          QStringLiteral("Не удалось открыть историю запусков"));
    }
    // Pruning needs the open connection, so it follows only a successful open.
    Prune();
    return true;
}

bool RunHistory::OpenForRecording()
{
    // Cleared first so that only damage found in this attempt can make StartAnew move the file.
    damaged_ = false;
    // A link stops it outright; otherwise a failed connect or Prepare that marked the file
    // damaged, e.g. by a quick_check answer other than ok, moves the file aside and starts a new
    // one.
    return !IsSymbolicLink() && ((Connect() && Prepare()) || (damaged_ && StartAnew()));
}

// A link could lead into another user's database: a history is never one.
bool RunHistory::IsSymbolicLink()
{
    if (!QFileInfo(path_).isSymLink())
        return false;
    // Drops any open connection so nothing is written through the link.
    Disconnect();
    lastError_ = QStringLiteral("%1 is a symbolic link, which is not followed").arg(path_);
    return true;
}

bool RunHistory::OpenExisting()
{
    if (IsSymbolicLink())
        return false;
    if (!QFile::exists(path_)) {
        lastError_ = QStringLiteral("%1 does not exist").arg(path_);
        return false;
    }
    if (!Connect())
        return false;
    // sqlite_schema must list exactly one object named runs; a query error is reported as such,
    // any other count as no run history.
    QSqlQuery check(database_);
    if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'runs'")) ||
        !check.next() || check.value(0).toInt() != 1) {
        lastError_ = check.lastError().isValid()
                         ? check.lastError().text()
                         : QStringLiteral("%1 holds no run history").arg(path_);
        return false;
    }
    // An older file gains the added columns so that Runs can select them; this writes to the file.
    return AddMissingColumns();
}

bool RunHistory::AddMissingColumns()
{
    QSqlQuery query(database_);
    // Lists the columns runs has now, so only the missing ones are added.
    if (!query.exec(QStringLiteral("SELECT name FROM pragma_table_info('runs')"))) {
        lastError_ = query.lastError().text();
        damaged_ = IsDamage(query.lastError());
        return false;
    }
    QStringList present;
    while (query.next())
        present << query.value(0).toString();
    // Each missing column comes with its default, so old rows read as '[]' and ''.
    for (const AddedColumn& column : AddedColumns) {
        if (present.contains(QLatin1String(column.name)))
            continue;
        if (!query.exec(QStringLiteral("ALTER TABLE runs ADD COLUMN %1")
                            .arg(QLatin1String(column.definition)))) {
            lastError_ = query.lastError().text();
            damaged_ = IsDamage(query.lastError());
            return false;
        }
    }
    return true;
}

bool RunHistory::Connect()
{
    // Disconnects first, so the named connection and the insert prepared on it are replaced rather
    // than reused.
    Disconnect();
    lastError_ = OpenHistoryConnection(database_, connectionName_, path_, BusyTimeoutMs);
    return lastError_.isEmpty();
}

bool RunHistory::Prepare()
{
    QSqlQuery query(database_);
    // quick_check reads every page, so a file damaged anywhere is found now
    // rather than in the middle of a run.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next() ||
        query.value(0).toString() != QLatin1String("ok")) {
        // A quick_check that ran but answered other than ok counts as damage; a failed query
        // counts only when its code says so.
        const bool failed = query.lastError().isValid();
        lastError_ = failed ? query.lastError().text() : query.value(0).toString();
        damaged_ = !failed || IsDamage(query.lastError());
        return false;
    }
    // A write-ahead log makes a commit cheap (no sync per run) and lets
    // readers look while a run is recorded.
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
        if (!query.exec(QLatin1String(pragma))) {
            lastError_ = query.lastError().text();
            return false;
        }
    }
    // In order, so the table exists before its indexes.
    for (const char* statement : Schema) {
        if (!query.exec(QLatin1String(statement))) {
            lastError_ = query.lastError().text();
            damaged_ = IsDamage(query.lastError());
            return false;
        }
    }
    if (!AddMissingColumns())
        return false;
    // Owner read and write only, set once the file surely exists.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Prepared once per connection and reused by every Insert; insert_ being set is what
    // WritePending takes as ready to write.
    insert_.emplace(database_);
    if (!insert_->prepare(QStringLiteral(
            "INSERT INTO runs (task, requested_by, client, queued, started, ended, outcome,"
            " exit_code, error, command, files, user)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        lastError_ = insert_->lastError().text();
        // Reset so that an insert that failed to prepare does not count as ready.
        insert_.reset();
        return false;
    }
    return true;
}

void RunHistory::Disconnect()
{
    insert_.reset();
    CloseHistoryConnection(database_, connectionName_);
}

bool RunHistory::StartAnew()
{
    // Saved for the log line that reports the move.
    const QString damageText = lastError_;
    Disconnect();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(HistoryMilliseconds(clock_.Now()))
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // e.g. history.db goes to history.db.damaged-yyyyMMdd-HHmmss, the stamp being the clock's
    // local time.
    const QString aside = QStringLiteral("%1.damaged-%2").arg(path_, stamp);
    // The journal files go along: beside a new database they would be
    // taken for its own.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString from = path_ + QLatin1String(suffix);
        const QString to = aside + QLatin1String(suffix);
        // A missing file is skipped; a failed rename returns false before any new database is
        // made.
        if (QFile::exists(from) && !QFile::rename(from, to)) {
            lastError_ = QStringLiteral("%1 cannot be moved to %2").arg(from, to);
            return false;
        }
    }
    movedAsideTo_ = aside;
    WriteLog(QStringLiteral("%1: %2: %3")
                 .arg(Localize(QStringLiteral("qr0834"),
                               QStringLiteral("История запусков повреждена, начата новая")),
                      damageText, aside));
    // Cleared so damage of the new file is judged on its own.
    damaged_ = false;
    return Connect() && Prepare();
}

bool RunHistory::LogFailure(const QString& key, const QString& defaultText)
{
    // Always false, so callers can return its result as their own.
    WriteLog(QStringLiteral("%1: %2").arg(Localize(key, defaultText), lastError_));
    return false;
}

bool RunHistory::Insert(RunRecord& run)
{
    // Needs insert_, which WritePending makes sure of before any call.
    QSqlQuery& insert = *insert_;
    insert.bindValue(0, HistoryText(run.task));
    insert.bindValue(1, RequesterName(run.requester));
    insert.bindValue(2, HistoryText(run.client));
    insert.bindValue(3, HistoryMilliseconds(run.queued));
    insert.bindValue(4, Nullable(run.started));
    insert.bindValue(5, Nullable(run.ended));
    insert.bindValue(6, OutcomeName(run.outcome.Kind()));
    // A missing exit code is bound as a typed null Int, so the column holds NULL.
    insert.bindValue(7, run.outcome.ExitCode() ? QVariant(*run.outcome.ExitCode())
                                               : QVariant(QMetaType(QMetaType::Int)));
    insert.bindValue(8, HistoryText(run.outcome.Reason()));
    insert.bindValue(9, HistoryText(run.command));
    insert.bindValue(10, FilesText(run.files));
    insert.bindValue(11, HistoryText(run.user));
    if (!insert.exec()) {
        lastError_ = insert.lastError().text();
        damaged_ = IsDamage(insert.lastError());
        return false;
    }
    // The new row's id goes back in run.id; finish frees the statement for the next run.
    run.id = insert.lastInsertId().toLongLong();
    insert.finish();
    return true;
}

bool RunHistory::Record(RunRecord& run)
{
    // Before Open no run is recorded, nor kept for later.
    if (!recording_)
        return false;
    Keep(run);
    // Queued first, so a failed write still keeps the run in pending_ for RetryPending.
    if (!WritePending())
        return false;
    // The queue is written in order, so the last id written belongs to this run, the newest one.
    run.id = lastWrittenId_;
    PruneIfDue();
    return true;
}

void RunHistory::RetryPending()
{
    // Only once nextRetry_ has passed; each write attempt moves it RetryInterval ahead, so retries
    // are spaced.
    if (recording_ && !pending_.empty() && clock_.Now() >= nextRetry_)
        WritePending();
}

void RunHistory::Keep(const RunRecord& run)
{
    pending_.push_back(run);
    // e.g. with maxPendingRuns_ 3, a fourth waiting run drops the oldest; only the first drop is
    // logged, and the count is reported after the next full write.
    if (pending_.size() <= maxPendingRuns_)
        return;
    pending_.pop_front();
    if (givenUp_++ == 0)
        WriteLog(Localize(QStringLiteral("qr0984"),
                          QStringLiteral("Запусков, ждущих записи в историю, больше %1: "
                                         "самые старые не будут записаны"))
                     .arg(maxPendingRuns_));
}

// Oldest first, so that the ids keep the order of the runs.
bool RunHistory::WritePending()
{
    // Set before trying, so a failure here also waits a full interval.
    nextRetry_ = clock_.Now() + RetryInterval;
    // No prepared insert means no usable connection: reopen, which may move a damaged file aside.
    if (!insert_ && !OpenForRecording())
        return false;
    qint64 written = 0;
    while (!pending_.empty()) {
        RunRecord& run = pending_.front();
        // A failed insert is tried once more only when it marked the file damaged and a new file
        // was started; otherwise this run and all after it stay queued.
        if (!Insert(run) && !(damaged_ && StartAnew() && Insert(run))) {
            // Only the first failure of a streak is logged.
            if (!failing_) {
                failing_ = true;
                WriteLog(QStringLiteral("%1: %2; %3")
                             .arg(Localize(QStringLiteral("qr0835"),
                                           QStringLiteral("Не удалось записать запуск в историю")),
                                  lastError_,
                                  Localize(QStringLiteral("qr0985"),
                                           QStringLiteral("запуск будет записан позже"))));
            }
            return false;
        }
        // Removed only after its insert succeeded, so a failure never loses the run.
        lastWrittenId_ = run.id;
        pending_.pop_front();
        ++written;
    }
    // After a streak of failures, logs how many runs were written and, when runs were dropped, how
    // many, resetting that count.
    if (failing_) {
        failing_ = false;
        WriteLog(Localize(QStringLiteral("qr0982"),
                          QStringLiteral("В историю записаны отложенные запуски: %1"))
                     .arg(written));
        if (givenUp_ > 0)
            WriteLog(Localize(QStringLiteral("qr0983"),
                              QStringLiteral("Не записано в историю запусков: %1"))
                         .arg(std::exchange(givenUp_, 0)));
    }
    return true;
}

int RunHistory::Prune()
{
    // 0 or less keeps every run; without an open database there is nothing to prune.
    if (retentionDays_ <= 0 || !database_.isOpen())
        return 0;
    const SystemTimePoint now = clock_.Now();
    // The next prune falls due a day later even when this one fails.
    nextPrune_ = now + 24h;
    QSqlQuery prune(database_);
    prune.prepare(QStringLiteral("DELETE FROM runs WHERE queued < ?"));
    // e.g. with a retention of 30, every run queued more than 30 days before now is deleted.
    prune.addBindValue(HistoryMilliseconds(now - std::chrono::days(retentionDays_)));
    if (!prune.exec()) {
        lastError_ = prune.lastError().text();
        LogFailure(QStringLiteral("qr0837"),
                   QStringLiteral("Не удалось удалить старые записи истории запусков"));
        return 0;
    }
    // Counts only the runs; deliveries deleted with them are not included.
    const int pruned = prune.numRowsAffected();
    // The mail of a run goes with it.
    if (!DeleteDeliveriesOfRunsGone(database_, lastError_))
        LogFailure(QStringLiteral("qr0837"),
                   QStringLiteral("Не удалось удалить старые записи истории запусков"));
    return pruned;
}

void RunHistory::PruneIfDue()
{
    if (clock_.Now() >= nextPrune_)
        Prune();
}

std::vector<RunRecord> RunHistory::Runs(const RunQuery& query)
{
    // WHERE 1 = 1 lets each filter be appended with AND; values collects bind values in the order
    // of their placeholders.
    QString sql = QStringLiteral(
        "SELECT id, task, requested_by, client, queued, started, ended, outcome, exit_code,"
        " error, command, files, user FROM runs WHERE 1 = 1");
    QVariantList values;
    if (query.task) {
        sql += QStringLiteral(" AND task = ?");
        values << *query.task;
    }
    if (query.outcome) {
        sql += QStringLiteral(" AND outcome = ?");
        values << OutcomeName(*query.outcome);
    }
    if (query.since) {
        sql += QStringLiteral(" AND queued >= ?");
        values << HistoryMilliseconds(*query.since);
    }
    // Newest first, with id breaking ties of equal queue times; limit and offset select a page.
    sql += QStringLiteral(" ORDER BY queued DESC, id DESC LIMIT ? OFFSET ?");
    values << query.limit << query.offset;

    std::vector<RunRecord> runs;
    QSqlQuery select(database_);
    select.setForwardOnly(true);
    // A failed prepare would otherwise surface as a misleading parameter count mismatch.
    if (!select.prepare(sql)) {
        lastError_ = select.lastError().text();
        throw std::runtime_error(lastError_.toStdString());
    }
    for (const QVariant& value : values)
        select.addBindValue(value);
    if (!select.exec()) {
        lastError_ = select.lastError().text();
        throw std::runtime_error(lastError_.toStdString());
    }
    while (select.next()) {
        RunRecord run;
        run.id = select.value(0).toLongLong();
        run.task = select.value(1).toString();
        // A requester name that cannot be read becomes Schedule, and an unknown outcome becomes
        // Failed.
        run.requester =
            RequesterFromName(select.value(2).toString()).value_or(RunRequester::Schedule);
        run.client = select.value(3).toString();
        run.queued = Instant(select.value(4).toLongLong());
        run.started = OptionalInstant(select.value(5));
        run.ended = OptionalInstant(select.value(6));
        // A NULL exit code becomes nullopt, not 0.
        const QVariant exitCode = select.value(8);
        run.outcome = RunOutcome::Restore(
            OutcomeFromName(select.value(7).toString()).value_or(RunOutcomeKind::Failed),
            exitCode.isNull() ? std::nullopt : std::optional<int>(exitCode.toInt()),
            select.value(9).toString());
        run.command = select.value(10).toString();
        run.files = FilesFromText(select.value(11).toString());
        run.user = select.value(12).toString();
        runs.push_back(std::move(run));
    }
    return runs;
}

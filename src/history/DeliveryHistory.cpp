/*
 * Keeps the mail state of runs in the table deliveries of the run history's SQLite file, one row
 * per run keyed by the run's id. Each DeliveryHistory holds its own named Qt SQL connection:
 * Connect opens it once and later calls reuse it, Open also makes the table, and Record opens on
 * demand before replacing a run's row. ForRuns reads rows one run at a time through one prepared
 * statement, and finds nothing when the table is missing. DeleteDeliveriesOfRunsGone lets the run
 * history's pruning remove rows whose run was deleted, on that history's own connection.
 */
#include "DeliveryHistory.h"

#include "HistorySql.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <stdexcept>

namespace {

// A write waits up to one second for another connection's lock before failing.
constexpr int BusyTimeoutMs = 1000;

// Looks the table up in sqlite_master rather than querying it, so a database without it gives
// false instead of an error; a failed query also gives false.
bool HasDeliveries(const QSqlDatabase& database)
{
    QSqlQuery query(database);
    return query.exec(QStringLiteral(
               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'deliveries'")) &&
           query.next();
}

} // namespace

QString DeliveryStateName(DeliveryState state)
{
    // Every enumerator has a case; the empty return after the switch is reached only by a value
    // outside them.
    switch (state) {
    case DeliveryState::Pending:
        return QStringLiteral("pending");
    case DeliveryState::Sent:
        return QStringLiteral("sent");
    case DeliveryState::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<DeliveryState> DeliveryStateFromName(const QString& name)
{
    // Compares the name against each state's own name, so reading and writing use the same texts;
    // an unknown name, or one that differs in case such as "Sent", gives nullopt.
    for (const DeliveryState state :
         {DeliveryState::Pending, DeliveryState::Sent, DeliveryState::Failed}) {
        if (name == DeliveryStateName(state))
            return state;
    }
    return std::nullopt;
}

QString DeliveryCell(const DeliveryRecord& record)
{
    const QString state = DeliveryStateName(record.state);
    // Only a failed delivery shows its reply, e.g. Failed with reply "timeout" gives "failed
    // (timeout)", while Sent gives just "sent".
    return record.state == DeliveryState::Failed
               ? QStringLiteral("%1 (%2)").arg(state, record.reply)
               : state;
}

DeliveryHistory::DeliveryHistory(QString path) : path_(std::move(path))
{
    // Qt keeps connections by name, so each object gets its own, e.g. "deliveries-1", then
    // "deliveries-2"; the atomic keeps names distinct when objects are made on different threads.
    static std::atomic<int> connections{0};
    connectionName_ = QStringLiteral("deliveries-%1").arg(++connections);
}

DeliveryHistory::~DeliveryHistory()
{
    // Closes and removes the named connection; nothing happens when it was never opened.
    CloseHistoryConnection(database_, connectionName_);
}

bool DeliveryHistory::Connect()
{
    // Already open: nothing to do, so Open and Record may call this repeatedly.
    if (database_.isOpen())
        return true;
    // A path that is a symbolic link is refused before any open, so the file it leads to is never
    // opened.
    if (QFileInfo(path_).isSymLink()) {
        lastError_ = QStringLiteral("%1 is a symbolic link").arg(path_);
        return false;
    }
    // An empty result means the connection opened, and it also clears any earlier error.
    lastError_ = OpenHistoryConnection(database_, connectionName_, path_, BusyTimeoutMs);
    return lastError_.isEmpty();
}

bool DeliveryHistory::Open()
{
    if (!Connect())
        return false;
    QSqlQuery query(database_);
    // IF NOT EXISTS makes repeated opens harmless; run as primary key is what lets Record replace
    // a run's row.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS deliveries ("
                                   " run INTEGER PRIMARY KEY,"
                                   " task TEXT NOT NULL,"
                                   " recipients TEXT NOT NULL DEFAULT '',"
                                   " state TEXT NOT NULL,"
                                   " attempts INTEGER NOT NULL DEFAULT 0,"
                                   " reply TEXT NOT NULL DEFAULT '',"
                                   " updated INTEGER NOT NULL)"))) {
        lastError_ = query.lastError().text();
        return false;
    }
    // Limits the file to its owner's read and write once the table is there.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool DeliveryHistory::OpenExisting()
{
    // Unlike Open this never creates the file, as opening a missing path with SQLite would make an
    // empty database.
    if (!QFileInfo::exists(path_)) {
        lastError_ = QStringLiteral("%1 does not exist").arg(path_);
        return false;
    }
    // No table is made here; ForRuns copes with its absence.
    return Connect();
}

bool DeliveryHistory::Record(const DeliveryRecord& record)
{
    // Opens and makes the table on first use; a failed open leaves the reason in lastError_.
    if (!database_.isOpen() && !Open())
        return false;
    QSqlQuery query(database_);
    // INSERT OR REPLACE on the primary key run: recording the same run again replaces its row, so
    // each attempt updates one row instead of adding another.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO deliveries"
                                 " (run, task, recipients, state, attempts, reply, updated)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(record.run);
    // HistoryText turns null strings into '' for the NOT NULL text columns.
    query.addBindValue(HistoryText(record.task));
    query.addBindValue(HistoryText(record.recipients));
    query.addBindValue(DeliveryStateName(record.state));
    query.addBindValue(record.attempts);
    query.addBindValue(HistoryText(record.reply));
    // Stored as milliseconds since the epoch; ForRuns turns them back into a time point.
    query.addBindValue(HistoryMilliseconds(record.updated));
    if (!query.exec()) {
        lastError_ = query.lastError().text();
        return false;
    }
    return true;
}

bool DeliveryHistory::HasTable()
{
    return HasDeliveries(database_);
}

bool DeleteDeliveriesOfRunsGone(const QSqlDatabase& database, QString& error)
{
    // No table means no deliveries to delete, which counts as success.
    if (!HasDeliveries(database))
        return true;
    QSqlQuery query(database);
    // Deletes every row whose run id no longer appears in runs, so it must follow the deletion of
    // the runs.
    if (!query.exec(
            QStringLiteral("DELETE FROM deliveries WHERE run NOT IN (SELECT id FROM runs)"))) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

std::map<qint64, DeliveryRecord> DeliveryHistory::ForRuns(const std::vector<qint64>& runs)
{
    std::map<qint64, DeliveryRecord> found;
    // No ids or no table yet: an empty map, with no query run.
    if (runs.empty() || !HasTable())
        return found;
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    // Prepared once and executed per run, binding a new id each time.
    if (!query.prepare(QStringLiteral("SELECT run, task, recipients, state, attempts, reply,"
                                      " updated FROM deliveries WHERE run = ?")))
        throw std::runtime_error(query.lastError().text().toStdString());
    // A run without a row is absent from the map; a repeated id sets the same key again.
    for (const qint64 run : runs) {
        query.addBindValue(run);
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        if (query.next()) {
            // An unknown state name reads as Failed, and the stored milliseconds become a time
            // point again.
            found[run] = {
                query.value(0).toLongLong(),
                query.value(1).toString(),
                query.value(2).toString(),
                DeliveryStateFromName(query.value(3).toString()).value_or(DeliveryState::Failed),
                query.value(4).toInt(),
                query.value(5).toString(),
                SystemTimePoint(std::chrono::milliseconds(query.value(6).toLongLong()))};
        }
        // Releases the result before the next exec so the statement can be reused.
        query.finish();
    }
    return found;
}

/*
 * SQLite plumbing shared by the history tables: opening and closing named Qt connections, and
 * turning times and null strings into what their columns store.
 */
#include "HistorySql.h"

#include <QSqlError>

QString OpenHistoryConnection(QSqlDatabase& database, const QString& connectionName,
                              const QString& path, int busyTimeoutMs)
{
    // The caller keeps the name unique; the busy timeout is a connect option, so it is set before
    // open.
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    return database.open() ? QString() : database.lastError().text();
}

void CloseHistoryConnection(QSqlDatabase& database, const QString& connectionName)
{
    if (!database.isValid())
        return;
    database.close();
    // The handle is dropped before removeDatabase so that no copy of the connection is still in
    // use when Qt removes it.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

qint64 HistoryMilliseconds(SystemTimePoint instant)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
}

QString HistoryText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

#pragma once

#include "DateTime.h"

#include <QSqlDatabase>
#include <QString>

// What the history's tables share on their way to SQLite.

// Opens the history file as a connection of the given name, waiting up to
// busyTimeoutMs for another writer. Empty when open, else the driver's error.
QString OpenHistoryConnection(QSqlDatabase& database, const QString& connectionName,
                              const QString& path, int busyTimeoutMs);
// Closes the connection, if any, and lets Qt forget its name.
void CloseHistoryConnection(QSqlDatabase& database, const QString& connectionName);

// Times are stored as milliseconds since 1970 UTC.
qint64 HistoryMilliseconds(SystemTimePoint instant);

// Qt SQL binds a null QString as NULL; the text columns hold '' instead.
QString HistoryText(const QString& text);

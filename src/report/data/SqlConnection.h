#pragma once

#include "ConnectionDefinition.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The driver words a connection may name, in the order they are listed.
QStringList ConnectionDrivers();
// Why the word names no driver; empty when it does.
QString DriverProblem(const QString& driver);

// An open database connection of its own, closed and forgotten on
// destruction. SQLite files are opened read-only: a report only reads.
class TSqlConnection {
public:
    // Throws DataError naming the connection and the database's reason.
    TSqlConnection(const QString& name, const TConnectionDefinition& definition);
    ~TSqlConnection();

    TSqlConnection(const TSqlConnection&) = delete;
    TSqlConnection& operator=(const TSqlConnection&) = delete;

    QSqlDatabase Database() const;
    // The database's words about the error on one line, the password blanked out.
    QString Message(const QSqlError& error) const;

private:
    QString qtName_;
    QString password_;
};

#pragma once

#include "ConnectionDefinition.h"
#include "SqlDataSource.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A SQLite file made by a test: the statements are run on creation, then the
// file is closed, so that the report opens it as it would any other.
class PlantDatabase {
public:
    explicit PlantDatabase(const QStringList& statements);

    QString File() const { return folder_.filePath(QStringLiteral("plant.db")); }
    // Runs further statements; an SQL error fails the calling test.
    void Run(const QStringList& statements) const;
    // The single value of a query, as text.
    QString Scalar(const QString& query) const;
    // A data source knowing one connection, "plant", to the file.
    TSqlDataSource Source(qint64 maxRows = 0) const;

private:
    QTemporaryDir folder_;
};

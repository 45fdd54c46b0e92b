#include "PlantDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

template <typename Work> void WithDatabase(const QString& file, Work&& work)
{
    const QString name = QStringLiteral("test-setup");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        work(database);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

PlantDatabase::PlantDatabase(const QStringList& statements)
{
    Run(statements);
}

void PlantDatabase::Run(const QStringList& statements) const
{
    WithDatabase(File(), [&](QSqlDatabase& database) {
        for (const QString& statement : statements) {
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        }
    });
}

QString PlantDatabase::Scalar(const QString& text) const
{
    QString value;
    WithDatabase(File(), [&](QSqlDatabase& database) {
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(text) && query.next()) << text.toStdString();
        value = query.value(0).toString();
    });
    return value;
}

TSqlDataSource PlantDatabase::Source(qint64 maxRows) const
{
    const QString file = File();
    return TSqlDataSource(
        [file](const QString& name) -> std::optional<TConnectionDefinition> {
            if (name.compare(QStringLiteral("plant"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            TConnectionDefinition connection;
            connection.driver = QStringLiteral("sqlite");
            connection.database = file;
            return connection;
        },
        maxRows);
}

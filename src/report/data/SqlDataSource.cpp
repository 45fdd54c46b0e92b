#include "SqlDataSource.h"

#include "DataError.h"
#include "LimitError.h"
#include "ReportLimits.h"
#include "SqlConnection.h"
#include "SqlParameters.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

[[noreturn]] void Fail(const TDataSetDefinition& dataSet, const QString& reason)
{
    throw DataError(QStringLiteral("data set \"%1\": %2").arg(dataSet.name, reason), dataSet.name);
}

// SQLite keeps a moment as the text its own date functions write
// ("2026-12-13 08:00:00"); Qt's driver would give it another ("2026-12-13T08:00:00.000"),
// which compares wrongly with such texts. Other databases take the value itself.
QVariant SqlValue(const QVariant& value, const QString& driver)
{
    if (driver == u"QSQLITE" && value.typeId() == QMetaType::QDateTime)
        return value.isNull()
                   ? QVariant(QMetaType(QMetaType::QString))
                   : QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return value;
}

} // namespace

TSqlDataSource::TSqlDataSource(TConnectionResolver resolver, qint64 maxRows)
    : resolver_(std::move(resolver)), maxRows_(maxRows)
{}

TSqlDataSource::~TSqlDataSource() = default;

TSqlConnection& TSqlDataSource::Connection(const TDataSetDefinition& dataSet)
{
    const QString key = dataSet.connection.toCaseFolded();
    if (const auto found = open_.constFind(key); found != open_.constEnd())
        return **found;
    const std::optional<TConnectionDefinition> definition = resolver_(dataSet.connection);
    if (!definition)
        Fail(dataSet, QStringLiteral("there is no connection \"%1\"").arg(dataSet.connection));
    try {
        auto connection = std::make_shared<TSqlConnection>(dataSet.connection, *definition);
        return **open_.insert(key, std::move(connection));
    } catch (const DataError& error) {
        Fail(dataSet, error.Message());
    }
}

TDataTable TSqlDataSource::Fetch(const TDataSetDefinition& dataSet,
                                 const TParameterLookup& parameters)
{
    TSqlConnection& connection = Connection(dataSet);
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    if (!query.prepare(dataSet.sql))
        Fail(dataSet, connection.Message(query.lastError()));
    for (const QString& name : SqlParameterNames(dataSet.sql)) {
        const std::optional<QVariant> value = parameters(name);
        if (!value)
            Fail(dataSet, QStringLiteral("no variable gives the parameter :%1").arg(name));
        query.bindValue(u':' + name, SqlValue(*value, connection.Database().driverName()));
    }
    if (!query.exec())
        Fail(dataSet, connection.Message(query.lastError()));
    TDataTable table;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        table.columns << record.fieldName(i);
    while (query.next()) {
        if (Exceeds(table.rows.size() + 1, maxRows_))
            throw LimitError(QStringLiteral("data set \"%1\" returns more than %2 rows, the limit")
                                 .arg(dataSet.name)
                                 .arg(maxRows_));
        QVariantList row;
        row.reserve(table.columns.size());
        for (int i = 0; i < table.columns.size(); ++i)
            row << query.value(i);
        table.rows << std::move(row);
    }
    if (query.lastError().isValid())
        Fail(dataSet, connection.Message(query.lastError()));
    return table;
}

/*
 * Runs a data set's query once for the designer and returns its column names and first rows, or a
 * message. RunDataSetTrial resolves the connection by name, opens its own TSqlConnection, prepares
 * the SQL, binds each parameter named in it through the lookup, and then fetches rows. Columns are
 * described only after the rows are read, because IsNumberColumn falls back on the fetched values
 * when the driver's field type is not numeric. Every failure returns at once with the message set.
 */
#include "DataSetTrial.h"

#include "DataError.h"
#include "SqlConnection.h"
#include "SqlParameters.h"
#include "TfrxResources.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

bool IsNumberType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// SQLite gives a column's declared type only for plain columns, so a
// column of computed values is a number when every value shown is one.
bool IsNumberColumn(const QSqlField& field, const QList<QVariantList>& rows, qsizetype column)
{
    // A numeric field type decides the question without looking at the values.
    if (IsNumberType(field.metaType()))
        return true;
    bool any = false;
    for (const QVariantList& row : rows) {
        const QVariant& value = row[column];
        // Nulls say nothing about the type, so a column holding only nulls, or one with no rows,
        // gets false because any stays false.
        if (value.isNull())
            continue;
        if (!IsNumberType(value.metaType()))
            return false;
        any = true;
    }
    return any;
}

} // namespace

TTrialResult RunDataSetTrial(const TDataSetDefinition& dataSet,
                             const TConnectionResolver& connections,
                             const TParameterLookup& parameters, int maxRows)
{
    TTrialResult result;
    const std::optional<TConnectionDefinition> definition = connections(dataSet.connection);
    if (!definition) {
        result.message = Localize(QStringLiteral("qr1466"), QStringLiteral("Нет подключения «%1»"))
                             .arg(dataSet.connection);
        return result;
    }
    try {
        TSqlConnection connection(dataSet.connection, *definition);
        QSqlQuery query(connection.Database());
        // Forward-only lets the driver hand rows over one at a time instead of caching them.
        query.setForwardOnly(true);
        if (!query.prepare(dataSet.sql)) {
            result.message = connection.Message(query.lastError());
            return result;
        }
        // Each name in the SQL must get a value, or the trial stops before the query runs, and
        // each is bound as ":name".
        for (const QString& name : SqlParameterNames(dataSet.sql)) {
            const std::optional<QVariant> value = parameters(name);
            if (!value) {
                result.message = Localize(QStringLiteral("qr1467"),
                                          QStringLiteral("Параметру :%1 не задано значение"))
                                     .arg(name);
                return result;
            }
            query.bindValue(u':' + name, *value);
        }
        if (!query.exec()) {
            result.message = connection.Message(query.lastError());
            return result;
        }
        const QSqlRecord record = query.record();
        // The row limit is checked before next(), so no row beyond maxRows is fetched; a maxRows
        // of 0 or less fetches none.
        while (result.rows.size() < maxRows && query.next()) {
            QVariantList row;
            for (int i = 0; i < record.count(); ++i)
                row << query.value(i);
            result.rows << std::move(row);
        }
        // Catches an error that occurred while fetching, after exec had succeeded.
        if (query.lastError().isValid()) {
            result.message = connection.Message(query.lastError());
            return result;
        }
        for (int i = 0; i < record.count(); ++i)
            result.columns << TColumnInfo{record.fieldName(i),
                                          IsNumberColumn(record.field(i), result.rows, i)};
        // Releases the result set before the connection is closed at the end of the scope.
        query.finish();
    } catch (const DataError& error) {
        result.message = error.Message();
    }
    return result;
}

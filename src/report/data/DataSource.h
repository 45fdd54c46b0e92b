#pragma once

#include "DataTable.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>

// A query of a template: its name, the connection it runs on (defined
// outside the template) and its SQL with ":Name" parameters.
struct TDataSetDefinition {
    QString name;
    QString connection;
    QString sql;

    friend bool operator==(const TDataSetDefinition&, const TDataSetDefinition&) = default;
};

// The value of a query's parameter by name; nothing when no variable has it.
using TParameterLookup = std::function<std::optional<QVariant>(QStringView name)>;

// Where a report's data sets get their rows.
class TDataSource {
public:
    virtual ~TDataSource() = default;
    // Runs the data set with every parameter bound from `parameters`; throws DataError.
    virtual TDataTable Fetch(const TDataSetDefinition& dataSet,
                             const TParameterLookup& parameters) = 0;
};

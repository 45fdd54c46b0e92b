#pragma once

#include "ConnectionDefinition.h"
#include "DataSource.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class TSqlConnection;

// The definition of a named connection; nothing when there is none.
using TConnectionResolver =
    std::function<std::optional<TConnectionDefinition>(const QString& name)>;

// Runs data sets over Qt SQL. Each named connection is opened once, on its
// first query, and closed with the source. A data set may return at most
// maxRows rows (0: no limit): fetching stops at the first row beyond, which
// throws LimitError.
class TSqlDataSource final : public TDataSource {
public:
    explicit TSqlDataSource(TConnectionResolver resolver, qint64 maxRows = 0);
    ~TSqlDataSource() override;

    // Every ":Name" parameter is bound, never put into the text; a parameter
    // that has no value is an error.
    TDataTable Fetch(const TDataSetDefinition& dataSet,
                     const TParameterLookup& parameters) override;

private:
    TSqlConnection& Connection(const TDataSetDefinition& dataSet);

    TConnectionResolver resolver_;
    qint64 maxRows_;
    QHash<QString, std::shared_ptr<TSqlConnection>> open_; // by case-folded name
};

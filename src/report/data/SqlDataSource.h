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
// first query, and closed with the source.
class TSqlDataSource final : public TDataSource {
public:
    explicit TSqlDataSource(TConnectionResolver resolver);
    ~TSqlDataSource() override;

    // Every ":Name" parameter is bound, never put into the text; a parameter
    // that has no value is an error.
    TDataTable Fetch(const TDataSetDefinition& dataSet,
                     const TParameterLookup& parameters) override;

private:
    TSqlConnection& Connection(const TDataSetDefinition& dataSet);

    TConnectionResolver resolver_;
    QHash<QString, std::shared_ptr<TSqlConnection>> open_; // by case-folded name
};

#pragma once

#include "ReportError.h"

// A database that could not be reached or a query it refused. The message
// names the connection or data set and carries the database's own words,
// never a password; the data set's name is also kept apart from them.
class DataError : public ReportError {
public:
    explicit DataError(const QString& message, QString dataSet = {})
        : ReportError(message), dataSet_(std::move(dataSet))
    {}

    // Empty when no data set was being read.
    const QString& DataSet() const { return dataSet_; }

private:
    QString dataSet_;
};

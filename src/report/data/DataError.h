#pragma once

#include "ReportError.h"

// A database that could not be reached or a query it refused. The message
// names the connection or data set and carries the database's own words,
// never a password.
class DataError : public ReportError {
public:
    using ReportError::ReportError;
};

#pragma once

#include "ReportError.h"

// A report that would go beyond one of its limits (TReportLimits): a
// template too large, or too many rows, pages or chart points.
class LimitError : public ReportError {
public:
    using ReportError::ReportError;
};

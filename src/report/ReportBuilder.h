#pragma once

#include "DataSource.h"
#include "ReportLimits.h"
#include "ReportObjects.h"
#include "ReportTemplate.h"
#include "ReportVariables.h"

#include <QDateTime>

// Lays the template's bands out on pages and fills in the placeholders.
//
// Texts are filled in as TPlaceholderText says. A name stands for, first
// match wins: a field of the current row and then of its master rows
// ("Line" is the row's number, from 1), "Page" and "TotalPages", `values`
// (the run's variables), the template's own variables, and "Date" and
// "Time" of `runTime`. A total such as "SUM(Qty * Price)" runs over the rows
// of the group or data band it is in, of the page in the page header and
// footer, and of the whole report elsewhere. A conditional text takes its
// look where its condition is true.
//
// Data sets run on `data`, their parameters bound from the variables (and
// for a detail band from its master row first). Throws ReportError, DataError
// when a data set fails, or LimitError when the report would run to more
// pages than limits.pages or a chart to more points than limits.chartPoints
// (the rows are the data source's to bound).
TPreparedReport BuildReport(const TReportTemplate& report, const TReportVariables& values,
                            const QDateTime& runTime, TDataSource* data = nullptr,
                            const TReportLimits& limits = {});

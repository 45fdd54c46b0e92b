#pragma once

#include "ReportObjects.h"
#include "ReportTemplate.h"
#include "ReportVariables.h"

#include <QDateTime>

// Lays the template's bands out on pages and fills in the placeholders.
//
// A placeholder's name is looked up, first match wins, in: the fields of the
// current row ("Line" is the row's number, from 1), "Page" and "TotalPages",
// `values` (the run's variables), the template's own variables, and "Date"
// and "Time" of `runTime` in the template's formats.
TPreparedReport BuildReport(const TReportTemplate& report, const TReportVariables& values,
                            const QDateTime& runTime);

#pragma once

#include "DataTable.h"
#include "ReportObjects.h"
#include "ReportTemplate.h"
#include "ValueFormat.h"

// The rows a chart draws: [first, end) of the table.
struct TChartRows {
    const TDataTable* table;
    qsizetype first;
    qsizetype end;
};

// A category per row, a value per row and series. Throws ReportError when
// a field the chart names is no column of the rows, LimitError when the rows
// times the series (at least one) are more than maxPoints (0: no limit).
TChartObject BuildChart(const TChartTemplate& chart, const TChartRows& rows,
                        const TValueFormatter& formatter, qint64 maxPoints = 0);

// The colour series number `index` gets when the template gives none.
QColor ChartColor(qsizetype index);

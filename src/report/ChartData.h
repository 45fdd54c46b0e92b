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
// a field the chart names is no column of the rows.
TChartObject BuildChart(const TChartTemplate& chart, const TChartRows& rows,
                        const TValueFormatter& formatter);

// The colour series number `index` gets when the template gives none.
QColor ChartColor(qsizetype index);

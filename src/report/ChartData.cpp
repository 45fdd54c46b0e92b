#include "ChartData.h"

#include "LimitError.h"
#include "ReportLimits.h"

#include <algorithm>

namespace {

qsizetype Column(const TDataTable& table, const QString& field)
{
    const qsizetype column = table.ColumnIndex(field);
    if (column < 0)
        throw ReportError(QStringLiteral("the chart's field \"%1\" is no column of its rows (%2)")
                              .arg(field, table.columns.join(QStringLiteral(", "))));
    return column;
}

} // namespace

QColor ChartColor(qsizetype index)
{
    static const QColor palette[] = {QColor(0x33, 0x66, 0xcc), QColor(0xdc, 0x39, 0x12),
                                     QColor(0xff, 0x99, 0x00), QColor(0x10, 0x96, 0x18),
                                     QColor(0x99, 0x00, 0x99), QColor(0x00, 0x99, 0xc6)};
    return palette[index % std::size(palette)];
}

TChartObject BuildChart(const TChartTemplate& chart, const TChartRows& rows,
                        const TValueFormatter& formatter, qint64 maxPoints)
{
    const qint64 points =
        static_cast<qint64>(rows.end - rows.first) * std::max<qint64>(1, chart.series.size());
    if (Exceeds(points, maxPoints))
        throw LimitError(QStringLiteral("a chart would draw %1 points, more than the limit of %2")
                             .arg(points)
                             .arg(maxPoints));
    TChartObject built;
    built.bounds = chart.bounds;
    built.title = chart.title;
    built.xTitle = chart.xTitle;
    built.yTitle = chart.yTitle;
    built.legend = chart.legend;
    const TDataTable& table = *rows.table;
    const qsizetype category = Column(table, chart.category);
    for (qsizetype row = rows.first; row < rows.end; ++row)
        built.categories << formatter.Format(table.rows[row][category], chart.categoryFormat);
    for (qsizetype i = 0; i < chart.series.size(); ++i) {
        const TChartSeriesTemplate& series = chart.series[i];
        const qsizetype column = Column(table, series.field);
        TChartSeries values;
        values.title = series.title.isEmpty() ? table.columns[column] : series.title;
        values.color = series.color.isValid() ? series.color : ChartColor(i);
        values.kind = series.kind.value_or(chart.kind);
        values.values.reserve(rows.end - rows.first);
        for (qsizetype row = rows.first; row < rows.end; ++row)
            values.values << NumberOf(table.rows[row][column], formatter.Locale());
        built.series << std::move(values);
    }
    return built;
}

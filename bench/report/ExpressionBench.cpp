// What computing in texts costs while a report is built: every row's texts
// as plain names, and the same texts as expressions with functions and a
// total. The expressions are parsed once per text, so the two stay close.
//   QT_QPA_PLATFORM=offscreen bench_report_expressions

#include "ReportBuilder.h"
#include "ReportTemplateXml.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 10000;

QByteArray Template(const char* rowText)
{
    return QStringLiteral(
               "<Report Locale=\"ru_RU\"><Page><Data Height=\"5\" Source=\"Rows\" "
               "Columns=\"unit;plan;fact\"><Group Field=\"unit\"><Footer Height=\"5\"><Text "
               "Left=\"0\" Top=\"0\" Width=\"180\" Height=\"5\">[SUM(fact):0.0]</Text></Footer>"
               "</Group><Text Left=\"0\" Top=\"0\" Width=\"180\" Height=\"5\">%1</Text></Data>"
               "</Page></Report>")
        .arg(QString::fromUtf8(rowText).toHtmlEscaped())
        .toUtf8();
}

TReportVariables Values()
{
    QStringList rows;
    for (int row = 0; row < Rows; ++row)
        rows << QStringLiteral("Unit %1;50;%2").arg(row / 100).arg(40 + row % 20);
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), rows.join(u'|'));
    return values;
}

void Build(benchmark::State& state, const char* rowText)
{
    const TReportTemplate report = ReadReportTemplate(Template(rowText));
    const TReportVariables values = Values();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildReport(report, values, QDateTime::currentDateTime()));
    state.SetItemsProcessed(state.iterations() * Rows);
}

void PlainNames(benchmark::State& state)
{
    Build(state, "[Line] [unit] [plan:0.0] [fact:0.0]");
}
BENCHMARK(PlainNames)->Unit(benchmark::kMillisecond);

void Expressions(benchmark::State& state)
{
    Build(state, "[Line * 2] [UpperCase(unit)] [IIF(fact < plan, 'short', 'ok')] "
                 "[fact / plan * 100:0.0] [SUM(fact * 2):0.0]");
}
BENCHMARK(Expressions)->Unit(benchmark::kMillisecond);

} // namespace

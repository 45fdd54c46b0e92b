// A report from a database as docvane makes it: rows from SQLite grouped by
// 20 units, each group with its totals and a chart, the report's totals and
// a chart of all units, written as PDF. Run offscreen:
//   QT_QPA_PLATFORM=offscreen bench_report_data
// "peak_rss_mb" is the process's peak resident memory after the run.

#include "ExportFilter.h"
#include "Report.h"
#include "SqlDataSource.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int Units = 20;

const char* const Template = R"(<Report Name="Bench" Locale="ru_RU">
  <DataSet Name="Rows" Connection="plant">
    SELECT unit, moment, plan, fact FROM counters WHERE moment >= :From ORDER BY unit, moment
  </DataSet>
  <DataSet Name="PerUnit" Connection="plant">
    SELECT unit, SUM(plan) AS plan, SUM(fact) AS fact FROM counters GROUP BY unit ORDER BY unit
  </DataSet>
  <Page Width="210" Height="297" LeftMargin="15" TopMargin="12" RightMargin="15" BottomMargin="12">
    <PageHeader Height="8"><Text Left="0" Top="0" Width="180" Height="6">[Page] / [TotalPages]</Text></PageHeader>
    <Data Height="5" DataSet="Rows">
      <Header Height="6"><Text Left="0" Top="0" Width="180" Height="6" Bold="true">Moment Plan Fact</Text></Header>
      <Group Field="unit" RepeatHeader="true">
        <Header Height="6"><Text Left="0" Top="0" Width="180" Height="6" Bold="true">[unit]</Text></Header>
        <Footer Height="50">
          <Text Left="0" Top="0" Width="180" Height="6">[SUM(plan):0.0] [SUM(fact):0.0] [AVG(fact):0.00] [MIN(fact)] [MAX(fact)] [COUNT()]</Text>
          <Chart Left="0" Top="6" Width="180" Height="44" Category="moment" CategoryFormat="dd HH">
            <Series Field="fact"/><Series Field="plan" Type="Line"/>
          </Chart>
        </Footer>
      </Group>
      <Text Left="0" Top="0" Width="60" Height="5" Frame="true">[moment:dd.MM.yyyy HH:mm]</Text>
      <Text Left="60" Top="0" Width="60" Height="5" Frame="true" Align="Right">[plan:0.0]</Text>
      <Text Left="120" Top="0" Width="60" Height="5" Frame="true" Align="Right" Condition="fact &lt; plan" ConditionFill="#ffd6d6">[fact:0.0]</Text>
      <Footer Height="8"><Text Left="0" Top="0" Width="180" Height="6">[SUM(plan):#,##0.0] [SUM(fact):#,##0.0]</Text></Footer>
    </Data>
    <Band Height="80">
      <Chart Left="0" Top="0" Width="180" Height="80" DataSet="PerUnit" Category="unit">
        <Series Field="plan"/><Series Field="fact"/>
      </Chart>
    </Band>
    <PageFooter Height="8"><Text Left="0" Top="0" Width="180" Height="6">[SUM(fact):0.0]</Text></PageFooter>
  </Page>
</Report>
)";

// A SQLite file of `rows` hourly counters spread over the units.
void MakeDatabase(const QString& file, int rows)
{
    const QString name = QStringLiteral("bench-setup");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        database.open();
        QSqlQuery query(database);
        query.exec(
            QStringLiteral("CREATE TABLE counters (unit TEXT, moment TEXT, plan REAL, fact REAL)"));
        database.transaction();
        query.prepare(QStringLiteral("INSERT INTO counters VALUES (?, ?, ?, ?)"));
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        for (int row = 0; row < rows; ++row) {
            const int unit = row % Units;
            query.addBindValue(QStringLiteral("Unit %1").arg(unit + 1, 2, 10, QChar(u'0')));
            query.addBindValue(
                start.addSecs(3600LL * (row / Units)).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            query.addBindValue(50.0);
            query.addBindValue(40 + (row * 7919 % 200) / 10.0);
            query.exec();
        }
        database.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void SQLiteToPdf(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("plant.db"));
    const QString templateFile = folder.filePath(QStringLiteral("bench.fr3"));
    const QString pdf = folder.filePath(QStringLiteral("bench.pdf"));
    MakeDatabase(database, static_cast<int>(state.range(0)));
    QFile file(templateFile);
    file.open(QIODevice::WriteOnly);
    file.write(Template);
    file.close();
    TReportVariables values;
    values.Set(QStringLiteral("From"), QStringLiteral("2026-01-01"));
    qsizetype pages = 0;
    for (auto _ : state) {
        TSqlDataSource data([&](const QString&) {
            TConnectionDefinition connection;
            connection.driver = QStringLiteral("sqlite");
            connection.database = database;
            return std::optional(connection);
        });
        TReport report;
        if (!report.Prepare(templateFile, values, QDateTime::currentDateTime(), &data) ||
            !report.Export(*FindExportFilter(u"pdf"), pdf)) {
            state.SkipWithError(report.Errors().join(u'\n').toStdString().c_str());
            return;
        }
        pages = report.Prepared().pages.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pdf_mb"] = static_cast<double>(QFile(pdf).size()) / 1e6;
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(SQLiteToPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

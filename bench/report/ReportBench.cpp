// The report's two costs a user waits for: the generator building and writing
// a 100-page report, and the preview opening it up to the first page drawn.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_report

#include "Report.h"
#include "ReportForm.h"
#include "ReportPreview.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The sample daily report runs to exactly 100 pages with this many rows.
constexpr int Pages = 100;
constexpr int Rows100Pages = 3392;

QString Rows()
{
    QStringList rows;
    for (int row = 1; row <= Rows100Pages; ++row)
        rows << QStringLiteral("Печь %1;1200;%2;норма").arg(row).arg(1100 + row % 200);
    return rows.join(u'|');
}

TReportVariables Values()
{
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), Rows());
    values.Set(QStringLiteral("Operator"), QStringLiteral("Иванов И. И."));
    return values;
}

const QString Template = QStringLiteral(EXAMPLES_FOLDER "/daily-report.fr3");

void BuildAndWrite100Pages(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString prepared = QDir(folder.path()).filePath(QStringLiteral("taskvane.fp3"));
    const TReportVariables values = Values();
    for (auto _ : state) {
        TReport report;
        if (!report.Prepare(Template, values, QDateTime::currentDateTime()) ||
            !report.SavePreparedReport(prepared)) {
            state.SkipWithError(report.Errors().join(u'\n').toStdString().c_str());
            return;
        }
        if (report.Prepared().pages.size() != Pages) {
            state.SkipWithError("the report does not have 100 pages");
            return;
        }
    }
}
BENCHMARK(BuildAndWrite100Pages)->Unit(benchmark::kMillisecond);

void OpenInPreview(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString prepared = QDir(folder.path()).filePath(QStringLiteral("taskvane.fp3"));
    TReport report;
    if (!report.Prepare(Template, Values(), QDateTime::currentDateTime()) ||
        !report.SavePreparedReport(prepared)) {
        state.SkipWithError("cannot prepare the report");
        return;
    }
    for (auto _ : state) {
        auto form = std::make_unique<TReportForm>();
        form->LoadPreparedReport(prepared);
        form->showMaximized();
        // Drawn now rather than when the event loop comes round to it.
        form->findChild<TReportPreview*>(QStringLiteral("frxPreview"))->viewport()->repaint();
        state.PauseTiming();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(OpenInPreview)->Unit(benchmark::kMillisecond);

void ExportPdf100Pages(benchmark::State& state)
{
    const QTemporaryDir folder;
    TReport report;
    if (!report.Prepare(Template, Values(), QDateTime::currentDateTime())) {
        state.SkipWithError("cannot prepare the report");
        return;
    }
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        if (!report.Export(*FindExportFilter(u"pdf"), pdf)) {
            state.SkipWithError("export failed");
            return;
        }
    }
}
BENCHMARK(ExportPdf100Pages)->Unit(benchmark::kMillisecond);

} // namespace

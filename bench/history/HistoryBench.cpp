// What the run history costs: recording one run on the planning thread, and
// the first page of one task's runs in a history of 100 000 rows. The
// database lives in the current folder, on the disk the program folder
// would be on, not in a memory file system.

#include "Clock.h"
#include "RunHistory.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int TotalRows = 100000;
constexpr int TaskCount = 100;
constexpr int PageSize = 50;

QString TaskName(int index)
{
    return QStringLiteral("Задача %1").arg(index);
}

RunRecord Run(int index, SystemTimePoint queued)
{
    RunRecord run;
    run.task = TaskName(index % TaskCount);
    run.requester = index % 7 == 0 ? RunRequester::OpcClient : RunRequester::Schedule;
    run.client = index % 7 == 0 ? QStringLiteral("SCADA") : QString();
    run.queued = queued;
    run.started = queued + 5ms;
    run.ended = queued + 3s;
    run.outcome = index % 53 == 0 ? RunOutcome::Ended(2, "docvane: template missing\n")
                                  : RunOutcome::Success();
    run.command = QStringLiteral("\"/srv/reports/%1.fr3\" -csilent \"-vShop=2\" "
                                 "\"-cexport:pdf:/srv/out/%1.pdf\"")
                      .arg(run.task);
    return run;
}

QString WorkFolderTemplate()
{
    return QDir::current().filePath(QStringLiteral("history-bench-XXXXXX"));
}

// Milliseconds of the middle iteration, for the figure the planning thread is held to.
void ReportMedian(benchmark::State& state, std::vector<double>& milliseconds)
{
    if (milliseconds.empty())
        return;
    std::nth_element(milliseconds.begin(), milliseconds.begin() + milliseconds.size() / 2,
                     milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
}

void BM_RecordRun(benchmark::State& state)
{
    QTemporaryDir dir(WorkFolderTemplate());
    RunHistory history(dir.filePath(RunHistory::FileName()), TheSystemClock());
    if (!history.Open()) {
        state.SkipWithError(history.LastError().toUtf8().constData());
        return;
    }
    std::vector<double> milliseconds;
    int index = 0;
    for (auto _ : state) {
        RunRecord run = Run(index++, TheSystemClock().Now());
        const auto start = std::chrono::steady_clock::now();
        const bool recorded = history.Record(run);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!recorded)
            state.SkipWithError("a run was not recorded");
    }
    ReportMedian(state, milliseconds);
}
BENCHMARK(BM_RecordRun)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// One history of TotalRows runs spread over TaskCount tasks and 90 days,
// filled once for the queries below.
struct FilledHistory {
    FilledHistory() : dir(WorkFolderTemplate())
    {
        history =
            std::make_unique<RunHistory>(dir.filePath(RunHistory::FileName()), TheSystemClock());
        history->Open();
        const SystemTimePoint now = TheSystemClock().Now();
        const auto step =
            std::chrono::duration_cast<SystemTimePoint::duration>(std::chrono::days(90)) /
            TotalRows;
        for (int index = 0; index < TotalRows; ++index) {
            RunRecord run = Run(index, now - std::chrono::days(90) + step * index);
            history->Record(run);
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<RunHistory> history;
};

FilledHistory& TheFilledHistory()
{
    static FilledHistory filled;
    return filled;
}

RunHistory& Filled()
{
    return *TheFilledHistory().history;
}

QString FilledPath()
{
    return TheFilledHistory().dir.filePath(RunHistory::FileName());
}

void MeasurePages(benchmark::State& state, const RunQuery& query)
{
    RunHistory& history = Filled();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<RunRecord> page = history.Runs(query);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (page.empty())
            state.SkipWithError("the page is empty");
        benchmark::DoNotOptimize(page);
    }
    ReportMedian(state, milliseconds);
}

void BM_FirstPageOfOneTask(benchmark::State& state)
{
    MeasurePages(state, {.task = TaskName(42), .limit = PageSize});
}
BENCHMARK(BM_FirstPageOfOneTask)->Unit(benchmark::kMicrosecond);

// A rare outcome of one task (about one run in 53 fails), found through its own index.
void BM_FirstPageOfOneTasksFailures(benchmark::State& state)
{
    MeasurePages(state,
                 {.task = TaskName(42), .outcome = RunOutcomeKind::Failed, .limit = PageSize});
}
BENCHMARK(BM_FirstPageOfOneTasksFailures)->Unit(benchmark::kMicrosecond);

// Opening at start: the check of every page, the schema, the pruning (nothing
// to prune here).
void BM_OpenFilledHistory(benchmark::State& state)
{
    const QString path = FilledPath();
    for (auto _ : state) {
        RunHistory history(path, TheSystemClock());
        if (!history.Open())
            state.SkipWithError("the history did not open");
    }
}
BENCHMARK(BM_OpenFilledHistory)->Unit(benchmark::kMillisecond);

// The first page of every task's runs, as `taskvane-admin history` with no task reads.
void BM_FirstPageOfAllTasks(benchmark::State& state)
{
    MeasurePages(state, {.limit = PageSize});
}
BENCHMARK(BM_FirstPageOfAllTasks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

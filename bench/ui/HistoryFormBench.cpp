// The History dialog over a run history of 100 000 rows spread over 100
// tasks: from the command to one task's first page laid out in the dialog.
// The database lives in the current folder, on the disk the program folder
// would be on, not in a memory file system.

#include "HistoryForm.h"
#include "RunHistory.h"
#include "RunHistoryModel.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int TotalRows = 100000;
constexpr int TaskCount = 100;

QString TaskName(int index)
{
    return QStringLiteral("Сменный отчет цеха %1").arg(index);
}

// The history, filled once for every benchmark of this program.
class FilledHistory {
public:
    FilledHistory() : dir_(QDir::current().filePath(QStringLiteral("history-form-bench-XXXXXX")))
    {
        RunHistory history(File(), TheSystemClock(), 0);
        filled_ = history.Open();
        const SystemTimePoint newest = TheSystemClock().Now();
        for (int index = 0; filled_ && index < TotalRows; ++index) {
            RunRecord run;
            run.task = TaskName(index % TaskCount);
            run.queued = newest - std::chrono::minutes(TotalRows - index);
            run.started = run.queued + 1s;
            run.ended = run.queued + 3s;
            run.outcome = index % 53 == 0 ? RunOutcome::Ended(2, "docvane: template missing\n")
                                          : RunOutcome::Success();
            run.command = QStringLiteral("\"/srv/reports/%1.fr3\" -csilent").arg(run.task);
            filled_ = history.Record(run);
        }
    }

    QString File() const { return dir_.filePath(RunHistory::FileName()); }
    bool Filled() const { return filled_; }

private:
    QTemporaryDir dir_;
    bool filled_ = false;
};

const FilledHistory& TheHistory()
{
    static const FilledHistory history;
    return history;
}

// Opening the dialog reads the first page; grabbing it lays the page out and
// paints it, as the first look at the dialog does.
void BM_HistoryFormFirstPage(benchmark::State& state)
{
    const FilledHistory& history = TheHistory();
    if (!history.Filled()) {
        state.SkipWithError("the history could not be filled");
        return;
    }
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        THistoryForm dialog(TaskName(42), history.File());
        const QPixmap shown = dialog.grab();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // Laid out before it is shown, the view may ask for the next page as well.
        if (!dialog.Model() || dialog.Model()->rowCount() < RunHistoryModel::PageSize)
            state.SkipWithError("the first page is not full");
        benchmark::DoNotOptimize(shown);
    }
    std::nth_element(milliseconds.begin(), milliseconds.begin() + milliseconds.size() / 2,
                     milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
}
BENCHMARK(BM_HistoryFormFirstPage)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

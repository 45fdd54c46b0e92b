// The look-ups that every task construction and every OPC request make (the
// tick over many tasks is the Planner's: bench/execution).

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Tag.h"
#include "TagsList.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int TaskCount = 10000;

// The process-wide lists, as start-up creates them.
struct Globals {
    Globals() { TasksList = new TLaunchTasksList(true); }
    ~Globals()
    {
        delete TasksList;
        TasksList = nullptr;
    }
};

void BM_CreateTasks(benchmark::State& state)
{
    const Globals globals;
    for (auto _ : state) {
        for (int i = 0; i < TaskCount; ++i)
            TasksList->Add(new TLaunchTask);
        state.PauseTiming();
        TasksList->Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateTasks)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FindByItemId(benchmark::State& state)
{
    constexpr int TagCount = 50000;
    TTagsList tags(true);
    std::vector<QString> ids;
    for (int i = 0; i < TagCount; ++i) {
        auto* tag = new TSystemTag;
        tag->SetItemId(QStringLiteral("Задача %1.Params.Ключ").arg(i));
        tags.Add(tag);
        ids.push_back(tag->ItemId());
    }
    tags.FindByItemId(ids.front()); // the index is built once, not per request
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(tags.FindByItemId(ids[static_cast<size_t>(i * 5 % TagCount)]));
    }
}
BENCHMARK(BM_FindByItemId)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

// How soon a queued task's generator is running, and what the idle planning
// thread costs while it polls an empty queue.

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "LaunchThread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

long long MonotonicNs(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Globals {
    Globals() { TasksList = new TLaunchTasksList(true); }
    ~Globals() { delete TasksList; }
};

void BM_QueueToGeneratorRunning(benchmark::State& state)
{
    const Globals globals;
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    auto* task = new TLaunchTask;
    task->path = marker;
    TasksList->Add(task);
    TLaunchThread thread([](const QString&) {}, QStringLiteral(TASKVANE_MARKER_FOLDER));
    for (auto _ : state) {
        QFile::remove(marker);
        const long long queued = MonotonicNs();
        thread.Enqueue(*task, task->RequestNow(RunRequester::Window));
        while (task->busy)
            QThread::usleep(200);
        QFile file(marker);
        file.open(QIODevice::ReadOnly);
        const long long started = file.readAll().trimmed().toLongLong();
        state.SetIterationTime(static_cast<double>(started - queued) / 1e9);
    }
}
BENCHMARK(BM_QueueToGeneratorRunning)
    ->UseManualTime()
    ->Iterations(50)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_IdlePolling(benchmark::State& state)
{
    const Globals globals;
    for (auto _ : state) {
        TLaunchThread thread([](const QString&) {}, QDir::tempPath());
        const long long wallStart = MonotonicNs();
        const long long cpuStart = MonotonicNs(CLOCK_PROCESS_CPUTIME_ID);
        QThread::sleep(2);
        const long long cpu = MonotonicNs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const long long wall = MonotonicNs() - wallStart;
        state.counters["cpu_percent_of_one_core"] =
            100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
    }
}
BENCHMARK(BM_IdlePolling)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

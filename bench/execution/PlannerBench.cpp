// The Planner over a large list: one tick of the due tests, and an OPC
// client's write of ExportPath from the item server to the task's field.

#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Planner.h"
#include "PlannerItems.h"
#include "Tag.h"
#include "TagsList.h"
#include "TaskvaneOpc.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int TaskCount = 10000;

// The process-wide lists and a Planner with planning on over TaskCount tasks
// with two parameters each, none due again (once, in 2014).
struct PlannerFixture {
    PlannerFixture()
    {
        TagsList = new TTagsList(false);
        TasksList = new TLaunchTasksList(true);
        planner = std::make_unique<Planner>(
            *TasksList, PlannerEnvironment{folder.path(), &settings, folder.path()});
        for (int i = 0; i < TaskCount; ++i) {
            auto task = std::make_unique<TLaunchTask>();
            task->SetName(QStringLiteral("Сменный отчет %1").arg(i));
            task->interval = IntervalOnce;
            task->AddParam(QStringLiteral("Дата"), QStringLiteral("01.03.2026"));
            task->AddParam(QStringLiteral("Цех"), QString::number(i));
            planner->AddTask(std::move(task));
        }
        items = std::make_unique<PlannerItems>(*planner, *TagsList);
        planner->StartPlanning();
    }
    ~PlannerFixture()
    {
        items.reset();
        planner.reset();
        delete TasksList;
        TasksList = nullptr;
        delete TagsList;
        TagsList = nullptr;
    }

    QTemporaryDir folder;
    FileSettingsStore settings{folder.filePath(QStringLiteral("registry"))};
    std::unique_ptr<Planner> planner;
    std::unique_ptr<PlannerItems> items;
};

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "bench_planner";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

void BM_PlannerTick(benchmark::State& state)
{
    Application();
    PlannerFixture fixture;
    for (auto _ : state)
        fixture.planner->Tick();
}
BENCHMARK(BM_PlannerTick)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// From the item server's write (as the OPC UA layer calls it, the file guard
// letting the path through) to the task's exportpath, with planning on.
void BM_ExportPathWrite(benchmark::State& state)
{
    Application();
    PlannerFixture fixture;
    TaskvaneOpc opc;
    opc.SetFileGuard([](ClientFileUse, const QString&) { return true; });
    TLaunchTask& task = *TasksList->Items(TaskCount / 2);
    const OpcItemHandle handle =
        TagsList->FindByItemId(task.Name() + QStringLiteral(".ExportPath"))->Handle();
    const QString paths[] = {QStringLiteral("/srv/out/a.pdf"), QStringLiteral("/srv/out/b.pdf")};
    int written = 0;
    for (auto _ : state) {
        const QString& path = paths[++written % 2];
        opc.WriteItemValueFor(handle, OpcValue(path), {QStringLiteral("SCADA"), {}});
        if (task.exportpath != path) {
            state.SkipWithError("the write did not reach the task");
            break;
        }
    }
}
BENCHMARK(BM_ExportPathWrite)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

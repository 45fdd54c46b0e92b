// Reading and writing a large configuration file, and how much of the load is
// the file itself (decryption and XML parsing) rather than building the tasks.

#include "ConfigurationXml.h"
#include "Crypter.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int TaskCount = 10000;

// The process-wide lists and a saved configuration of TaskCount tasks.
struct Fixture {
    Fixture()
    {
        TasksList = new TLaunchTasksList(true);
        for (int i = 0; i < TaskCount; ++i) {
            auto* task = new TLaunchTask;
            task->SetName(QStringLiteral("Сменный отчет цеха %1").arg(i));
            task->path = QStringLiteral("/srv/reports/цех-%1/смена.fr3").arg(i % 40);
            task->interval = IntervalDaily;
            task->hour = static_cast<std::uint16_t>(i % 24);
            task->exportpath = QStringLiteral("/srv/out/смена-%1.pdf").arg(i);
            task->AddParam(QStringLiteral("Дата"), QStringLiteral("01.03.2026"));
            task->AddParam(QStringLiteral("Цех"), QString::number(i % 40));
            TasksList->Add(task);
        }
        TasksList->SaveToFile(file, settings);
    }
    ~Fixture()
    {
        delete TasksList;
        TasksList = nullptr;
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("taskvane.cr"));
    FileSettingsStore settings{dir.filePath(QStringLiteral("registry"))};
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_SaveToFile(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    for (auto _ : state)
        TasksList->SaveToFile(fixture.file, fixture.settings);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadFromFile(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    for (auto _ : state)
        TasksList->LoadFromFile(fixture.file, fixture.settings);
    state.counters["tasks"] = TasksList->Count();
}
BENCHMARK(BM_LoadFromFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DecryptAndParse(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    for (auto _ : state) {
        const auto document = LoadCryptedXml(fixture.file, ConfiguredCipherKey(fixture.settings));
        const ConfigurationDocument parsed(*document);
        benchmark::DoNotOptimize(parsed.Tasks().size());
    }
}
BENCHMARK(BM_DecryptAndParse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

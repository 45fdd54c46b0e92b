// Cost per call of WriteLog beside spdlog's asynchronous logger doing the same
// work: the same line text, a file in a temporary folder, a writer thread that
// formats the time stamp.

#include "Log.h"
#include "LogRecord.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

namespace {

constexpr const char* LineText = "Task \"Daily sales report\" started";

// Setup and teardown are plain functions, so what they share lives here.
std::optional<QTemporaryDir> programFolder;
std::shared_ptr<spdlog::async_logger> spdlogLogger;

void StartTaskvaneLog(const benchmark::State&)
{
    programFolder.emplace();
    qputenv("TASKVANE_HOME", programFolder->path().toLocal8Bit());
    StartLog();
}

void StopTaskvaneLog(const benchmark::State&)
{
    StopLog();
    programFolder.reset();
}

void StartSpdlog(const benchmark::State&)
{
    programFolder.emplace();
    spdlog::init_thread_pool(8192, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
        QDir(programFolder->path()).filePath(QStringLiteral("spdlog.txt")).toStdString());
    spdlogLogger =
        std::make_shared<spdlog::async_logger>("bench", std::move(sink), spdlog::thread_pool());
    spdlogLogger->set_pattern("%d.%m.%Y %H:%M:%S.%e - %v");
}

void StopSpdlog(const benchmark::State&)
{
    spdlogLogger.reset();
    // Drains the queue and joins the pool's thread.
    spdlog::shutdown();
    programFolder.reset();
}

void BM_WriteLog(benchmark::State& state)
{
    const QString text = QString::fromUtf8(LineText);
    for (auto _ : state)
        WriteLog(text);
}

void BM_SpdlogAsync(benchmark::State& state)
{
    const std::string text = LineText;
    for (auto _ : state)
        spdlogLogger->info(text);
}

BENCHMARK(BM_WriteLog)
    ->Setup(StartTaskvaneLog)
    ->Teardown(StopTaskvaneLog)
    ->Threads(1)
    ->Threads(4)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_SpdlogAsync)
    ->Setup(StartSpdlog)
    ->Teardown(StopSpdlog)
    ->Threads(1)
    ->Threads(4)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the writer thread spends on each line before it reaches the file.
void BM_FormatLogLine(benchmark::State& state)
{
    TLogRecord record{std::chrono::system_clock::now(), QString::fromUtf8(LineText)};
    for (auto _ : state) {
        record.Time += std::chrono::milliseconds(1);
        benchmark::DoNotOptimize(FormatLogLine(record).toUtf8());
    }
}

BENCHMARK(BM_FormatLogLine);

} // namespace

BENCHMARK_MAIN();

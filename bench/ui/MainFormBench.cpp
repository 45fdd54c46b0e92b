// The main window with a large configuration: loading it with its rows,
// repainting the rows of tasks whose state changed, and the resident memory
// of the running program.

#include "DateTime.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "MainForm.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <csignal>
#include <iterator>

namespace {

// A program folder whose configuration holds count tasks that are never due
// by schedule (once, in 2014), each with two parameters.
class ProgramFolderFixture {
public:
    explicit ProgramFolderFixture(int count)
    {
        QDir().mkpath(ProgramFolder());
        {
            TLaunchTasksList tasks(true);
            TasksList = &tasks;
            for (int i = 0; i < count; ++i) {
                auto* task = new TLaunchTask;
                task->SetName(QStringLiteral("Сменный отчет цеха %1").arg(i));
                task->path = QDir(ProgramFolder())
                                 .filePath(QStringLiteral("reports/цех-%1.fr3").arg(i % 40));
                task->interval = IntervalOnce;
                task->AddParam(QStringLiteral("Дата"), QStringLiteral("01.03.2026"));
                task->AddParam(QStringLiteral("Цех"), QString::number(i % 40));
                tasks.Add(task);
            }
            tasks.SaveToFile(QDir(ProgramFolder()).filePath(QStringLiteral("taskvane.cr")),
                             settings_);
        }
        TasksList = nullptr;
    }

    QString ProgramFolder() const { return root_.filePath(QStringLiteral("program")); }
    QString ConfigHome() const { return root_.filePath(QStringLiteral("config")); }
    SettingsStore& Settings() { return settings_; }

private:
    QTemporaryDir root_;
    FileSettingsStore settings_{root_.filePath(QStringLiteral("config/taskvane/registry"))};
};

// The window over the configuration, as the program creates it.
struct WindowFixture {
    explicit WindowFixture(int count) : folder(count)
    {
        TasksList = new TLaunchTasksList(true);
        planner = std::make_unique<Planner>(
            *TasksList,
            PlannerEnvironment{folder.ProgramFolder(), &folder.Settings(), folder.ProgramFolder()});
        planner->Start();
        window = std::make_unique<TMainForm>(
            *planner, MainFormEnvironment{folder.ProgramFolder(), &folder.Settings()});
    }
    ~WindowFixture()
    {
        window.reset();
        planner.reset();
        delete TasksList;
        TasksList = nullptr;
    }

    ProgramFolderFixture folder;
    std::unique_ptr<Planner> planner;
    std::unique_ptr<TMainForm> window;
};

void BM_LoadConfiguration(benchmark::State& state)
{
    WindowFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state)
        fixture.window->LoadConfiguration();
    state.counters["rows"] =
        static_cast<double>(fixture.window->TasksListView()->topLevelItemCount());
}
BENCHMARK(BM_LoadConfiguration)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every task ran before with one of the outcomes, so each one's run time and
// state are compared on every pass.
void RanBefore(int count)
{
    const TDateTime ranAt = EncodeDateTime({2026, 3, 1, 8, 0, 0, 0});
    const RunOutcome outcomes[] = {RunOutcome::Success(), RunOutcome::Ended(2, "missing\n"),
                                   RunOutcome::Terminated(), RunOutcome::Success()};
    for (int i = 0; i < count; ++i) {
        TLaunchTask* task = TasksList->Items(i);
        task->lastrun = ranAt;
        RunRecord run;
        run.task = task->Name();
        run.queued = FromLocalDateTime(ranAt);
        run.started = run.queued;
        run.ended = run.queued;
        run.outcome = outcomes[i % std::size(outcomes)];
        task->RunFinished(run);
    }
}

// One tick of the Planner with the window listening: no task is due, so no
// row is touched.
void BM_TickWithWindow(benchmark::State& state)
{
    WindowFixture fixture(static_cast<int>(state.range(0)));
    RanBefore(TasksList->Count());
    for (auto _ : state)
        fixture.planner->Tick();
}
BENCHMARK(BM_TickWithWindow)->Arg(10000)->Unit(benchmark::kMillisecond);

// state.range(1) tasks of state.range(0) change their state (a busy planning
// queue) and the Planner tells the window of each: only their rows are
// written anew.
void BM_RowsOfChangedTasks(benchmark::State& state)
{
    WindowFixture fixture(static_cast<int>(state.range(0)));
    RanBefore(TasksList->Count());
    const int changing = static_cast<int>(state.range(1));
    bool running = false;
    for (auto _ : state) {
        running = !running;
        for (int i = 0; i < changing; ++i) {
            TLaunchTask* task = TasksList->Items(i * (TasksList->Count() / changing));
            task->SetRunState(running ? TaskRunState::Running : TaskRunState::Idle);
            emit fixture.planner->taskStatusChanged(task);
        }
    }
}
BENCHMARK(BM_RowsOfChangedTasks)->Args({10000, 100})->Unit(benchmark::kMillisecond);

qint64 ResidentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The real program, started over the configuration, once every row is in.
void BM_ProgramResidentMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ProgramFolderFixture folder(count);
    for (auto _ : state) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TASKVANE_HOME"), folder.ProgramFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.ConfigHome());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.ConfigHome());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TASKVANE_BINARY), {});
        program.waitForStarted();
        // Planning starts right after the rows are filled.
        const QString logs = QDir(folder.ProgramFolder()).filePath(QStringLiteral("logs"));
        bool planning = false;
        for (int wait = 0; wait < 600 && !planning; ++wait) {
            QThread::msleep(50);
            for (const QString& name : QDir(logs).entryList(QDir::Files)) {
                QFile log(QDir(logs).filePath(name));
                planning = log.open(QIODevice::ReadOnly) &&
                           log.readAll().contains("Запуск потока исполения задач");
            }
        }
        if (!planning) {
            state.SkipWithError("the program did not start planning");
            break;
        }
        QThread::msleep(500);
        state.counters["rss_MiB"] =
            static_cast<double>(ResidentKilobytes(program.processId())) / 1024.0;
        ::kill(static_cast<pid_t>(program.processId()), SIGINT);
        program.waitForFinished();
    }
}
BENCHMARK(BM_ProgramResidentMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

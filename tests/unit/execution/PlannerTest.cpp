// The Planner alone, with a clock set by hand and no widget anywhere: its
// tick, its queue, its signals and its configuration.

#include "Planner.h"

#include "FakeClock.h"
#include "FileSettingsStore.h"
#include "LaunchTasksList.h"
#include "LogCapture.h"
#include "PlanningFixture.h"
#include "RunHistory.h"

#include <QDir>
#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;

class PlannerTest : public PlanningTest {
protected:
    PlannerTest() { clock.SetLocal({2026, 3, 1, 8, 0, 0, 0}); }

    PlannerEnvironment Environment()
    {
        return {folder.path(), &settings, folder.path(),
                [this](const QString& caption) { shown << caption; }, &clock};
    }

    // A task due by schedule at every full hour, planned by planner.
    TLaunchTask& HourlyTask(Planner& planner, const QString& name)
    {
        auto task = std::make_unique<TLaunchTask>(clock);
        task->SetName(name);
        task->path = QStringLiteral("/r/%1.fr3").arg(name);
        task->interval = IntervalHourly;
        TLaunchTask& added = *task;
        planner.AddTask(std::move(task));
        return added;
    }

    FakeClock clock;
    FileSettingsStore settings{folder.filePath(QStringLiteral("registry"))};
};

// The states a task went through, as the Planner told them.
QList<TaskRunState> StatesTold(const QSignalSpy& spy, const TLaunchTask& task)
{
    QList<TaskRunState> states;
    for (const QList<QVariant>& signal : spy) {
        if (signal.at(0).value<TLaunchTask*>() == &task)
            states << signal.at(0).value<TLaunchTask*>()->RunStatus().state;
    }
    return states;
}

TEST_F(PlannerTest, TheTickQueuesADueTaskOnceAndTellsItsRunAndOutcome)
{
    Generator("exit 2\n");
    Planner planner(*TasksList, Environment());
    TLaunchTask& due = HourlyTask(planner, QStringLiteral("Смена"));
    TLaunchTask& later = HourlyTask(planner, QStringLiteral("Сутки"));
    later.minute = 30;
    planner.StartPlanning();
    QSignalSpy finished(&planner, &Planner::runFinished);
    QSignalSpy changed(&planner, &Planner::taskStatusChanged);

    planner.Tick();
    EXPECT_EQ(due.RunStatus().state, TaskRunState::Queued);
    EXPECT_EQ(later.RunStatus().state, TaskRunState::Idle);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<TLaunchTask*>(), &due);
    ASSERT_TRUE(Eventually([&] { return finished.size() == 1 && !due.busy; }));
    planner.Tick(); // the same second again
    EXPECT_EQ(due.RunStatus().runCount, 1u) << "due once in its second";

    EXPECT_EQ(finished.at(0).at(0).value<TLaunchTask*>(), &due);
    const auto run = finished.at(0).at(1).value<RunRecord>();
    EXPECT_EQ(run.task, QStringLiteral("Смена"));
    EXPECT_EQ(run.requester, RunRequester::Schedule);
    EXPECT_EQ(run.outcome.Kind(), RunOutcomeKind::Failed);
    EXPECT_EQ(run.outcome.ExitCode(), 2);
    EXPECT_EQ(due.RunStatus().lastOutcome, run.outcome);
    EXPECT_EQ(StatesTold(changed, due).size(), 3) << "queued, running, idle with the outcome";
    EXPECT_EQ(Runs(), QStringList{QStringLiteral("/r/Смена.fr3|-csilent|")});
}

TEST_F(PlannerTest, NothingIsQueuedWhilePlanningIsStopped)
{
    Generator("exit 0\n");
    Planner planner(*TasksList, Environment());
    TLaunchTask& task = HourlyTask(planner, QStringLiteral("Смена"));
    QSignalSpy started(&planner, &Planner::planningStarted);
    QSignalSpy stopped(&planner, &Planner::planningStopped);
    planner.Tick();
    EXPECT_FALSE(planner.RunNow(task, RunRequester::Window));
    EXPECT_FALSE(task.busy);
    EXPECT_EQ(task.RunStatus().state, TaskRunState::Idle);

    // From now on never due: the planner's own tick, which runs while the
    // test waits, must not queue a second run beside the one asked for.
    task.interval = IntervalNone;
    planner.StartPlanning();
    planner.StartPlanning();
    ASSERT_TRUE(planner.RunNow(task, RunRequester::Window, true));
    EXPECT_TRUE(task.showonce);
    ASSERT_TRUE(Eventually([&] { return task.RunStatus().runCount == 1 && !task.busy; }));
    planner.StopPlanning();
    planner.StopPlanning();
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_EQ(Runs().size(), 1);
}

TEST_F(PlannerTest, ClientSettingsReachAnIdleTaskAtOnceAndABusyOneWhenItIsIdle)
{
    Generator("exit 0\n");
    Planner planner(*TasksList, Environment());
    TLaunchTask& task = HourlyTask(planner, QStringLiteral("Смена"));
    task.interval = IntervalNone; // never due: only the settings move
    QSignalSpy arrived(&planner, &Planner::taskSettingsChanged);

    planner.WriteSetting(task, {ClientSetting::ExportPath, {}, QStringLiteral("/out/a.pdf")});
    EXPECT_EQ(task.exportpath, QStringLiteral("/out/a.pdf")) << "also while planning is stopped";
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived.at(0).at(0).value<TLaunchTask*>(), &task);

    // The planning thread reads a busy task's settings: the values wait, in order.
    task.busy = true;
    planner.WriteSetting(task, {ClientSetting::Path, {}, QStringLiteral("/r/b.fr3")});
    planner.WriteSetting(task, {ClientSetting::Path, {}, QStringLiteral("/r/c.fr3")});
    planner.StartPlanning();
    planner.Tick();
    EXPECT_EQ(task.path, QStringLiteral("/r/Смена.fr3"));
    EXPECT_EQ(arrived.size(), 1);
    task.busy = false;
    planner.Tick();
    EXPECT_EQ(task.path, QStringLiteral("/r/c.fr3")) << "the last one written";
    EXPECT_EQ(arrived.size(), 2);

    // An edit comes after what clients wrote while the task was busy.
    task.busy = true;
    planner.WriteSetting(task, {ClientSetting::Path, {}, QStringLiteral("/r/e.fr3")});
    TLaunchTask edited(clock);
    edited.Assign(task);
    edited.path = QStringLiteral("/r/edited.fr3");
    planner.ReplaceTask(task, edited);
    task.busy = false;
    planner.Tick();
    EXPECT_EQ(task.path, QStringLiteral("/r/edited.fr3"));
    EXPECT_EQ(arrived.size(), 2);

    // Stopping planning lets no value wait, and a removed task takes its own along.
    task.busy = true;
    planner.WriteSetting(task, {ClientSetting::ExportPath, {}, QStringLiteral("/out/d.pdf")});
    planner.StopPlanning();
    EXPECT_EQ(task.exportpath, QStringLiteral("/out/d.pdf"));
    task.busy = false;
    TLaunchTask& other = HourlyTask(planner, QStringLiteral("Сутки"));
    other.interval = IntervalNone;
    other.busy = true;
    planner.WriteSetting(other, {ClientSetting::Path, {}, QStringLiteral("/r/x.fr3")});
    planner.RemoveTask(other);
    planner.StartPlanning();
    planner.Tick();
    planner.StopPlanning();
    EXPECT_EQ(arrived.size(), 3);
}

TEST_F(PlannerTest, ARunCommandIsTheTicksAndCanBeWithdrawnBeforeIt)
{
    Generator("exit 0\n");
    Planner planner(*TasksList, Environment());
    TLaunchTask& task = HourlyTask(planner, QStringLiteral("Смена"));
    task.interval = IntervalNone;
    planner.CommandRun(task, true, QStringLiteral("SCADA"));
    planner.CommandRun(task, false, QStringLiteral("SCADA"));
    planner.StartPlanning();
    planner.Tick();
    EXPECT_EQ(task.RunStatus().state, TaskRunState::Idle);

    QSignalSpy finished(&planner, &Planner::runFinished);
    planner.CommandRun(task, true, QStringLiteral("SCADA"));
    planner.CommandRun(task, true, QStringLiteral("SCADA"), QStringLiteral("оператор"));
    EXPECT_EQ(task.RunStatus().state, TaskRunState::Idle) << "the tick takes it";
    planner.Tick();
    EXPECT_EQ(task.RunStatus().state, TaskRunState::Queued);
    ASSERT_TRUE(Eventually([&] { return finished.size() == 1 && !task.busy; }));
    planner.Tick();
    EXPECT_EQ(finished.size(), 1) << "two commands, one run";
    const auto run = finished.at(0).at(1).value<RunRecord>();
    EXPECT_EQ(run.requester, RunRequester::OpcClient);
    EXPECT_EQ(run.client, QStringLiteral("SCADA"));
    EXPECT_EQ(run.user, QStringLiteral("оператор")) << "the user of the command that counts";
}

TEST_F(PlannerTest, WithNothingToShowResultsOnAReportToShowIsLeftUnshown)
{
    LogCapture log;
    Generator("echo report > \"$TASKVANE_HOME/taskvane.fp3\"\n");
    PlannerEnvironment environment = Environment();
    environment.presenter = {}; // as without a display
    Planner planner(*TasksList, environment);
    TLaunchTask& task = HourlyTask(planner, QStringLiteral("Сводка"));
    task.showreport = true;
    planner.StartPlanning();
    ASSERT_TRUE(planner.RunNow(task, RunRequester::Window));
    ASSERT_TRUE(Eventually([&] { return task.RunStatus().runCount == 1 && !task.busy; }));
    EXPECT_EQ(task.RunStatus().lastOutcome, RunOutcome::Success());
    EXPECT_EQ(log.Lines().filter(QStringLiteral("не подготовил")), QStringList())
        << "the report was there to show";
    EXPECT_EQ(log.Lines().filter(QStringLiteral("bad_function_call")), QStringList());
}

TEST_F(PlannerTest, TheSnapshotTellsPlanningTheQueueAndEachTasksStatus)
{
    // The first run holds the thread, so the second task stays queued.
    Generator("sleep 30\n");
    Planner planner(*TasksList, Environment());
    TLaunchTask& first = HourlyTask(planner, QStringLiteral("Первая"));
    HourlyTask(planner, QStringLiteral("Вторая"));
    EXPECT_FALSE(planner.Snapshot().planning);
    planner.StartPlanning();
    planner.Tick();
    ASSERT_TRUE(Eventually([&] { return first.RunStatus().state == TaskRunState::Running; }));
    const PlannerSnapshot snapshot = planner.Snapshot();
    EXPECT_TRUE(snapshot.planning);
    EXPECT_EQ(snapshot.queued, 1);
    ASSERT_EQ(snapshot.tasks.size(), 2u);
    EXPECT_EQ(snapshot.tasks[0].name, QStringLiteral("Первая"));
    EXPECT_EQ(snapshot.tasks[0].status.state, TaskRunState::Running);
    EXPECT_EQ(snapshot.tasks[1].status.state, TaskRunState::Queued);
    planner.StopPlanning();
    EXPECT_EQ(first.RunStatus().state, TaskRunState::Idle);
    EXPECT_EQ(first.RunStatus().lastOutcome, RunOutcome::Interrupted());
}

TEST_F(PlannerTest, AReloadReplacesTheListButAnUnreadableFileKeepsIt)
{
    Planner planner(*TasksList, Environment());
    HourlyTask(planner, QStringLiteral("Сохранённая"));
    planner.SaveConfiguration();
    EXPECT_FALSE(planner.HasUnsavedChanges());
    HourlyTask(planner, QStringLiteral("Несохранённая"));
    EXPECT_TRUE(planner.HasUnsavedChanges());
    planner.StartPlanning();
    QSignalSpy changed(&planner, &Planner::tasksChanged);

    ConfigurationLoadReport report = planner.ReloadConfiguration();
    EXPECT_TRUE(report.fileRead);
    EXPECT_EQ(TasksList->Count(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(planner.PlanningActive()) << "planning goes on as it was";

    QFile file(planner.ConfigurationFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a configuration");
    file.close();
    report = planner.ReloadConfiguration();
    EXPECT_FALSE(report.fileRead);
    EXPECT_TRUE(report.fileExists);
    EXPECT_FALSE(report.error.isEmpty());
    ASSERT_EQ(TasksList->Count(), 1) << "the running list is kept";
    EXPECT_EQ(TasksList->Items(0)->Name(), QStringLiteral("Сохранённая"));
    EXPECT_EQ(changed.size(), 1);

    planner.LoadConfiguration(); // as the window's command reads it: the list goes
    EXPECT_EQ(TasksList->Count(), 0);
    EXPECT_EQ(planner.UnreadableConfiguration(), report.error);
}

TEST_F(PlannerTest, AReadListShowsEachTasksNewestRecordedOutcomeWithoutCountingIt)
{
    {
        Planner planner(*TasksList, Environment());
        for (const char* name : {"Дважды", "Не запущена", "Без истории"})
            HourlyTask(planner, QString::fromUtf8(name));
        planner.SaveConfiguration();
    }
    const SystemTimePoint now = clock.Now();
    const auto run = [now](const char* task, std::chrono::minutes ago, RunOutcome outcome) {
        RunRecord record{.task = QString::fromUtf8(task), .queued = now - ago};
        if (outcome.Kind() != RunOutcomeKind::NotStarted)
            record.started = record.queued + 1s;
        record.ended = record.queued + 5s;
        record.outcome = std::move(outcome);
        return record;
    };
    std::vector<RunRecord> runs{
        run("Дважды", 120min, RunOutcome::Success()),
        run("Дважды", 60min, RunOutcome::Ended(3, "")),
        run("Не запущена", 30min, RunOutcome::NotStarted(QStringLiteral("ENOENT")))};
    {
        RunHistory history(folder.filePath(RunHistory::FileName()), clock);
        ASSERT_TRUE(history.Open());
        for (RunRecord& record : runs)
            ASSERT_TRUE(history.Record(record));
    }

    Planner planner(*TasksList, Environment());
    planner.LoadConfiguration();
    ASSERT_EQ(TasksList->Count(), 3);
    const TaskRunStatus& twice = TasksList->Items(0)->RunStatus();
    ASSERT_TRUE(twice.lastOutcome);
    EXPECT_EQ(twice.lastOutcome->ExitCode(), 3) << "the newest run counts";
    EXPECT_EQ(twice.lastRun, runs[1].ended);
    EXPECT_EQ(twice.runCount, 0u) << "no run of this program yet";
    EXPECT_EQ(TasksList->Items(0)->lastrun.load(), ToLocalDateTime(*runs[1].ended));

    const TaskRunStatus& notStarted = TasksList->Items(1)->RunStatus();
    ASSERT_TRUE(notStarted.lastOutcome);
    EXPECT_EQ(notStarted.lastOutcome->Kind(), RunOutcomeKind::NotStarted);
    EXPECT_EQ(TasksList->Items(1)->lastrun.load(), 0) << "no generator ran";

    EXPECT_FALSE(TasksList->Items(2)->RunStatus().lastOutcome);
    EXPECT_EQ(TasksList->Items(2)->lastrun.load(), 0);
}

} // namespace

#pragma once

#include "Clock.h"
#include "ConfigurationFile.h"
#include "LaunchTask.h"
#include "LaunchThread.h"
#include "RunRecord.h"
#include "TaskRunStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

class QTimer;
class SettingsStore;
class TLaunchTasksList;

// What the Planner works with; the program passes its own, tests theirs.
struct PlannerEnvironment {
    QString programFolder;   // holds the configuration file and the run history
    SettingsStore* settings; // the configuration's key, history and generator settings
    QString generatorFolder; // where the report generator is looked for first
    // Shows a finished report (main thread); empty where nothing can be shown.
    ResultPresenter presenter = {};
    const Clock* clock = &TheSystemClock();
};

// One task as a status query sees it.
struct PlannedTaskStatus {
    QString name;
    TaskRunStatus status;
};

// What the Planner is doing, copied at one moment.
struct PlannerSnapshot {
    bool planning = false;
    int queued = 0; // tasks waiting in the queue, not counting the one running
    std::vector<PlannedTaskStatus> tasks;
};

// The scheduler without a window: the task list and its configuration file,
// the 100 ms tick that tests the tasks and queues the due ones, the planning
// thread that runs them and the delivery of their outcomes. Windows, the
// notification icon and the OPC item server listen to its signals.
//
// Main-thread object; every signal is emitted on the main thread.
class Planner final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds TickInterval{100};

    // tasks: the list planned; it outlives the Planner.
    Planner(TLaunchTasksList& tasks, PlannerEnvironment environment, QObject* parent = nullptr);
    ~Planner() override;
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;

    TLaunchTasksList& Tasks() const { return tasks_; }
    const PlannerEnvironment& Environment() const { return environment_; }
    QString ConfigurationFile() const;

    // At start: reads the configuration, starts planning and queues the
    // missed runs of catch-up tasks.
    void Start();

    // Replaces the list by the configuration file's tasks; a file that cannot
    // be read leaves the list empty (see UnreadableConfiguration).
    void LoadConfiguration();
    // Reads the configuration file anew for a running program: planning is
    // stopped meanwhile and resumed as it was. A file that exists but cannot
    // be read keeps the running list; the answer says why it was kept.
    ConfigurationLoadReport ReloadConfiguration();
    void ClearConfiguration();
    // Writes the list; throws std::runtime_error when writing fails.
    void SaveConfiguration();
    // The list differs from what was last read or saved.
    bool HasUnsavedChanges() const;
    // Why the configuration file could not be read when it was last loaded;
    // empty when it was read or is missing.
    const QString& UnreadableConfiguration() const { return unreadableConfiguration_; }

    // Changes of the set of tasks, announced as tasksChanged.
    void AddTask(std::unique_ptr<TLaunchTask> task);
    void ReplaceTask(TLaunchTask& task, const TLaunchTask& values);
    void RemoveTask(TLaunchTask& task);
    void ExchangeTasks(int first, int second);

    bool PlanningActive() const { return launchThread_ != nullptr; }
    void StartPlanning();
    // Ends the planning thread; a run in progress is interrupted.
    void StopPlanning();
    // One due test of every idle task; the timer calls it every TickInterval.
    void Tick();
    // Queues a run of the task for requester; showOnce shows its result this
    // once. False when planning is stopped: nothing takes the run then.
    bool RunNow(TLaunchTask& task, RunRequester requester, bool showOnce = false);
    // Queues once each catch-up task whose schedule passed while the program
    // was not running, as the history tells.
    void CatchUpMissedRuns();
    // A client wrote one of the task's settings: an idle task takes the
    // value in at once, also while planning is stopped. The planning thread
    // reads a busy task's settings, so there the values wait until the task
    // is idle, unless the task is edited meanwhile. taskSettingsChanged tells
    // when they arrived.
    void WriteSetting(TLaunchTask& task, const ClientSetting& setting);
    // A client's run command, or its withdrawal; it stays the tick's: commands
    // between two ticks make one run.
    void CommandRun(TLaunchTask& task, bool run, const QString& client, const QString& user = {});

    // The mail of the task's last run was sent or given up: the task's run
    // status takes it, announced as taskStatusChanged, and one given up also
    // as deliveryFailed.
    void DeliveryFinished(TLaunchTask& task, const QString& status);

    PlannerSnapshot Snapshot() const;

signals:
    void planningStarted();
    void planningStopped();
    // The planning thread failed and planning stopped.
    void planningFailed();
    // A task's run state or last outcome changed.
    void taskStatusChanged(TLaunchTask* task);
    // A run ended (or could not start); the task holds its outcome already.
    void runFinished(TLaunchTask* task, const RunRecord& run);
    // A run's mail was given up after its last attempt; reply: the server's.
    void deliveryFailed(TLaunchTask* task, const QString& reply);
    // Values clients wrote reached the task's settings.
    void taskSettingsChanged(TLaunchTask* task);
    // Tasks were added, removed, renamed, moved or read anew.
    void tasksChanged();
    // The configuration file was read (see UnreadableConfiguration).
    void configurationLoaded();

private:
    void LoopFailed();
    void RememberSavedDocument();
    // Hands waiting client settings to their tasks; busy ones keep theirs
    // unless all.
    void TakeWaitingSettings(bool all = false);

    TLaunchTasksList& tasks_;
    const PlannerEnvironment environment_;
    QTimer* tickTimer_;
    std::unique_ptr<TLaunchThread> launchThread_;
    QString unreadableConfiguration_;
    // The document of the list as last read or saved.
    QByteArray savedDocument_;
    // Client settings written while their task was busy, in the order written.
    std::unordered_map<TLaunchTask*, std::vector<ClientSetting>> waitingSettings_;
};

/*
 * Keeps the task list, its configuration file and the planning thread together on the main thread.
 * Whether planning is on depends only on whether launchThread_ exists: StartPlanning creates the
 * thread and hands it callbacks that re-emit its news as signals, and StopPlanning destroys it.
 * The tick timer queues due idle tasks into that thread. Client settings for busy tasks wait in
 * waitingSettings_ until the task is idle or planning stops. Start needs its order: the list is
 * loaded before planning starts, and CatchUpMissedRuns does nothing unless planning is already
 * active.
 */
#include "Planner.h"

#include "CatchUp.h"
#include "ConfigurationXml.h"
#include "Crypter.h"
#include "FileSettingsStore.h"
#include "HistorySettings.h"
#include "LastRecordedRuns.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "ReportSettings.h"
#include "RunCgroup.h"
#include "RunHistory.h"
#include "ShiftTable.h"
#include "TfrxResources.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <stdexcept>

namespace {

// Why the configuration file cannot be read; empty when it can. Reads it
// without creating any task.
QString ConfigurationProblem(const QString& fileName, const SettingsStore& settings)
{
    // Reads and parses the file without touching the task list, so that ReloadConfiguration can
    // refuse a bad file before it replaces anything.
    try {
        const std::optional<QByteArray> document =
            LoadCryptedXml(fileName, ConfiguredCipherKey(settings));
        // An empty result is reported as the localized message followed by the file name.
        if (!document)
            return QStringLiteral("%1: %2").arg(
                Localize(
                    QStringLiteral("qr0700"),
                    QStringLiteral("Файл конфигурации поврежден или зашифрован другим ключом")),
                fileName);
        // Built only so that a document that does not parse throws here; the parsed value is
        // discarded.
        const ConfigurationDocument parsed(*document);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// The timer is a child of this object and is only started by StartPlanning.
Planner::Planner(TLaunchTasksList& tasks, PlannerEnvironment environment, QObject* parent)
    : QObject(parent), tasks_(tasks), environment_(std::move(environment)),
      tickTimer_(new QTimer(this))
{
    tickTimer_->setObjectName(QStringLiteral("CheckTimer"));
    tickTimer_->setInterval(TickInterval);
    connect(tickTimer_, &QTimer::timeout, this, &Planner::Tick);
}

Planner::~Planner()
{
    // Ends the thread while the callbacks that capture this are still valid. The thread's queue
    // refers to tasks of the list, which outlives the Planner.
    StopPlanning();
}

QString Planner::ConfigurationFile() const
{
    return QDir(environment_.programFolder).filePath(ConfigurationFileName);
}

void Planner::Start()
{
    LoadConfiguration();
    StartPlanning();
    CatchUpMissedRuns();
}

void Planner::ClearConfiguration()
{
    waitingSettings_.clear();
    tasks_.Clear();
    emit tasksChanged();
}

void Planner::LoadConfiguration()
{
    waitingSettings_.clear();
    const ConfigurationLoadReport report =
        tasks_.LoadFromFile(ConfigurationFile(), *environment_.settings);
    RememberSavedDocument();
    // A missing file leaves the text empty; only a file that exists but was not read keeps the
    // error.
    unreadableConfiguration_ = report.fileExists && !report.fileRead ? report.error : QString();
    // The tasks just created take their last outcomes from the run history file.
    RestoreLastRecordedRuns(tasks_,
                            QDir(environment_.programFolder).filePath(RunHistory::FileName()));
    emit tasksChanged();
    emit configurationLoaded();
}

ConfigurationLoadReport Planner::ReloadConfiguration()
{
    const QString file = ConfigurationFile();
    // A missing file skips the check and goes straight on to the load below.
    if (QFileInfo::exists(file)) {
        if (const QString problem = ConfigurationProblem(file, *environment_.settings);
            !problem.isEmpty()) {
            WriteLog(QStringLiteral("%1: %2").arg(
                Localize(
                    QStringLiteral("qr1000"),
                    QStringLiteral("Файл конфигурации не прочитан, задачи оставлены прежними")),
                problem));
            return {.fileRead = false, .fileExists = true, .error = problem, .tasks = {}};
        }
    }
    const bool planning = PlanningActive();
    // Stopped before the list is replaced, because the thread's queue points at tasks of the old
    // list.
    StopPlanning();
    // Its keys are pointers to tasks that the load replaces.
    waitingSettings_.clear();
    const ConfigurationLoadReport report = tasks_.LoadFromFile(file, *environment_.settings);
    RememberSavedDocument();
    unreadableConfiguration_ = report.fileExists && !report.fileRead ? report.error : QString();
    RestoreLastRecordedRuns(tasks_,
                            QDir(environment_.programFolder).filePath(RunHistory::FileName()));
    emit tasksChanged();
    emit configurationLoaded();
    if (planning)
        StartPlanning();
    return report;
}

void Planner::SaveConfiguration()
{
    // If this throws, savedDocument_ and unreadableConfiguration_ keep their old values.
    tasks_.SaveToFile(ConfigurationFile(), *environment_.settings);
    unreadableConfiguration_.clear();
    savedDocument_ = tasks_.Document();
}

void Planner::RememberSavedDocument()
{
    try {
        savedDocument_ = tasks_.Document();
    } catch (const std::exception&) {
        savedDocument_.clear(); // what cannot be written again counts as changed
    }
}

bool Planner::HasUnsavedChanges() const
{
    try {
        // Byte comparison of the serialized list. A list that cannot be serialized counts as
        // changed.
        return tasks_.Document() != savedDocument_;
    } catch (const std::exception&) {
        return true;
    }
}

void Planner::AddTask(std::unique_ptr<TLaunchTask> task)
{
    // The list takes ownership through the raw pointer.
    tasks_.Add(task.release());
    emit tasksChanged();
}

void Planner::ReplaceTask(TLaunchTask& task, const TLaunchTask& values)
{
    // The edit came after what clients wrote while the task was busy.
    waitingSettings_.erase(&task);
    task.Assign(values);
    emit tasksChanged();
}

void Planner::RemoveTask(TLaunchTask& task)
{
    // Erased before removal, so no key is left pointing at a deleted task.
    waitingSettings_.erase(&task);
    tasks_.Remove(&task);
    emit tasksChanged();
}

void Planner::ExchangeTasks(int first, int second)
{
    tasks_.Exchange(first, second);
    emit tasksChanged();
}

void Planner::StartPlanning()
{
    // Repeated calls do nothing. The memory limit, history retention and shifts are read from the
    // settings only here, so a change takes effect at the next start.
    if (PlanningActive())
        return;
    launchThread_ = std::make_unique<TLaunchThread>(
        environment_.presenter, environment_.generatorFolder, *environment_.clock,
        RunHistoryPlace{QDir(environment_.programFolder).filePath(RunHistory::FileName()),
                        HistoryRetentionDays(*environment_.settings)},
        GeneratorConfinement{ReadGeneratorMemoryBytes(*environment_.settings),
                             RunCgroup::DelegatedParent()},
        ReadShiftTable(*environment_.settings));
    launchThread_->OnLoopFailed = [this] {
        LoopFailed();
    };
    launchThread_->OnStatusChanged = [this](TLaunchTask& task) {
        // A task that has just become idle takes the settings clients wrote while it was busy.
        if (!task.busy)
            TakeWaitingSettings();
        emit taskStatusChanged(&task);
    };
    launchThread_->OnRunFinished = [this](TLaunchTask& task, const RunRecord& run) {
        emit runFinished(&task, run);
    };
    tickTimer_->start();
    emit planningStarted();
}

void Planner::StopPlanning()
{
    if (!PlanningActive())
        return;
    // The timer stops first, so no Tick enqueues into a thread that is ending.
    tickTimer_->stop();
    launchThread_->Stop();
    launchThread_.reset();
    // What clients wrote while their tasks ran waits no longer.
    TakeWaitingSettings(true);
    emit planningStopped();
}

void Planner::LoopFailed()
{
    // The flag is checked again because the call is queued to the main thread and only acts on a
    // thread that really failed.
    if (!launchThread_ || !launchThread_->LoopFailed())
        return;
    StopPlanning();
    emit planningFailed();
}

void Planner::Tick()
{
    if (!PlanningActive())
        return;
    TakeWaitingSettings();
    for (int i = 0; i < tasks_.Count(); ++i) {
        TLaunchTask* task = tasks_.Items(i);
        // Enqueue marks a task busy, so skipping busy tasks keeps a task from being queued twice
        // by the timer.
        if (task->busy)
            continue;
        if (const std::optional<TLaunchTask::RunRequest> request = task->DueRequest())
            launchThread_->Enqueue(*task, *request);
    }
}

bool Planner::RunNow(TLaunchTask& task, RunRequester requester, bool showOnce)
{
    if (!PlanningActive())
        return false;
    if (showOnce)
        task.showonce = true;
    // Unlike Tick, this does not skip a busy task.
    launchThread_->Enqueue(task, task.RequestNow(requester));
    return true;
}

void Planner::CatchUpMissedRuns()
{
    if (!PlanningActive())
        return;
    // The history tells when each task last ran; without one nothing is known to be missed.
    RunHistory history(QDir(environment_.programFolder).filePath(RunHistory::FileName()),
                       *environment_.clock);
    // A history that does not exist yet means no task is known to have missed a run.
    if (!history.OpenExisting())
        return;
    std::vector<TLaunchTask*> missed;
    try {
        missed = TasksToCatchUp(tasks_, history, environment_.clock->Now());
    } catch (const std::runtime_error& error) {
        WriteLog(QString::fromStdString(error.what()));
        return;
    }
    for (TLaunchTask* task : missed) {
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0888"), QStringLiteral("Запуск пропущенного по расписанию")),
            task->Name()));
        // Queued as the schedule queues a due task.
        launchThread_->Enqueue(*task, task->RequestNow(RunRequester::Schedule));
    }
}

void Planner::WriteSetting(TLaunchTask& task, const ClientSetting& setting)
{
    if (task.busy) {
        // The task's settings are read by the planning thread, so the value waits here in the
        // order it was written.
        waitingSettings_[&task].push_back(setting);
        return;
    }
    task.TakeClientSetting(setting);
    emit taskSettingsChanged(&task);
}

void Planner::TakeWaitingSettings(bool all)
{
    // Taken out first: a listener may write again while it is told.
    std::vector<std::pair<TLaunchTask*, std::vector<ClientSetting>>> ready;
    // Entries are moved out before listeners hear about them. For example, task A is busy with two
    // waiting settings and task B is idle with one: a plain call delivers only B's, while all
    // delivers both.
    for (auto waiting = waitingSettings_.begin(); waiting != waitingSettings_.end();) {
        if (waiting->first->busy && !all) {
            ++waiting;
            continue;
        }
        ready.emplace_back(waiting->first, std::move(waiting->second));
        waiting = waitingSettings_.erase(waiting);
    }
    for (auto& [task, settings] : ready) {
        for (const ClientSetting& setting : settings)
            task->TakeClientSetting(setting);
        emit taskSettingsChanged(task);
    }
}

void Planner::CommandRun(TLaunchTask& task, bool run, const QString& client, const QString& user)
{
    // Only recorded. The next Tick's DueRequest decides whether a run follows.
    task.SetRunCommand(run, client, user);
}

void Planner::DeliveryFinished(TLaunchTask& task, const QString& status)
{
    task.DeliveryFinished(status);
    emit taskStatusChanged(&task);
    // taskStatusChanged is emitted every time, deliveryFailed only when the status yields a
    // failure reply.
    if (const std::optional<QString> reply = FailedDeliveryReply(status))
        emit deliveryFailed(&task, *reply);
}

PlannerSnapshot Planner::Snapshot() const
{
    PlannerSnapshot snapshot{.planning = PlanningActive(), .queued = 0, .tasks = {}};
    snapshot.tasks.reserve(static_cast<std::size_t>(tasks_.Count()));
    for (int i = 0; i < tasks_.Count(); ++i) {
        const TLaunchTask* task = tasks_.Items(i);
        // Only tasks in the Queued state are counted, so the running task is not.
        if (task->RunStatus().state == TaskRunState::Queued)
            ++snapshot.queued;
        snapshot.tasks.push_back({task->Name(), task->RunStatus()});
    }
    return snapshot;
}

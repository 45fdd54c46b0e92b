#include "LaunchThread.h"

#include "ChildProcess.h"
#include "CrashReporter.h"
#include "LaunchTask.h"
#include "Log.h"
#include "RunTask.h"
#include "TfrxResources.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

// How often the thread, between runs, reaps orphans and prunes the history.
constexpr auto HousekeepingInterval = 1s;

} // namespace

TLaunchThread::TLaunchThread(ResultPresenter presenter, QString generatorFolder, const Clock& clock,
                             RunHistoryPlace history, GeneratorConfinement confinement,
                             ShiftTable shifts)
    : presenter_(std::move(presenter)), generatorFolder_(std::move(generatorFolder)), clock_(clock),
      historyPlace_(std::move(history)), confinement_(std::move(confinement)),
      shifts_(std::move(shifts))
{
    Start();
}

TLaunchThread::~TLaunchThread()
{
    Stop();
}

void TLaunchThread::Enqueue(TLaunchTask& task, const TLaunchTask::RunRequest& request)
{
    task.busy = true;
    SetRunState(task, TaskRunState::Queued);
    {
        // Before the entry: the thread finds the request of every entry it takes.
        const std::lock_guard lock(mutex_);
        requests_.push_back({&task, request});
    }
    queue_.Add(&task);
}

void TLaunchThread::Stop()
{
    stopping_ = true;
    {
        const std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
    // The thread may be waiting for a result to be shown here: keep serving it.
    while (!wait(QDeadlineTimer(5)))
        ServeResultRequest();
    // The outcomes the thread posted last reach their tasks before anyone
    // may free them.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    ReleaseQueuedTasks();
}

bool TLaunchThread::StopRequested() const
{
    const std::lock_guard lock(mutex_);
    return stopRequested_;
}

void TLaunchThread::SleepUnlessStopped(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, time, [this] { return stopRequested_; });
}

void TLaunchThread::ShowResult(const QString& caption)
{
    std::unique_lock lock(mutex_);
    resultCaption_ = caption;
    resultPending_ = true;
    QMetaObject::invokeMethod(this, &TLaunchThread::ServeResultRequest, Qt::QueuedConnection);
    changed_.wait(lock, [this] { return !resultPending_; });
}

QString TLaunchThread::ResultCaption() const
{
    const std::lock_guard lock(mutex_);
    return resultCaption_;
}

void TLaunchThread::ServeResultRequest()
{
    QString caption;
    {
        const std::lock_guard lock(mutex_);
        if (!resultPending_)
            return;
        caption = resultCaption_;
    }
    try {
        // Without a display (service mode) there is nothing to show it on.
        if (presenter_)
            presenter_(caption);
    } catch (const std::exception& error) {
        WriteLog(QString::fromStdString(error.what()));
    }
    {
        const std::lock_guard lock(mutex_);
        resultPending_ = false;
    }
    changed_.notify_all();
}

void TLaunchThread::PostToMainThread(std::function<void()> work)
{
    {
        const std::lock_guard lock(mutex_);
        mainThreadWork_.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(this, &TLaunchThread::RunMainThreadWork, Qt::QueuedConnection);
}

void TLaunchThread::RunMainThreadWork()
{
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(mutex_);
        work.swap(mainThreadWork_);
    }
    for (const std::function<void()>& step : work)
        step();
}

void TLaunchThread::SetRunState(TLaunchTask& task, TaskRunState state)
{
    task.SetRunState(state);
    if (OnStatusChanged)
        OnStatusChanged(task);
}

void TLaunchThread::RunStarted(TLaunchTask& task)
{
    PostToMainThread([this, task = &task] { SetRunState(*task, TaskRunState::Running); });
}

void TLaunchThread::Record(RunRecord& run)
{
    if (history_)
        history_->Record(run);
}

void TLaunchThread::RunEnded(TLaunchTask& task, const RunRecord& run)
{
    PostToMainThread([this, task = &task, run] { DeliverRunEnd(task, run); });
}

void TLaunchThread::DeliverRunEnd(TLaunchTask* task, const RunRecord& run)
{
    task->RunFinished(run);
    // Queued again meanwhile (a run command, or the timer once busy was
    // cleared): it waits for its next run.
    bool queuedAgain = false;
    {
        const TCritSection guard = queue_.Lock();
        for (int i = 0; i < queue_.Count() && !queuedAgain; ++i)
            queuedAgain = queue_.Items(i) == task;
    }
    if (queuedAgain)
        task->SetRunState(TaskRunState::Queued);
    if (OnStatusChanged)
        OnStatusChanged(*task);
    if (OnRunFinished)
        OnRunFinished(*task, run);
}

void TLaunchThread::ReleaseQueuedTasks()
{
    {
        const TCritSection guard = queue_.Lock();
        while (queue_.Count() > 0) {
            TLaunchTask* task = queue_.Items(0);
            task->busy = false;
            SetRunState(*task, TaskRunState::Idle);
            queue_.Delete(0);
        }
    }
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

TLaunchTask::RunRequest TLaunchThread::TakeRequest(const TLaunchTask* task)
{
    const std::lock_guard lock(mutex_);
    const auto entry =
        std::find_if(requests_.begin(), requests_.end(),
                     [task](const QueuedRequest& queued) { return queued.task == task; });
    // Enqueue keeps every entry's request before the entry.
    Q_ASSERT(entry != requests_.end());
    TLaunchTask::RunRequest request = entry->request;
    requests_.erase(entry);
    return request;
}

void TLaunchThread::OpenHistory()
{
    if (historyPlace_.path.isEmpty())
        return;
    history_ =
        std::make_unique<RunHistory>(historyPlace_.path, clock_, historyPlace_.retentionDays);
    // A history that cannot be had now is logged; the runs go on, and it
    // keeps them until it can be written.
    history_->Open();
}

void TLaunchThread::Housekeeping()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < nextHousekeeping_)
        return;
    nextHousekeeping_ = now + HousekeepingInterval;
    ChildProcess::ReapOrphans();
    if (history_) {
        history_->RetryPending();
        history_->PruneIfDue();
    }
}

bool TLaunchThread::LoopFailed() const
{
    const std::lock_guard lock(mutex_);
    return loopFailed_;
}

TLaunchTask* TLaunchThread::TakeNext()
{
    const TCritSection guard = queue_.Lock();
    if (queue_.Count() == 0)
        return nullptr;
    TLaunchTask* task = queue_.Items(0);
    queue_.Delete(0);
    return task;
}

void TLaunchThread::RunGuarded(TLaunchTask* task, const TLaunchTask::RunRequest& request)
{
    try {
        RunTask(*this, task, request);
    } catch (const std::exception& error) {
        // One task's failure must not stop the others from running.
        WriteLog(QStringLiteral("%1 \"%2\": %3")
                     .arg(Localize(QStringLiteral("qr0680"),
                                   QStringLiteral("Исключение в потоке исполнения")),
                          task->Name(), QString::fromUtf8(error.what())));
        ReleaseFailedRun(task);
    }
}

void TLaunchThread::ReleaseFailedRun(TLaunchTask* task)
{
    // No outcome is known: the task keeps its last one and is tested again.
    PostToMainThread([this, task] { SetRunState(*task, TaskRunState::Idle); });
    task->busy = false;
}

void TLaunchThread::EndLoop(TLaunchTask* task, const QString& reason)
{
    WriteLog(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0680"), QStringLiteral("Исключение в потоке исполнения")),
        reason));
    CrashReporter::ReportException(QStringLiteral("planning thread"), reason);
    if (task)
        ReleaseFailedRun(task);
    {
        const std::lock_guard lock(mutex_);
        loopFailed_ = true;
    }
    // Nothing runs any more: the main thread is to stop planning where the user sees it.
    PostToMainThread([this] {
        // Delivered by Stop itself: planning is being stopped already.
        if (OnLoopFailed && !stopping_)
            OnLoopFailed();
    });
}

void TLaunchThread::run()
{
    WriteLog(Localize(QStringLiteral("qr0679"), QStringLiteral("Запуск потока исполения задач")));
    TLaunchTask* task = nullptr;
    try {
        OpenHistory();
        while (!StopRequested()) {
            task = TakeNext();
            if (task)
                RunGuarded(task, TakeRequest(task));
            task = nullptr;
            Housekeeping();
            SleepUnlessStopped(10ms);
        }
    } catch (const std::exception& error) {
        EndLoop(task, QString::fromUtf8(error.what()));
    } catch (...) {
        EndLoop(task, QStringLiteral("unknown exception"));
    }
    // The connection belongs to this thread.
    history_.reset();
    WriteLog(Localize(QStringLiteral("qr0681"), QStringLiteral("Останов потока исполения задач")));
}

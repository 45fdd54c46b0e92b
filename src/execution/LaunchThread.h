#pragma once

#include "AuxilThread.h"
#include "Clock.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "RunHistory.h"
#include "RunRecord.h"
#include "ShiftTable.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Shows a finished report under a caption; runs on the main thread.
using ResultPresenter = std::function<void(const QString& caption)>;

// Where the planning thread records its runs; none when path is empty.
struct RunHistoryPlace {
    QString path = {};
    int retentionDays = RunHistory::DefaultRetentionDays;
};

// How each generator runs: the memory it may take and the cgroup its runs
// get their own cgroups below (see ChildProcess).
struct GeneratorConfinement {
    qint64 memoryBytes = 0;    // 0: no limit
    QString cgroupParent = {}; // empty: overruns are killed by sweeps of the descendants
};

// The planning thread: takes the queued tasks one at a time and runs the
// report generator for each (RunTask). It lives while planning is on; the
// constructor starts it, Stop ends it.
class TLaunchThread final : public TAuxilThread {
public:
    // generatorFolder: where the generator is looked for before PATH.
    TLaunchThread(ResultPresenter presenter, QString generatorFolder,
                  const Clock& clock = TheSystemClock(), RunHistoryPlace history = {},
                  GeneratorConfinement confinement = {}, ShiftTable shifts = ShiftTable::Default());
    ~TLaunchThread() override;

    // Main thread: queues one run of the task for the request. Marks the
    // task busy and queued; the run's record carries this request even when
    // the task is queued again before it runs.
    void Enqueue(TLaunchTask& task, const TLaunchTask::RunRequest& request);

    // Asks the thread to end and waits for it, showing a result the thread
    // hands over meanwhile; the generator of a run in progress is left running
    // (its run is interrupted). Delivers the outcomes the thread posted and
    // makes the tasks left in the queue idle.
    void Stop() override;

    // For the run in progress (planning thread).
    bool StopRequested() const;
    // Sleeps unless or until a stop is requested.
    void SleepUnlessStopped(std::chrono::milliseconds time);
    // Has the main thread show the result and waits until it has.
    void ShowResult(const QString& caption);
    QString ResultCaption() const;
    // Planning thread: the run began; the task goes running on the main thread.
    void RunStarted(TLaunchTask& task);
    // Planning thread: adds the run to the history, if there is one; a
    // history that fails is logged and never stops a run.
    void Record(RunRecord& run);
    // Planning thread: hands the run's outcome to the task on the main thread
    // (then OnRunFinished).
    void RunEnded(TLaunchTask& task, const RunRecord& run);
    const RunHistoryPlace& HistoryPlace() const { return historyPlace_; }
    // True once an error the loop could not survive has ended it; no task
    // runs any more.
    bool LoopFailed() const;
    // Called on the main thread after the loop failed (unless the thread
    // object was destroyed first).
    std::function<void()> OnLoopFailed;
    // Called on the main thread after a run ended (or could not start) and
    // the task took its outcome (TLaunchTask::RunFinished).
    std::function<void(TLaunchTask& task, const RunRecord& run)> OnRunFinished;
    // Called on the main thread after the thread changed a task's run state
    // or outcome (before OnRunFinished for a run that ended).
    std::function<void(TLaunchTask& task)> OnStatusChanged;

    const QString& GeneratorFolder() const { return generatorFolder_; }
    const GeneratorConfinement& Confinement() const { return confinement_; }
    const Clock& RunClock() const { return clock_; }
    // The shifts the runs' placeholders name.
    const ShiftTable& Shifts() const { return shifts_; }

protected:
    void run() override;

private:
    // Main thread: shows a result the planning thread waits for, if any.
    void ServeResultRequest();
    TLaunchTask* TakeNext();
    // A run that fails is logged with the task's name; the loop goes on.
    void RunGuarded(TLaunchTask* task, const TLaunchTask::RunRequest& request);
    // A run that failed inside: the task, without a new outcome, is idle again.
    void ReleaseFailedRun(TLaunchTask* task);
    // The loop itself failed while task (or none) was running.
    void EndLoop(TLaunchTask* task, const QString& reason);
    // Tasks left in the queue will not run: make the timer test them again.
    void ReleaseQueuedTasks();
    // The request the entry just taken from the queue was queued for.
    TLaunchTask::RunRequest TakeRequest(const TLaunchTask* task);
    // Planning thread: opens the history, when there is one.
    void OpenHistory();
    // Planning thread, between runs: prunes the history when due and reaps
    // the generators' orphans (every second at most).
    void Housekeeping();
    // Main thread: the task took its outcome; it stays queued when it is.
    void DeliverRunEnd(TLaunchTask* task, const RunRecord& run);
    // Planning thread: work for the main thread's event loop. It is handed
    // over under mutex_, where the race detector sees the hand-over, not in
    // the captures of a queued call (Qt's own locking is invisible to it).
    void PostToMainThread(std::function<void()> work);
    void RunMainThreadWork();
    // Main thread: the task goes into state, and the change is told.
    void SetRunState(TLaunchTask& task, TaskRunState state);

    const ResultPresenter presenter_;
    const QString generatorFolder_;
    const Clock& clock_;
    const RunHistoryPlace historyPlace_;
    const GeneratorConfinement confinement_;
    const ShiftTable shifts_;
    // Tasks to run, in arrival order; refers to tasks of TasksList.
    TLaunchTasksList queue_{false};
    struct QueuedRequest {
        const TLaunchTask* task;
        TLaunchTask::RunRequest request;
    };
    std::deque<QueuedRequest> requests_;  // guarded by mutex_
    bool stopping_ = false;               // main thread
    std::unique_ptr<RunHistory> history_; // planning thread
    std::chrono::steady_clock::time_point nextHousekeeping_{};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopRequested_ = false;
    bool resultPending_ = false;
    bool loopFailed_ = false;
    QString resultCaption_;
    std::vector<std::function<void()>> mainThreadWork_;
};

#pragma once

#include "AuxilThread.h"
#include "Clock.h"
#include "LaunchTasksList.h"
#include "RunRecord.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Shows a finished report under a caption; runs on the main thread.
using ResultPresenter = std::function<void(const QString& caption)>;

// The planning thread: takes the queued tasks one at a time and runs the
// report generator for each (RunTask). It lives while planning is on; the
// constructor starts it, Stop ends it.
class TLaunchThread final : public TAuxilThread {
public:
    // generatorFolder: where the generator is looked for before PATH.
    TLaunchThread(ResultPresenter presenter, QString generatorFolder,
                  const Clock& clock = TheSystemClock());
    ~TLaunchThread() override;

    // Tasks to run, in arrival order; refers to tasks of TasksList.
    TLaunchTasksList& Queue() { return queue_; }

    // Asks the thread to end and waits for it, showing a result the thread
    // hands over meanwhile; the generator of a run in progress is left running.
    void Stop() override;

    // For the run in progress (planning thread).
    bool StopRequested() const;
    // Sleeps unless or until a stop is requested.
    void SleepUnlessStopped(std::chrono::milliseconds time);
    // Has the main thread show the result and waits until it has.
    void ShowResult(const QString& caption);
    QString ResultCaption() const;
    // True once an error the loop could not survive has ended it; no task
    // runs any more.
    bool LoopFailed() const;
    // Called on the main thread after the loop failed (unless the thread
    // object was destroyed first).
    std::function<void()> OnLoopFailed;
    // Called on the main thread after a run ended (or could not start) and
    // the task took its outcome (TLaunchTask::RunFinished).
    std::function<void(TLaunchTask& task, const RunRecord& run)> OnRunFinished;

    const QString& GeneratorFolder() const { return generatorFolder_; }
    const Clock& RunClock() const { return clock_; }

protected:
    void run() override;

private:
    // Main thread: shows a result the planning thread waits for, if any.
    void ServeResultRequest();
    TLaunchTask* TakeNext();
    // A run that fails is logged with the task's name; the loop goes on.
    void RunGuarded(TLaunchTask* task);
    // The loop itself failed while task (or none) was running.
    void EndLoop(TLaunchTask* task, const QString& reason);
    // Tasks left in the queue will not run: make the timer test them again.
    void ReleaseQueuedTasks();

    const ResultPresenter presenter_;
    const QString generatorFolder_;
    const Clock& clock_;
    TLaunchTasksList queue_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopRequested_ = false;
    bool resultPending_ = false;
    bool loopFailed_ = false;
    QString resultCaption_;
};

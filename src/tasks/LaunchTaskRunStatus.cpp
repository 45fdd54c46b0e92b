// A task's run state and the outcome of its last run, as the window and OPC
// clients see them.

#include "LaunchTask.h"

void TLaunchTask::SetRunState(TaskRunState state)
{
    runStatus_.state = state;
}

void TLaunchTask::RunFinished(const RunRecord& run)
{
    runStatus_.state = TaskRunState::Idle;
    runStatus_.lastRun = run.ended ? run.ended : run.queued;
    runStatus_.lastOutcome = run.outcome;
    runStatus_.lastDuration = run.started && run.ended
                                  ? std::chrono::duration<double>(*run.ended - *run.started).count()
                                  : 0.0;
    ++runStatus_.runCount;
    if (!run.files.isEmpty())
        runStatus_.lastFile = run.files.constLast();
}

void TLaunchTask::RestoreLastRun(const RunRecord& run)
{
    const std::uint32_t runCount = runStatus_.runCount;
    RunFinished(run);
    runStatus_.runCount = runCount;
    // The run time column shows when a generator last ran, as a run of our own sets it.
    if (run.started && run.ended)
        lastrun = ToLocalDateTime(*run.ended);
}

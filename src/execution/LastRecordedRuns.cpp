/*
 * Looks up each task's newest run in the run history file and hands it to the task.
 */
#include "LastRecordedRuns.h"

#include "Clock.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "RunHistory.h"

#include <QFileInfo>
#include <stdexcept>

void RestoreLastRecordedRuns(TLaunchTasksList& tasks, const QString& historyFile)
{
    // With no tasks or no file there is nothing to restore, and the history is not opened.
    if (tasks.Count() == 0 || !QFileInfo::exists(historyFile))
        return;
    RunHistory history(historyFile, TheSystemClock());
    if (!history.OpenExisting()) {
        WriteLog(history.LastError());
        return;
    }
    try {
        for (int i = 0; i < tasks.Count(); ++i) {
            TLaunchTask* task = tasks.Items(i);
            // limit 1 with no outcome or date filter gives just the newest run recorded under the
            // task's name. A task with none is left unchanged.
            const std::vector<RunRecord> newest = history.Runs({.task = task->Name(),
                                                                .outcome = std::nullopt,
                                                                .since = std::nullopt,
                                                                .limit = 1,
                                                                .offset = 0});
            if (!newest.empty())
                task->RestoreLastRun(newest.front());
        }
    } catch (const std::runtime_error& error) {
        WriteLog(QString::fromStdString(error.what()));
    }
}

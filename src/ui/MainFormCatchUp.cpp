// Runs the schedule asked for while the program was not running: once at
// start, for the tasks marked catch-up.

#include "CatchUp.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "LaunchThread.h"
#include "Log.h"
#include "MainForm.h"
#include "RunHistory.h"
#include "TfrxResources.h"

#include <QDir>
#include <stdexcept>

void TMainForm::CatchUpMissedRuns()
{
    if (!PlanningActive())
        return;
    // The history tells when each task last ran; without one nothing is known to be missed.
    RunHistory history(QDir(environment_.programFolder).filePath(RunHistory::FileName()),
                       *environment_.clock);
    if (!history.OpenExisting())
        return;
    std::vector<TLaunchTask*> missed;
    const SystemTimePoint now = environment_.clock->Now();
    try {
        missed = TasksToCatchUp(*TasksList, history, now);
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

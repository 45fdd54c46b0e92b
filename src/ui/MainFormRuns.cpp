// What the main window shows of runs: the outcome of each one as it ends,
// the announcement of a run that did not succeed, and a task's history.

#include "HistoryForm.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "MainForm.h"
#include "NotificationSettings.h"
#include "RunHistory.h"
#include "RunStatusColumn.h"
#include "RunStatusText.h"

#include <QDir>
#include <QTreeWidget>
#include <stdexcept>

void TMainForm::HistoryMenuItemClick()
{
    RunGuarded("HistoryMenuItem", [this] {
        FailuresSeen();
        if (const TLaunchTask* task = SelectedTask())
            ShowHistoryForm(this, task->Name(),
                            QDir(environment_.programFolder).filePath(RunHistory::FileName()));
    });
}

void TMainForm::AnnounceFailedRun(const TLaunchTask& task, const RunRecord& run)
{
    // A run that planning's stop cut short was the user's own doing.
    const RunOutcomeKind kind = run.outcome.Kind();
    if (!trayIcon_ || kind == RunOutcomeKind::Succeeded || kind == RunOutcomeKind::Interrupted ||
        !FailureNotificationsOn())
        return;
    trayIcon_->ShowMessage(
        QStringLiteral("%1: %2").arg(task.Name(), OutcomeSummary(kind, run.outcome.ExitCode())),
        run.outcome.Reason(),
        kind == RunOutcomeKind::Terminated ? QSystemTrayIcon::Warning : QSystemTrayIcon::Critical);
}

void TMainForm::AnnounceFailedDelivery(const TLaunchTask& task, const QString& reply)
{
    if (trayIcon_ && FailureNotificationsOn())
        trayIcon_->ShowDeliveryFailure(task.Name(), reply);
    KeepUnseen(task.Name(), DeliveryFailedText());
}

bool TMainForm::FailureNotificationsOn() const
{
    try {
        return RunFailureNotificationsOn(*environment_.settings);
    } catch (const std::runtime_error&) {
        // Unreadable settings were reported at start; a failure is rather told than not.
        return true;
    }
}

void TMainForm::KeepUnseenFailure(const TLaunchTask& task, const RunRecord& run)
{
    const RunOutcomeKind kind = run.outcome.Kind();
    if (kind == RunOutcomeKind::Succeeded || kind == RunOutcomeKind::Interrupted)
        return;
    KeepUnseen(task.Name(), OutcomeSummary(kind, run.outcome.ExitCode()));
}

void TMainForm::KeepUnseen(const QString& task, const QString& failure)
{
    // The state column in view shows it already.
    if (isVisible() && !isMinimized())
        return;
    unseenFailures_.Add(task, failure);
    LocalizeTrayIcon();
}

void TMainForm::FailuresSeen()
{
    if (unseenFailures_.IsEmpty())
        return;
    unseenFailures_.Clear();
    LocalizeTrayIcon();
}

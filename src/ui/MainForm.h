#pragma once

#include "DateTime.h"
#include "NotificationAreaIcon.h"
#include "Planner.h"
#include "UnseenFailures.h"

#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStyle>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TaskRow;
class SettingsStore;
class TLaunchTask;

// What the main window works with besides its Planner; tests pass their own.
struct MainFormEnvironment {
    QString programFolder;   // holds the "reports" folder
    SettingsStore* settings; // language, password digests, notifications
    // Whether the desktop has a notification area for the icon.
    NotificationAreaIcon::Probes trayProbes = NotificationAreaIcon::DesktopProbes();
};

// The environment of the running program.
MainFormEnvironment ProgramEnvironment();

// The main window, a view of the Planner: the task list with each task's
// state, the commands that change, save and reload the configuration and
// start and stop planning, the edit lock and the notification-area icon.
// Row i of the list shows task i of the Planner's list; a row is repainted
// when the Planner tells of a change of its task.
class TMainForm final : public QMainWindow {
public:
    // planner outlives the window.
    TMainForm(Planner& planner, MainFormEnvironment environment);
    ~TMainForm() override;

    static constexpr int StatusMessageMs = 10000;

    Planner& TaskPlanner() const { return planner_; }
    bool EditLocked() const { return editLocked_; }
    bool PlanningActive() const { return planner_.PlanningActive(); }
    NotificationAreaIcon* TrayIcon() const { return trayIcon_; }
    const UnseenFailures& FailuresNotSeen() const { return unseenFailures_; }
    QTreeWidget* TasksListView() const { return tasksListView_; }
    QAction* Command(const char* name) const;

    void UpdateToolBar();
    void LoadConfiguration();
    void ClearConfiguration();
    // Writes the list to the configuration file. False when the user chose
    // not to replace a file that could not be read. Throws when writing fails.
    bool SaveConfiguration();
    // The list differs from what was last read or saved.
    bool HasUnsavedChanges() const;
    void LocalizeCaptions();

    // Called by the OPC server whenever a client connects (true) and when
    // its last client has gone (false).
    void SetOpcClientConnected(bool connected);
    // The user's session is ending: let the window close without asking.
    void WMQueryEndSession();

    // The commands, as the tool bar, the menus and the keys run them.
    void NewToolButtonClick();
    void SaveToolButtonClick();
    void RefreshToolButtonClick();
    void AddToolButtonClick();
    void EditToolButtonClick();
    void DeleteToolButtonClick();
    void CopyToolButtonClick();
    void LockToolButtonClick();
    void UnlockToolButtonClick();
    void StartToolButtonClick();
    void StopToolButtonClick();
    void RunReportMenuItemClick();
    void ShowReportButtonClick();
    void SettingsToolButtonClick();
    void AboutToolButtonClick();
    void ShowWindowMenuItemClick();
    void CloseWindowMenuItemClick();
    void HistoryMenuItemClick();
    void MoveTask(bool up);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(const char* name, QStyle::StandardPixmap icon,
                        void (TMainForm::*handler)());
    // Runs the body of the named command; its failure is logged and shown.
    bool RunGuarded(const char* command, const std::function<void()>& body);
    void ShowWarning(const QString& text);
    // The planning thread's loop failed and planning stopped: say so.
    void PlanningFailed();
    // After the Planner read the configuration: a file that exists but could
    // not be read is told in the status bar and, once visible, in a box.
    void ShowLoadProblem();
    void NoticeUnreadableConfiguration();
    bool ConfirmEndWithUnsavedChanges();
    // New and Refresh: true when nothing unsaved would go, or the user agrees.
    bool ConfirmDropUnsavedChanges();
    // Opens the editor for task with values and applies them on OK; when
    // editing became impossible meanwhile they are kept for later.
    void EditTask(TLaunchTask* task, const TLaunchTask& values);
    void KeepEdit(TLaunchTask* task, const TLaunchTask& values);
    void ReopenKeptEdit();
    void DropKeptEdit();
    void CreateTrayIcon();
    void LocalizeTrayIcon();
    TaskRow* AddTaskRow(TLaunchTask* task);
    void FillTaskRow(TaskRow* row, TLaunchTask* task);
    // Brings the rows in step with the Planner's list: rows of tasks that
    // stay are kept (and moved), rows of new tasks added, the others dropped.
    void SyncRows();
    // The task's row shows its state, outcome and last run time.
    void ShowTaskStatus(TLaunchTask* task);
    void ShowRunColumns(const TLaunchTask* task, TaskRow* row);
    // The third column: when the task last ran.
    void ShowLastRun(QTreeWidgetItem* row, TDateTime lastrun);
    // A run that did not succeed is announced from the icon unless the user
    // turned that off.
    void AnnounceFailedRun(const TLaunchTask& task, const RunRecord& run);
    // A mail given up is announced and kept on the icon like a failed run.
    void AnnounceFailedDelivery(const TLaunchTask& task, const QString& reply);
    bool FailureNotificationsOn() const;
    // A failure that happens while the window is not in view is kept on the
    // icon until the user looks (FailuresSeen).
    void KeepUnseenFailure(const TLaunchTask& task, const RunRecord& run);
    void KeepUnseen(const QString& task, const QString& failure);
    void FailuresSeen();
    // The task of the selected row, or nullptr.
    TLaunchTask* SelectedTask() const;
    int SelectedRow() const;
    // The row of a task of the list, or null.
    TaskRow* RowOf(const TLaunchTask* task) const { return rowOfTask_.value(task); }
    bool EditingAvailable() const { return !editLocked_ && !PlanningActive(); }
    void Queue(TLaunchTask* task, bool showOnce);
    void ShowContextMenu(const QPoint& position);
    void ShowStatus();
    // A passing word in the status bar on what a command did.
    void ShowStatusMessage(const QString& text);
    void SaveLayout();

    Planner& planner_;
    MainFormEnvironment environment_;
    bool editLocked_ = true;
    QTreeWidget* tasksListView_;
    QLabel* statusPanel_;
    NotificationAreaIcon* trayIcon_ = nullptr;
    QMenu* trayPopupMenu_;
    QMenu* popupMenu1_;
    QMenu* popupMenu2_;
    QAction* showWindowMenuItem_;
    QAction* closeWindowMenuItem_;
    int keyItem_ = -1;
    bool sessionEnding_ = false;
    // The user chose to end the program (the icon's "Закрыть"): the close that
    // follows ends it instead of hiding the window.
    bool endRequested_ = false;
    bool unreadableNoticePending_ = false;
    bool opcClientConnected_ = false;
    // The tool bar's commands in their order.
    QList<QAction*> toolBarActions_;
    UnseenFailures unseenFailures_;
    // Each task's row, so that a change of one task finds its row at once.
    QHash<const TLaunchTask*, TaskRow*> rowOfTask_;
    // An edit that could not be applied, and the task it belongs to.
    std::unique_ptr<TLaunchTask> keptEdit_;
    TLaunchTask* keptEditTask_ = nullptr;
};

// The main window of the running program.
extern TMainForm* MainForm;

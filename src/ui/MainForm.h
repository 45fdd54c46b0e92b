#pragma once

#include "DateTime.h"
#include "LaunchThread.h"
#include "NotificationAreaIcon.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QStyle>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TaskRow;
class SettingsStore;
class TLaunchTask;

// What the main window works with; tests pass their own.
struct MainFormEnvironment {
    QString programFolder;                  // holds "taskvane.cr" and the "reports" folder
    SettingsStore* settings;                // language, password digests
    QString generatorFolder;                // where the report generator is looked for first
    ResultPresenter presenter;              // shows a finished report (main thread)
    const Clock* clock = &TheSystemClock(); // the planning thread's
    // Whether the desktop has a notification area for the icon.
    NotificationAreaIcon::Probes trayProbes = NotificationAreaIcon::DesktopProbes();
};

// The environment of the running program.
MainFormEnvironment ProgramEnvironment();

// The main window: the task list, the commands that change, save and reload
// the configuration, planning with its 100 ms check timer, the edit lock and
// the notification-area icon. Row i of the list shows task i of TasksList.
class TMainForm final : public QMainWindow {
public:
    explicit TMainForm(MainFormEnvironment environment);
    ~TMainForm() override;

    static constexpr int StatusMessageMs = 10000;

    bool EditLocked() const { return editLocked_; }
    bool PlanningActive() const { return launchThread_ != nullptr; }
    TLaunchThread* LaunchThread() const { return launchThread_.get(); }
    NotificationAreaIcon* TrayIcon() const { return trayIcon_; }
    QTreeWidget* TasksListView() const { return tasksListView_; }
    QAction* Command(const char* name) const;

    void StartPlanning();
    void StopPlanning();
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
    // Told after every change of the set of tasks, so that OPC browsing shows it.
    std::function<void()> InvalidateNamespace;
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
    void CheckTimerTimer();
    void MoveTask(bool up);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(const char* name, QStyle::StandardPixmap icon,
                        void (TMainForm::*handler)());
    // Runs the body of the named command; its failure is logged and shown.
    bool RunGuarded(const char* command, const std::function<void()>& body);
    void ShowWarning(const QString& text);
    // The planning thread's loop failed: stop planning where the user sees it.
    void PlanningFailed();
    // The configuration file exists but could not be read: say so.
    void NoticeUnreadableConfiguration();
    bool ConfirmEndWithUnsavedChanges();
    // Opens the editor for task with values and applies them on OK; when
    // editing became impossible meanwhile they are kept for later.
    void EditTask(TLaunchTask* task, const TLaunchTask& values);
    void KeepEdit(TLaunchTask* task, const TLaunchTask& values);
    void ReopenKeptEdit();
    void DropKeptEdit();
    void CreateTrayIcon();
    void LocalizeTrayIcon();
    void AddTaskRow(TLaunchTask* task);
    void FillTaskRow(TaskRow* row, TLaunchTask* task);
    // Row i of the list; every row is a TaskRow.
    TaskRow* Row(int i) const;
    // The third column: when the task last ran.
    void ShowLastRun(QTreeWidgetItem* row, TDateTime lastrun);
    void MoveRow(int from, int to);
    // A run of the task ended: its row shows the outcome, and one that did
    // not succeed is announced from the icon unless the user turned that off.
    void ShowRunOutcome(TLaunchTask& task, const RunRecord& run);
    void AnnounceFailedRun(const TLaunchTask& task, const RunRecord& run);
    // The task of the selected row, or nullptr.
    TLaunchTask* SelectedTask() const;
    int SelectedRow() const;
    // The row of a task of TasksList, or -1.
    int RowOf(const TLaunchTask* task) const;
    bool EditingAvailable() const { return !editLocked_ && !PlanningActive(); }
    void NamespaceChanged();
    void Queue(TLaunchTask* task, bool showOnce);
    // At start: queues once each catch-up task whose schedule passed while the program was down.
    void CatchUpMissedRuns();
    QString ConfigurationFile() const;
    void ShowContextMenu(const QPoint& position);
    void ShowStatus();
    // A passing word in the status bar on what a command did.
    void ShowStatusMessage(const QString& text);
    void SaveLayout();

    MainFormEnvironment environment_;
    bool editLocked_ = true;
    bool opcClientConnected_ = false;
    std::unique_ptr<TLaunchThread> launchThread_;
    QTreeWidget* tasksListView_;
    QLabel* statusPanel_;
    QTimer* checkTimer_;
    NotificationAreaIcon* trayIcon_ = nullptr;
    QMenu* trayPopupMenu_;
    QMenu* popupMenu1_;
    QMenu* popupMenu2_;
    QAction* showWindowMenuItem_;
    QAction* closeWindowMenuItem_;
    int keyItem_ = -1;
    bool sessionEnding_ = false;
    // Why the configuration file could not be read; empty when it was read
    // or is missing. Saving over such a file asks first.
    QString unreadableConfiguration_;
    bool unreadableNoticePending_ = false;
    // The document of the list as last read or saved.
    QByteArray savedDocument_;
    // An edit that could not be applied, and the task it belongs to.
    std::unique_ptr<TLaunchTask> keptEdit_;
    TLaunchTask* keptEditTask_ = nullptr;
};

// The main window of the running program.
extern TMainForm* MainForm;

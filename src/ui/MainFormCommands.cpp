// The main window's commands and the edit lock.

#include "AboutForm.h"
#include "CommandGuard.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "ModalDialogs.h"
#include "PasswordForm.h"
#include "RunStatusColumn.h"
#include "SettingsForm.h"
#include "TaskEditForm.h"
#include "TaskRowText.h"
#include "TfrxResources.h"

#include <QAction>
#include <QStatusBar>
#include <QTreeWidget>
#include <memory>
#include <utility>

// The command's current action text is what RunCommand is given, so LocalizeCaptions must have run
// and the name must be one of the form's actions.
bool TMainForm::RunGuarded(const char* command, const std::function<void()>& body)
{
    return RunCommand(this, Command(command)->text(), body);
}

void TMainForm::ShowWarning(const QString& text)
{
    TMessageBoxes::Show({this, QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok});
}

namespace {

QString RefusedPasswordText()
{
    return Localize(QStringLiteral("qr0906"), QStringLiteral("Неверный пароль"));
}

} // namespace

void TMainForm::NewToolButtonClick()
{
    // Nothing is cleared unless the user agrees to lose any unsaved changes, or there are none.
    RunGuarded("NewToolButton", [this] {
        if (ConfirmDropUnsavedChanges())
            ClearConfiguration();
    });
}

void TMainForm::SaveToolButtonClick()
{
    RunGuarded("SaveToolButton", [this] {
        // False means the user chose not to replace a file that could not be read, and no message
        // is shown; a failed write throws out to RunGuarded.
        if (SaveConfiguration()) {
            ShowStatusMessage(
                Localize(QStringLiteral("qr0904"), QStringLiteral("Конфигурация сохранена: %1"))
                    .arg(planner_.ConfigurationFile()));
        }
    });
}

void TMainForm::RefreshToolButtonClick()
{
    RunGuarded("RefreshToolButton", [this] {
        if (!ConfirmDropUnsavedChanges())
            return;
        LoadConfiguration();
        // An unreadable file keeps its own notice in the status bar.
        if (planner_.UnreadableConfiguration().isEmpty()) {
            ShowStatusMessage(Localize(QStringLiteral("qr0905"),
                                       QStringLiteral("Конфигурация перечитана, задач: %1"))
                                  .arg(planner_.Tasks().Count()));
        }
    });
}

void TMainForm::AddToolButtonClick()
{
    RunGuarded("AddToolButton", [this] {
        TTaskEditForm form(this);
        const TFormVariableScope scope(TaskEditForm, form);
        if (ExecModal(form) != QDialog::Accepted)
            return;
        // A fresh task receives a copy of the values the form holds, and the Planner takes
        // ownership of it.
        auto task = std::make_unique<TLaunchTask>();
        task->Assign(*form.Task);
        planner_.AddTask(std::move(task));
    });
}

void TMainForm::EditToolButtonClick()
{
    RunGuarded("EditToolButton", [this] {
        TLaunchTask* task = SelectedTask();
        // A double click on a row also lands here, so this check keeps a locked window or running
        // planning from opening the editor.
        if (EditingAvailable() && task)
            EditTask(task, *task);
    });
}

// values may differ from task's own values when a kept edit is reopened.
void TMainForm::EditTask(TLaunchTask* task, const TLaunchTask& values)
{
    TTaskEditForm form(this);
    const TFormVariableScope scope(TaskEditForm, form);
    form.Task->Assign(values);
    if (ExecModal(form) != QDialog::Accepted)
        return;
    // An OPC client that connected meanwhile started planning: the task may be running now.
    if (!EditingAvailable()) {
        KeepEdit(task, *form.Task);
        return;
    }
    // The row is refilled in place because SyncRows compares only which row sits where, so a new
    // name or report would not otherwise appear.
    planner_.ReplaceTask(*task, *form.Task);
    FillTaskRow(RowOf(task), task);
}

void TMainForm::KeepEdit(TLaunchTask* task, const TLaunchTask& values)
{
    // Only one edit is kept; a newer one replaces an older one.
    keptEdit_ = std::make_unique<TLaunchTask>();
    keptEdit_->Assign(values);
    keptEditTask_ = task;
    ShowWarning(Localize(QStringLiteral("qr0766"),
                         QStringLiteral("Изменения задачи \"%s\" не применены: пока редактор был "
                                        "открыт, OPC клиент запустил планирование. Редактор "
                                        "откроется снова с ними, когда редактирование станет "
                                        "доступно."))
                    .replace(QLatin1String("%s"), task->Name()));
}

void TMainForm::ReopenKeptEdit()
{
    RunGuarded("EditToolButton", [this] {
        if (!keptEdit_ || !EditingAvailable())
            return;
        // The kept values are moved out before EditTask runs, so if editing is lost again,
        // KeepEdit stores a fresh copy instead of the one being read. A second queued call finds
        // nothing kept and returns.
        const std::unique_ptr<TLaunchTask> values = std::move(keptEdit_);
        TLaunchTask* task = std::exchange(keptEditTask_, nullptr);
        EditTask(task, *values);
    });
}

void TMainForm::DropKeptEdit()
{
    keptEdit_.reset();
    keptEditTask_ = nullptr;
}

void TMainForm::DeleteToolButtonClick()
{
    RunGuarded("DeleteToolButton", [this] {
        TLaunchTask* task = SelectedTask();
        if (!task)
            return;
        const QString question = QStringLiteral("Вы действительно хотите удалить задачу,\n\r%1?")
                                     .arg(ReportPathText(task->path, environment_.programFolder));
        if (TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
            return;
        // Asked again after the question, since planning may have started while the modal box was
        // open.
        if (!EditingAvailable()) {
            ShowWarning(Localize(QStringLiteral("qr0767"),
                                 QStringLiteral("Задача \"%s\" не удалена: пока вопрос был "
                                                "открыт, OPC клиент запустил планирование."))
                            .replace(QLatin1String("%s"), task->Name()));
            return;
        }
        // Dropped so that ReopenKeptEdit never applies an edit to a task that is gone.
        if (task == keptEditTask_)
            DropKeptEdit();
        tasksListView_->clearSelection();
        planner_.RemoveTask(*task);
    });
}

void TMainForm::CopyToolButtonClick()
{
    RunGuarded("CopyToolButton", [this] {
        const TLaunchTask* source = SelectedTask();
        if (!source)
            return;
        auto task = std::make_unique<TLaunchTask>();
        task->Assign(*source);
        // Two tasks of one name would share their OPC items.
        task->SetName(planner_.Tasks().CopyName(source->Name()));
        planner_.AddTask(std::move(task));
    });
}

void TMainForm::LockToolButtonClick()
{
    // Locking needs no password.
    RunGuarded("LockToolButton", [this] {
        WriteLog(Localize(QStringLiteral("qr0671"),
                          QStringLiteral("Блокирование режима редактирования")));
        editLocked_ = true;
        UpdateToolBar();
    });
}

void TMainForm::UnlockToolButtonClick()
{
    RunGuarded("UnlockToolButton", [this] {
        const PasswordAnswer answer = AskPassword(this, *environment_.settings);
        // Any answer but Valid leaves the window locked; only Refused also says so in the status
        // bar.
        const bool valid = answer == PasswordAnswer::Valid;
        if (answer == PasswordAnswer::Refused)
            ShowStatusMessage(RefusedPasswordText());
        editLocked_ = !valid;
        if (valid) {
            WriteLog(Localize(QStringLiteral("qr0674"),
                              QStringLiteral("Снята блокировка редактирования конфигурации")));
        }
        UpdateToolBar();
    });
}

void TMainForm::CloseWindowMenuItemClick()
{
    // Run through RunCommand with the menu item's own text, since this command is not one of the
    // tool bar's named actions.
    RunCommand(this, closeWindowMenuItem_->text(), [this] {
        const bool wasLocked = editLocked_;
        const PasswordAnswer answer = AskPassword(this, *environment_.settings);
        if (answer == PasswordAnswer::Refused)
            ShowStatusMessage(RefusedPasswordText());
        editLocked_ = answer != PasswordAnswer::Valid;
        UpdateToolBar();
        // Set only around close(), so closeEvent treats this close as an end and a later press of
        // the close box hides the window again. Locked after the password: closeEvent hides the
        // window and returns false. Unlocked: it asks about unsaved changes, then stops planning.
        endRequested_ = true;
        const bool ended = close();
        endRequested_ = false;
        // Unlocked and still open: the user cancelled the end, so the lock is as it was.
        if (!ended && !editLocked_) {
            editLocked_ = wasLocked;
            UpdateToolBar();
        }
    });
}

void TMainForm::ShowWindowMenuItemClick()
{
    // Shown, raised and activated so the window comes to the front even from the notification
    // area.
    show();
    raise();
    activateWindow();
}

void TMainForm::StartToolButtonClick()
{
    RunGuarded("StartToolButton", [this] {
        WriteLog(Localize(QStringLiteral("qr0672"),
                          QStringLiteral("Ручной запуск потока планирования")));
        // The tool bar follows through the planningStarted and planningStopped connections made in
        // the constructor.
        planner_.StartPlanning();
    });
}

void TMainForm::StopToolButtonClick()
{
    RunGuarded("StopToolButton", [this] {
        WriteLog(Localize(QStringLiteral("qr0673"),
                          QStringLiteral("Ручной останов потока планирования")));
        planner_.StopPlanning();
    });
}

// showOnce is true only for the Show command.
void TMainForm::Queue(TLaunchTask* task, bool showOnce)
{
    // The context menu offers a run also while planning is stopped: nothing takes it then.
    if (task)
        planner_.RunNow(*task, RunRequester::Window, showOnce);
}

void TMainForm::RunReportMenuItemClick()
{
    RunGuarded("RunToolButton", [this] { Queue(SelectedTask(), false); });
}

void TMainForm::ShowReportButtonClick()
{
    RunGuarded("ShowReportButton", [this] { Queue(SelectedTask(), true); });
}

void TMainForm::SettingsToolButtonClick()
{
    RunGuarded("SettingsToolButton", [this] { ShowSettingsForm(this, *environment_.settings); });
}

void TMainForm::AboutToolButtonClick()
{
    RunGuarded("AboutToolButton", [this] { ShowAboutForm(this); });
}

void TMainForm::MoveTask(bool up)
{
    // keyItem_ is -1 when no row was selected at the key press.
    if (!EditingAvailable() || keyItem_ < 0)
        return;
    const int i = keyItem_;
    const int rows = tasksListView_->topLevelItemCount();
    // Moving the first row up or the last row down does nothing. Example: keyItem_ 2 moving up
    // exchanges tasks 1 and 2 and selects row 1, where the moved task now sits once the rows
    // follow the Planner.
    if (up && i > 0) {
        planner_.ExchangeTasks(i - 1, i);
        tasksListView_->setCurrentItem(tasksListView_->topLevelItem(i - 1));
    } else if (!up && i < rows - 1) {
        planner_.ExchangeTasks(i, i + 1);
        tasksListView_->setCurrentItem(tasksListView_->topLevelItem(i + 1));
    }
}

void TMainForm::SetOpcClientConnected(bool connected)
{
    // The greyed buttons say why, in the status bar and their tooltips.
    const QString why =
        Localize(QStringLiteral("qr0907"), QStringLiteral("Подключен OPC-клиент: блокировка, "
                                                          "разблокировка и останов недоступны"));
    // A connection locks editing and starts planning; a disconnection only clears the message and
    // greys nothing more, leaving the lock and planning as they are.
    opcClientConnected_ = connected;
    const auto explain = [&](bool shown) {
        // The message has no timeout, so it stays until the last client goes.
        if (shown)
            statusBar()->showMessage(why);
        else
            statusBar()->clearMessage();
    };
    if (!connected) {
        explain(false);
        UpdateToolBar();
        return;
    }
    editLocked_ = true;
    planner_.StartPlanning();
    UpdateToolBar();
    explain(true);
}

void TMainForm::WMQueryEndSession()
{
    WriteLog(Localize(QStringLiteral("qr0675"), QStringLiteral("Завершение работы Windows")));
    // Unlocking and flagging the session's end lets closeEvent pass the lock, the unsaved-changes
    // question and the hiding without asking anything.
    editLocked_ = false;
    sessionEnding_ = true;
}

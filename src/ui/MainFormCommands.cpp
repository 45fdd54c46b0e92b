// The main window's commands, its check timer and the edit lock.

#include "AboutForm.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "ModalDialogs.h"
#include "PasswordForm.h"
#include "SettingsForm.h"
#include "TaskEditForm.h"
#include "TaskRowText.h"
#include "TfrxResources.h"

#include <QAction>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

QString RefusedPasswordText()
{
    return Localize(QStringLiteral("qr0766"), QStringLiteral("Неверный пароль"));
}

} // namespace

void TMainForm::NewToolButtonClick()
{
    ClearConfiguration();
}

void TMainForm::SaveToolButtonClick()
{
    TasksList->SaveToFile(ConfigurationFile(), *environment_.settings);
    ShowStatusMessage(
        Localize(QStringLiteral("qr0764"), QStringLiteral("Конфигурация сохранена: %1"))
            .arg(ConfigurationFile()));
}

void TMainForm::RefreshToolButtonClick()
{
    LoadConfiguration();
    ShowStatusMessage(
        Localize(QStringLiteral("qr0765"), QStringLiteral("Конфигурация перечитана, задач: %1"))
            .arg(TasksList->Count()));
}

void TMainForm::AddToolButtonClick()
{
    TTaskEditForm form(this);
    const TFormVariableScope scope(TaskEditForm, form);
    if (ExecModal(form) != QDialog::Accepted)
        return;
    auto* task = new TLaunchTask;
    task->Assign(*form.Task);
    TasksList->Add(task);
    task->SetTagNames();
    AddTaskRow(task);
    NamespaceChanged();
}

void TMainForm::EditToolButtonClick()
{
    TLaunchTask* task = SelectedTask();
    if (!EditingAvailable() || !task)
        return;
    const int row = SelectedRow();
    TTaskEditForm form(this);
    const TFormVariableScope scope(TaskEditForm, form);
    form.Task->Assign(*task);
    // An OPC client that connected meanwhile started planning: the task may be running now.
    if (ExecModal(form) != QDialog::Accepted || PlanningActive())
        return;
    task->Assign(*form.Task);
    task->SetTagNames();
    FillTaskRow(tasksListView_->topLevelItem(row), task);
    NamespaceChanged();
}

void TMainForm::DeleteToolButtonClick()
{
    TLaunchTask* task = SelectedTask();
    if (!task)
        return;
    const QString question = QStringLiteral("Вы действительно хотите удалить задачу,\n\r%1?")
                                 .arg(ReportPathText(task->path, environment_.programFolder));
    if (TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                             QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes ||
        PlanningActive())
        return;
    delete tasksListView_->takeTopLevelItem(SelectedRow());
    tasksListView_->clearSelection();
    TasksList->Remove(task);
    NamespaceChanged();
}

void TMainForm::CopyToolButtonClick()
{
    const TLaunchTask* source = SelectedTask();
    if (!source)
        return;
    auto* task = new TLaunchTask;
    task->Assign(*source);
    TasksList->Add(task);
    AddTaskRow(task);
    NamespaceChanged();
}

void TMainForm::LockToolButtonClick()
{
    WriteLog(
        Localize(QStringLiteral("qr0671"), QStringLiteral("Блокирование режима редактирования")));
    editLocked_ = true;
    UpdateToolBar();
}

void TMainForm::UnlockToolButtonClick()
{
    const PasswordAnswer answer = AskPassword(this, *environment_.settings);
    const bool valid = answer == PasswordAnswer::Valid;
    if (answer == PasswordAnswer::Refused)
        ShowStatusMessage(RefusedPasswordText());
    editLocked_ = !valid;
    if (valid) {
        WriteLog(Localize(QStringLiteral("qr0674"),
                          QStringLiteral("Снята блокировка редактирования конфигурации")));
    }
    UpdateToolBar();
}

void TMainForm::CloseWindowMenuItemClick()
{
    const PasswordAnswer answer = AskPassword(this, *environment_.settings);
    if (answer == PasswordAnswer::Refused)
        ShowStatusMessage(RefusedPasswordText());
    editLocked_ = answer != PasswordAnswer::Valid;
    UpdateToolBar();
    close();
}

void TMainForm::ShowWindowMenuItemClick()
{
    show();
    raise();
    activateWindow();
}

void TMainForm::StartToolButtonClick()
{
    WriteLog(
        Localize(QStringLiteral("qr0672"), QStringLiteral("Ручной запуск потока планирования")));
    StartPlanning();
}

void TMainForm::StopToolButtonClick()
{
    WriteLog(
        Localize(QStringLiteral("qr0673"), QStringLiteral("Ручной останов потока планирования")));
    StopPlanning();
}

void TMainForm::Queue(TLaunchTask* task, bool showOnce)
{
    // The context menu offers a run also while planning is stopped: nothing to hand it to then.
    if (!task || !PlanningActive())
        return;
    if (showOnce)
        task->showonce = true;
    task->busy = true;
    launchThread_->Queue().Add(task);
}

void TMainForm::RunReportMenuItemClick()
{
    Queue(SelectedTask(), false);
}

void TMainForm::ShowReportButtonClick()
{
    Queue(SelectedTask(), true);
}

void TMainForm::SettingsToolButtonClick()
{
    ShowSettingsForm(this);
}

void TMainForm::AboutToolButtonClick()
{
    ShowAboutForm(this);
}

void TMainForm::CheckTimerTimer()
{
    for (int i = 0; i < TasksList->Count(); ++i) {
        TLaunchTask* task = TasksList->Items(i);
        if (task->busy)
            continue;
        const TDateTime lastrun = task->lastrun;
        if (lastrun != 0)
            ShowLastRun(tasksListView_->topLevelItem(i), lastrun);
        if (task->IsDue()) {
            task->busy = true;
            launchThread_->Queue().Add(task);
        }
    }
}

void TMainForm::MoveTask(bool up)
{
    if (!EditingAvailable() || keyItem_ < 0)
        return;
    const int i = keyItem_;
    const int rows = tasksListView_->topLevelItemCount();
    if (up && i > 0) {
        TasksList->Exchange(i - 1, i);
        MoveRow(i - 1, i);
        tasksListView_->setCurrentItem(tasksListView_->topLevelItem(i - 1));
    } else if (!up && i < rows - 1) {
        TasksList->Exchange(i, i + 1);
        MoveRow(i, i + 1);
        tasksListView_->setCurrentItem(tasksListView_->topLevelItem(i + 1));
    }
}

void TMainForm::MoveRow(int from, int to)
{
    // The row of a moves below row b, filled anew; the tasks were exchanged already.
    auto* row = new QTreeWidgetItem;
    tasksListView_->insertTopLevelItem(to + 1, row);
    FillTaskRow(row, TasksList->Items(to));
    delete tasksListView_->takeTopLevelItem(from);
}

void TMainForm::SetOpcClientConnected(bool connected)
{
    // The greyed buttons say why, in the status bar and their tooltips.
    const QString why =
        Localize(QStringLiteral("qr0767"), QStringLiteral("Подключен OPC-клиент: блокировка, "
                                                          "разблокировка и останов недоступны"));
    const auto explain = [&](bool shown) {
        for (const char* name : {"UnlockToolButton", "LockToolButton", "StopToolButton"}) {
            QAction* action = Command(name);
            action->setToolTip(shown ? action->text() + u'\n' + why : action->text());
        }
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
    StartPlanning();
    for (const char* name : {"UnlockToolButton", "LockToolButton", "StopToolButton"})
        Command(name)->setEnabled(false);
    explain(true);
}

void TMainForm::WMQueryEndSession()
{
    WriteLog(Localize(QStringLiteral("qr0675"), QStringLiteral("Завершение работы Windows")));
    editLocked_ = false;
}

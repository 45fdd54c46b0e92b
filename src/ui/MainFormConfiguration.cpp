// The main window's configuration file: reading, saving, and what it says
// about a file it could not read or changes that were not saved.

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "TfrxResources.h"

#include <QDir>
#include <QLabel>
#include <QTreeWidget>

// Any kept edit is dropped and the status line is emptied before the planner clears its own list,
// so nothing left on screen refers to the old tasks.
void TMainForm::ClearConfiguration()
{
    DropKeptEdit();
    statusPanel_->clear();
    planner_.ClearConfiguration();
}

void TMainForm::LoadConfiguration()
{
    // The same steps as ClearConfiguration run first; then the tree and rowOfTask_ are emptied
    // before the planner reads, not after.
    DropKeptEdit();
    statusPanel_->clear();
    // Every row goes: a reread list has none of the tasks it had.
    rowOfTask_.clear();
    tasksListView_->clear();
    planner_.LoadConfiguration();
}

// Does nothing when the planner reports no unreadable file. Otherwise the status panel shows the
// localized label and the planner's text, and the warning box is marked pending. It appears at
// once only while the window is visible; a hidden window leaves it pending for a later
// NoticeUnreadableConfiguration.
void TMainForm::ShowLoadProblem()
{
    if (planner_.UnreadableConfiguration().isEmpty())
        return;
    statusPanel_->setText(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0762"), QStringLiteral("Файл конфигурации не прочитан")),
        planner_.UnreadableConfiguration()));
    unreadableNoticePending_ = true;
    if (isVisible())
        NoticeUnreadableConfiguration();
}

void TMainForm::NoticeUnreadableConfiguration()
{
    // std::exchange clears the pending flag whether or not the box is shown, so one
    // ShowLoadProblem yields at most one warning. A problem that has meanwhile gone, such as after
    // a later good read, shows nothing.
    if (!std::exchange(unreadableNoticePending_, false) ||
        planner_.UnreadableConfiguration().isEmpty())
        return;
    ShowWarning(QStringLiteral("%1: %2\n\n%3")
                    .arg(Localize(QStringLiteral("qr0762"),
                                  QStringLiteral("Файл конфигурации не прочитан")),
                         planner_.UnreadableConfiguration(),
                         Localize(QStringLiteral("qr0763"),
                                  QStringLiteral("Задачи из него не загружены. Сохранение не "
                                                 "заменит этот файл без вашего согласия."))));
}

bool TMainForm::SaveConfiguration()
{
    const QString file = planner_.ConfigurationFile();
    if (!planner_.UnreadableConfiguration().isEmpty()) {
        // The localized text marks the path with %s, which is replaced by hand rather than by
        // arg(), and the path is shown with the platform's separators.
        const QString question =
            Localize(QStringLiteral("qr0764"),
                     QStringLiteral("Файл конфигурации %s не был прочитан. Заменить его "
                                    "текущим списком задач?"))
                .replace(QLatin1String("%s"), QDir::toNativeSeparators(file));
        // No is preselected, so Enter or any answer but Yes (NoButton from an unattended box
        // included) keeps the unread file and returns false without saving.
        if (TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) !=
            QMessageBox::Yes)
            return false;
    }
    planner_.SaveConfiguration();
    return true;
}

bool TMainForm::HasUnsavedChanges() const
{
    return planner_.HasUnsavedChanges();
}

// True means the program may end. Yes ends only if the save reports true, No ends without saving,
// and Cancel, a closed box or an unattended NoButton fall to default and keep it running. Yes is
// preselected.
bool TMainForm::ConfirmEndWithUnsavedChanges()
{
    if (!HasUnsavedChanges())
        return true;
    const QString question = Localize(
        QStringLiteral("qr0765"),
        QStringLiteral("Изменения списка задач не сохранены. Сохранить их перед выходом?"));
    switch (TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes})) {
    case QMessageBox::Yes: {
        // Starts false, so both a refused replacement and a lambda that never completes leave the
        // answer at staying.
        bool saved = false;
        RunGuarded("SaveToolButton", [&] { saved = SaveConfiguration(); });
        return saved; // a failed save keeps the program and its list
    }
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// True when nothing would be lost or the user answers Yes; No is preselected, and an unattended
// box's NoButton gives false.
bool TMainForm::ConfirmDropUnsavedChanges()
{
    if (!HasUnsavedChanges())
        return true;
    const QString question =
        Localize(QStringLiteral("qr1283"),
                 QStringLiteral("Изменения списка задач не сохранены и пропадут. Продолжить?"));
    return TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
           QMessageBox::Yes;
}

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

void TMainForm::ClearConfiguration()
{
    DropKeptEdit();
    statusPanel_->clear();
    tasksListView_->clear();
    TasksList->Clear();
    NamespaceChanged();
}

void TMainForm::LoadConfiguration()
{
    ClearConfiguration();
    const ConfigurationLoadReport report =
        TasksList->LoadFromFile(ConfigurationFile(), *environment_.settings);
    for (int i = 0; i < TasksList->Count(); ++i)
        AddTaskRow(TasksList->Items(i));
    try {
        savedDocument_ = TasksList->Document();
    } catch (const std::exception&) {
        savedDocument_.clear(); // what cannot be written again counts as changed
    }
    unreadableConfiguration_ = report.fileExists && !report.fileRead ? report.error : QString();
    if (unreadableConfiguration_.isEmpty())
        return;
    statusPanel_->setText(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0762"), QStringLiteral("Файл конфигурации не прочитан")),
        unreadableConfiguration_));
    unreadableNoticePending_ = true;
    if (isVisible())
        NoticeUnreadableConfiguration();
}

void TMainForm::NoticeUnreadableConfiguration()
{
    if (!std::exchange(unreadableNoticePending_, false) || unreadableConfiguration_.isEmpty())
        return;
    ShowWarning(QStringLiteral("%1: %2\n\n%3")
                    .arg(Localize(QStringLiteral("qr0762"),
                                  QStringLiteral("Файл конфигурации не прочитан")),
                         unreadableConfiguration_,
                         Localize(QStringLiteral("qr0763"),
                                  QStringLiteral("Задачи из него не загружены. Сохранение не "
                                                 "заменит этот файл без вашего согласия."))));
}

bool TMainForm::SaveConfiguration()
{
    const QString file = ConfigurationFile();
    if (!unreadableConfiguration_.isEmpty()) {
        const QString question =
            Localize(QStringLiteral("qr0764"),
                     QStringLiteral("Файл конфигурации %s не был прочитан. Заменить его "
                                    "текущим списком задач?"))
                .replace(QLatin1String("%s"), QDir::toNativeSeparators(file));
        if (TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) !=
            QMessageBox::Yes)
            return false;
    }
    TasksList->SaveToFile(file, *environment_.settings);
    unreadableConfiguration_.clear();
    savedDocument_ = TasksList->Document();
    return true;
}

bool TMainForm::HasUnsavedChanges() const
{
    try {
        return TasksList->Document() != savedDocument_;
    } catch (const std::exception&) {
        return true;
    }
}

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

// The task editor's guard of its input: the checks on OK, Enter that walks
// the fields, and the question before changed fields are thrown away.

#include "Clock.h"
#include "LaunchTasksList.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "TaskEditForm.h"
#include "TaskInputCheck.h"
#include "TfrxResources.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// A widget is a Tab stop only when it is enabled, visible and its focus policy includes Tab focus.
bool TakesFocus(const QWidget* widget)
{
    return widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

// The next stop of Tab from widget, or nullptr.
QWidget* NextTabStop(QWidget* widget)
{
    // Walks the focus chain once around; reaching widget again means there is no other stop.
    for (QWidget* next = widget->nextInFocusChain(); next && next != widget;
         next = next->nextInFocusChain()) {
        if (TakesFocus(next))
            return next;
    }
    return nullptr;
}

// Whether a text field that takes keys follows widget before stop.
bool TextFieldFollows(QWidget* widget, const QWidget* stop)
{
    // Stops at stop, in practice the OK button, so only text fields placed before it in the chain
    // count.
    for (QWidget* next = widget->nextInFocusChain(); next && next != widget && next != stop;
         next = next->nextInFocusChain()) {
        // A number box's own editor is no text field (the kept files' count).
        if (qobject_cast<QLineEdit*>(next) && TakesFocus(next) &&
            !qobject_cast<QAbstractSpinBox*>(next->parentWidget()))
            return true;
    }
    return false;
}

} // namespace

// With warnings false it returns false only for a refusal; with true it also gathers confirmable
// findings and asks once about all of them.
bool TTaskEditForm::CheckInput(bool warnings)
{
    TaskInput input{TaskNameEdit->text(), ReportPathEdit->text(), ExportCheckBox->isChecked(),
                    ExportPathEdit->text()};
    // The moment comes from Task, not the widgets, so WriteTask must have run; the first pass
    // leaves it unset.
    if (warnings && Task->interval == IntervalOnce)
        input.onceAt = DateTimeParts{Task->year,   Task->month,  Task->day, Task->hour,
                                     Task->minute, Task->second, 0};
    // The name the task had is its own, not another task's.
    const QString ownName = Task->Name();
    const TaskInputCheck check(
        [ownName](const QString& name) {
            // With no list of tasks, no name counts as taken.
            return TasksList && TasksList->FindByName(name) && name != ownName;
        },
        TheSystemClock().Now());
    const auto fieldEdit = [this](TaskInputField field) {
        switch (field) {
        case TaskInputField::Name:
            return TaskNameEdit;
        case TaskInputField::Template:
            return ReportPathEdit;
        case TaskInputField::ExportPath:
            return ExportPathEdit;
        case TaskInputField::OnceMoment:
            break;
        }
        // The one-time moment has no single field; the year field carries its mark.
        return YearBox;
    };
    QStringList warned;
    for (const TaskInputFinding& finding : check.Findings(input)) {
        // Findings puts refusals first, so the first refusal met is shown and nothing else is
        // asked.
        if (!finding.confirmable) {
            MarkFinding(fieldEdit(finding.field), finding.message);
            TMessageBoxes::ShowError(this, windowTitle(), finding.message);
            return false;
        }
        if (warnings)
            warned << finding.message;
    }
    if (warned.isEmpty())
        return true;
    const QString question =
        warned.join(u'\n') + u'\n' + Text("qr1281", "Сохранить задачу всё равно?");
    if (TMessageBoxes::Show({this, QMessageBox::Warning, windowTitle(), question,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
        QMessageBox::Yes)
        return true;
    // After No, every finding is marked; all of them are warnings here, since a refusal would have
    // returned above.
    for (const TaskInputFinding& finding : check.Findings(input))
        MarkFinding(fieldEdit(finding.field), finding.message);
    return false;
}

void TTaskEditForm::MarkFinding(QLineEdit* edit, const QString& reason)
{
    MarkInvalid(edit);
    edit->setToolTip(reason);
}

QStringList TTaskEditForm::InputSnapshot() const
{
    // Every kind of field, so that panels added to the editor count as well.
    QStringList values;
    for (const QLineEdit* edit : findChildren<QLineEdit*>())
        values << edit->text();
    for (const QComboBox* box : findChildren<QComboBox*>())
        values << QString::number(box->currentIndex()) + u':' + box->currentText();
    for (const QAbstractButton* box : findChildren<QCheckBox*>())
        values << QString::number(box->isChecked());
    for (const QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
        values << box->text();
    for (const QTableWidget* grid : findChildren<QTableWidget*>()) {
        // Every cell, so added, removed or edited parameter rows all count.
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QTableWidgetItem* item = grid->item(row, column);
                values << (item ? item->text() : QString());
            }
        }
    }
    // The mail dialog's OK writes into the edited task at once.
    const TaskMail& mail = Task->mail;
    values << mail.recipients << mail.subject << mail.body
           << QString::number(static_cast<int>(mail.when));
    return values;
}

bool TTaskEditForm::ConfirmDiscard()
{
    if (InputSnapshot() == shownInput_)
        return true;
    // No is the default answer, so pressing Enter keeps the edits.
    return TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(),
                                Text("qr1282", "Изменения задачи не сохранены. Закрыть редактор "
                                               "без них?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
           QMessageBox::Yes;
}

void TTaskEditForm::CancelButtonClick()
{
    if (ConfirmDiscard())
        reject();
}

void TTaskEditForm::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through the same question as Cancel instead of QDialog's direct reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelButtonClick();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        QWidget* focused = focusWidget();
        // A text field passes on to the next field; the last one before the
        // buttons, and the buttons themselves, press OK as usual.
        if (focused && qobject_cast<QLineEdit*>(focused) && TextFieldFollows(focused, Button1)) {
            if (QWidget* next = NextTabStop(focused)) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

void TTaskEditForm::closeEvent(QCloseEvent* event)
{
    // The window's close button asks as well; ignoring the event keeps the dialog open.
    if (!ConfirmDiscard()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QString TTaskEditForm::TemplateFolder() const
{
    const QString current = ReportPathEdit->text().trimmed();
    if (!current.isEmpty()) {
        // Example: "/data/rep/a.fr3" gives "/data/rep" when that folder exists.
        const QString folder = QFileInfo(current).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    const QString reports = QDir(ProgramFolder()).filePath(QStringLiteral("reports"));
    // mkpath creates the folder and any missing parents; an existing folder is left as it is.
    QDir().mkpath(reports);
    return reports;
}

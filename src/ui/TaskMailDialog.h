#pragma once

#include "TaskMail.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The task editor's page of a task's mail: who receives the result, the
// subject and body templates, and after which runs. OK keeps the dialog open
// while a recipient is no plain address.
class TTaskMailDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TTaskMailDialog(QWidget* owner = nullptr);

    void SetMail(const TaskMail& mail);
    TaskMail Mail() const;

    void accept() override;

private:
    QLineEdit* MailToEdit;
    QLineEdit* MailSubjectEdit;
    QPlainTextEdit* MailBodyEdit;
    QComboBox* MailOnBox;
};

// Opens the dialog on the task's mail; true when the user changed it to `mail`.
bool EditTaskMail(QWidget* owner, TaskMail& mail);

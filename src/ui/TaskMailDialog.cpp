/*
 * Edits a task's mail settings in a modal form. SetMail copies a TaskMail into four widgets, and
 * Mail reads them back. accept closes the dialog only when SplitRecipients accepts the recipient
 * text. EditTaskMail drives all three and writes to the caller's TaskMail only after a confirmed
 * change.
 */
#include "TaskMailDialog.h"

#include "MailAddress.h"
#include "MessageBoxes.h"
#include "TfrxResources.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <stdexcept>

namespace {

// Keys are ASCII and read as Latin-1; the default texts are Cyrillic literals, so they must be
// read as UTF-8.
QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// In the order of MailOnBox's entries.
constexpr MailWhen Choices[] = {MailWhen::Both, MailWhen::Success, MailWhen::Failure};

} // namespace

TTaskMailDialog::TTaskMailDialog(QWidget* owner)
    : QDialog(owner), MailToEdit(new QLineEdit(this)), MailSubjectEdit(new QLineEdit(this)),
      MailBodyEdit(new QPlainTextEdit(this)), MailOnBox(new QComboBox(this))
{
    setObjectName(QStringLiteral("TaskMailDialog"));
    setWindowTitle(Text("qr1240", "Отчет по почте"));
    MailToEdit->setObjectName(QStringLiteral("MailToEdit"));
    MailSubjectEdit->setObjectName(QStringLiteral("MailSubjectEdit"));
    MailBodyEdit->setObjectName(QStringLiteral("MailBodyEdit"));
    MailOnBox->setObjectName(QStringLiteral("MailOnBox"));
    MailToEdit->setPlaceholderText(Text("qr1241", "адреса через запятую; пусто - не слать"));
    // The entries' order must match Choices, because SetMail and Mail translate between a MailWhen
    // and an entry by index.
    MailOnBox->addItems({Text("qr1242", "после каждого запуска"),
                         Text("qr1243", "только после успешного"),
                         Text("qr1244", "только после неудачного")});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TTaskMailDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TTaskMailDialog::reject);
    auto* hint = new QLabel(Text("qr1245", "В теме и тексте: {task}, {date:dd.MM.yyyy}, "
                                           "{date-1d:...}, {param:ИМЯ}, {outcome} - итог запуска"),
                            this);
    hint->setWordWrap(true);

    auto* form = new QFormLayout(this);
    form->addRow(Text("qr1246", "Кому:"), MailToEdit);
    form->addRow(Text("qr1247", "Тема:"), MailSubjectEdit);
    form->addRow(Text("qr1248", "Текст:"), MailBodyEdit);
    form->addRow(Text("qr1249", "Слать:"), MailOnBox);
    form->addRow(hint);
    form->addRow(buttons);
    resize(460, 320);
}

void TTaskMailDialog::SetMail(const TaskMail& mail)
{
    MailToEdit->setText(mail.recipients);
    MailSubjectEdit->setText(mail.subject);
    MailBodyEdit->setPlainText(mail.body);
    // The entry's index is the position of mail.when in Choices; for example, Success is at 1, so
    // the second entry is chosen.
    MailOnBox->setCurrentIndex(static_cast<int>(
        std::find(std::begin(Choices), std::end(Choices), mail.when) - std::begin(Choices)));
}

TaskMail TTaskMailDialog::Mail() const
{
    // An index of -1, when no entry is chosen, is read as entry 0, Both.
    const int choice = std::max(0, MailOnBox->currentIndex());
    // Only the recipients are trimmed; subject and body are kept as typed.
    return {MailToEdit->text().trimmed(), MailSubjectEdit->text(), MailBodyEdit->toPlainText(),
            Choices[choice]};
}

void TTaskMailDialog::accept()
{
    try {
        // The split result is not kept, because the call only checks the text.
        SplitRecipients(MailToEdit->text());
    } catch (const std::invalid_argument& error) {
        TMessageBoxes::ShowError(this, windowTitle(), QString::fromUtf8(error.what()));
        // Returning without QDialog::accept keeps the dialog open with the user's input.
        return;
    }
    QDialog::accept();
}

bool EditTaskMail(QWidget* owner, TaskMail& mail)
{
    TTaskMailDialog dialog(owner);
    dialog.SetMail(mail);
    // A confirmed dialog whose fields all equal the given mail counts as no change.
    if (dialog.exec() != QDialog::Accepted || dialog.Mail() == mail)
        return false;
    mail = dialog.Mail();
    return true;
}

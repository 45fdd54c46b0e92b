/*
 * A password dialog with fixed geometry, localized texts applied on every show, and a check
 * against the stored password before OK closes it. Enter and Escape act on key release in the
 * field. AskPassword runs it through ExecModal with the PasswordForm global set for that time, and
 * tells a valid password from a refused one and from a plain cancel.
 */
#include "PasswordForm.h"

#include "FormFrame.h"
#include "FormIcons.h"
#include "ModalDialogs.h"
#include "PasswordKeys.h"
#include "TfrxResources.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Points at the form only while AskPassword's scope lasts; null otherwise.
TPasswordForm* PasswordForm = nullptr;

TPasswordForm::TPasswordForm(QWidget* owner, const SettingsStore* settings)
    : QDialog(owner), settings_(settings)
{
    setObjectName(QStringLiteral("PasswordForm"));
    SetUpDialogFrame(*this, 310, 120);
    // A placeholder title; FormShow replaces it with the localized one each time the dialog shows.
    setWindowTitle(QStringLiteral("Пароль"));

    auto* image = Place(new QLabel(this), "Image1", 8, 24, 43, 48);
    image->setPixmap(ProgramIcon().pixmap(43, 48));
    passLabel_ = PlaceLabel(this, "PassLabel", 80, 24);
    passEdit_ = Place(new QLineEdit(this), "PassEdit", 80, 40, 217, 21);
    passEdit_->setEchoMode(QLineEdit::Password);
    passEdit_->installEventFilter(this);
    messageLabel_ = Place(new QLabel(this), "MessageL", 80, 64, 217, 18);
    QPalette warning = messageLabel_->palette();
    warning.setColor(QPalette::WindowText, QColor(0xc0, 0x20, 0x20));
    messageLabel_->setPalette(warning);
    messageLabel_->hide();
    // The error text hides as soon as the user edits the field; textEdited does not fire for
    // setText.
    connect(passEdit_, &QLineEdit::textEdited, messageLabel_, &QWidget::hide);
    auto* okButton = Place(new QPushButton(QStringLiteral("OK"), this), "Button1", 141, 88, 75, 25);
    cancelButton_ = Place(new QPushButton(this), "CancelButton", 222, 88, 75, 25);
    // Keys act when released in the field (below), so the buttons take no Enter of their own.
    okButton->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordForm::accept()
{
    // Without a settings store any text is accepted. A wrong password keeps the dialog open and
    // sets refused_, which nothing here clears, so a later cancel still counts as a refusal.
    if (settings_ && !IsPasswordValid(*settings_, Password())) {
        refused_ = true;
        messageLabel_->setText(
            Localize(QStringLiteral("qr0906"), QStringLiteral("Неверный пароль")));
        messageLabel_->show();
        // The wrong text is selected, so typing again replaces it.
        passEdit_->selectAll();
        passEdit_->setFocus();
        return;
    }
    QDialog::accept();
}

QString TPasswordForm::Password() const
{
    return passEdit_->text();
}

void TPasswordForm::showEvent(QShowEvent* event)
{
    // Texts are set before the base show event, so they are in place on first appearance.
    FormShow();
    QDialog::showEvent(event);
}

void TPasswordForm::FormShow()
{
    setWindowTitle(Localize(QStringLiteral("qr0006"), QStringLiteral("Ввод пароля")));
    SetLabelText(passLabel_, Localize(QStringLiteral("qr0663"), QStringLiteral("Введите пароль")));
    cancelButton_->setText(Localize(QStringLiteral("qr0120"), QStringLiteral("Отмена")));
}

bool TPasswordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == passEdit_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter || key == Qt::Key_Escape) {
            // The dialog reacts when the key is released; the press is swallowed.
            if (event->type() == QEvent::KeyRelease)
                enter ? accept() : reject();
            // Both the press and the release are swallowed, so neither the field nor the dialog's
            // own Escape and Enter handling acts on them twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

PasswordAnswer AskPassword(QWidget* owner, const SettingsStore& settings)
{
    TPasswordForm form(owner, &settings);
    int result = QDialog::Rejected;
    {
        const TFormVariableScope scope(PasswordForm, form);
        // The scope ends right after the loop, so PasswordForm is null again before the result is
        // examined.
        result = ExecModal(form);
    }
    // OK closes the dialog only on a valid password.
    if (result == QDialog::Accepted)
        return PasswordAnswer::Valid;
    // Any wrong attempt earlier makes a cancel Refused rather than Cancelled.
    return form.Refused() ? PasswordAnswer::Refused : PasswordAnswer::Cancelled;
}

bool CheckPassword(QWidget* owner, const SettingsStore& settings)
{
    // Refused and Cancelled both give false.
    return AskPassword(owner, settings) == PasswordAnswer::Valid;
}

#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;
class SettingsStore;

// The password prompt of the edit lock: Enter submits, Escape cancels, both
// when the key is released in the password field.
class TPasswordForm final : public QDialog {
public:
    explicit TPasswordForm(QWidget* owner = nullptr);

    QString Password() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();

    QLabel* passLabel_;
    QLineEdit* passEdit_;
    QPushButton* cancelButton_;
};

// The dialog while it is open.
extern TPasswordForm* PasswordForm;

enum class PasswordAnswer { Valid, Refused, Cancelled };

// Asks for a password: Valid when it was entered (OK) and its digest key
// exists in the settings, Refused when it was entered but is not valid.
PasswordAnswer AskPassword(QWidget* owner, const SettingsStore& settings);
// True exactly when AskPassword answers Valid.
bool CheckPassword(QWidget* owner, const SettingsStore& settings);

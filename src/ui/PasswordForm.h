#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;
class SettingsStore;

// The password prompt of the edit lock: Enter submits, Escape cancels, both
// when the key is released in the password field. Given the settings, a
// wrong password keeps the dialog open and says so in it.
class TPasswordForm final : public QDialog {
public:
    explicit TPasswordForm(QWidget* owner = nullptr, const SettingsStore* settings = nullptr);

    QString Password() const;
    // A wrong password was entered at least once.
    bool Refused() const { return refused_; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();

    QLabel* passLabel_;
    QLineEdit* passEdit_;
    QPushButton* cancelButton_;
    QLabel* messageLabel_;
    const SettingsStore* settings_;
    bool refused_ = false;
};

// The dialog while it is open.
extern TPasswordForm* PasswordForm;

enum class PasswordAnswer { Valid, Refused, Cancelled };

// Asks for a password: Valid when it was entered (OK) and its digest key
// exists in the settings, Refused when it was entered but is not valid.
PasswordAnswer AskPassword(QWidget* owner, const SettingsStore& settings);
// True exactly when AskPassword answers Valid.
bool CheckPassword(QWidget* owner, const SettingsStore& settings);

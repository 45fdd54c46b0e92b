#pragma once

#include "FileSettingsStore.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// The dialog in which the user decides whether the program starts when they
// log in (the autostart entry that starts the running executable with its
// program folder) and whether runs that did not succeed are announced from
// the notification-area icon (a value of the settings store).
class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsForm(QWidget* owner = nullptr, SettingsStore& settings = UserSettings());

    // True when the entry of this name exists and starts a program, this one
    // or another copy. A failure to read it is logged and answers false.
    bool IsAutoStartSet(const QString& valueName);
    // Makes the entry run the command (enable) or removes it. A failure is
    // logged and shown in a message box.
    void SetAutoStart(bool enable, const QString& valueName, const QStringList& command);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button1Click();
    // A failure to store a choice is logged and shown.
    void SaveFailed();

    SettingsStore& settings_;
    QCheckBox* AutoStartBox = nullptr;
    QCheckBox* NotifyBox = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* CancelButton = nullptr;
};

// What the autostart entry runs: this executable with this program folder,
// so that the logon start reads the same configuration.
QStringList AutoStartCommand();

// The dialog while it is open, else nullptr.
extern TSettingsForm* SettingsForm;

// The main window's Settings command: the dialog, shown modally over the owner.
void ShowSettingsForm(QWidget* owner, SettingsStore& settings = UserSettings());

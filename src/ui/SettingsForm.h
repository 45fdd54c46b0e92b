#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

// The dialog in which the user decides whether the program starts when they
// log in: the autostart entry that starts the running executable.
class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsForm(QWidget* owner = nullptr);

    // True when the entry of this name exists and starts the running
    // executable. A failure to read it is logged and answers false.
    bool IsAutoStartSet(const QString& valueName);
    // Makes the entry start the program (enable) or removes it. A failure is
    // logged and shown in a message box.
    void SetAutoStart(bool enable, const QString& valueName, const QString& program);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button1Click();

    QCheckBox* AutoStartBox = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* CancelButton = nullptr;
};

// The dialog while it is open, else nullptr.
extern TSettingsForm* SettingsForm;

// The main window's Settings command: the dialog, shown modally over the owner.
void ShowSettingsForm(QWidget* owner);

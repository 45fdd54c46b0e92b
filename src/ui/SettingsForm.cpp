#include "SettingsForm.h"

#include "AutostartEntry.h"
#include "FormFrame.h"
#include "Log.h"
#include "MessageBoxes.h"
#include "ModalDialogs.h"
#include "NotificationSettings.h"
#include "ProgramFolder.h"
#include "TfrxResources.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShowEvent>
#include <exception>

TSettingsForm* SettingsForm = nullptr;

namespace {

const QString AutoStartValueName = QStringLiteral("TASKVANE");

} // namespace

TSettingsForm::TSettingsForm(QWidget* owner, SettingsStore& settings)
    : QDialog(owner), settings_(settings)
{
    setObjectName(QStringLiteral("SettingsForm"));
    SetUpDialogFrame(*this, 280, 111);
    setWindowTitle(QStringLiteral("Настройки"));
    AutoStartBox = Place(new QCheckBox(QStringLiteral("Запускать при старте Windows"), this),
                         "AutoStartBox", 16, 16, 249, 17);
    NotifyBox = Place(new QCheckBox(QStringLiteral("Сообщать о неудачных запусках"), this),
                      "NotifyBox", 16, 39, 249, 17);
    PlaceBevel(this, "Bevel1", 8, 62, 265, 10);
    Button1 = Place(new QPushButton(QStringLiteral("ОК"), this), "Button1", 116, 78, 75, 25);
    Button1->setDefault(true);
    CancelButton =
        Place(new QPushButton(QStringLiteral("Отмена"), this), "CancelButton", 197, 78, 75, 25);

    connect(Button1, &QPushButton::clicked, this, &TSettingsForm::Button1Click);
    connect(CancelButton, &QPushButton::clicked, this, &TSettingsForm::reject);
}

void TSettingsForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TSettingsForm::FormShow()
{
    AutoStartBox->setChecked(IsAutoStartSet(AutoStartValueName));
    try {
        NotifyBox->setChecked(RunFailureNotificationsOn(settings_));
    } catch (const std::exception&) {
        // Unreadable settings leave the notifications on, as the window does.
        NotifyBox->setChecked(true);
        WriteLog(
            Localize(QStringLiteral("qr0685"), QStringLiteral("Не удалось прочитать настройки!")));
    }
    setWindowTitle(Localize(QStringLiteral("qr0638"), QStringLiteral("Настройки")));
    AutoStartBox->setText(
        Localize(QStringLiteral("qr0667"), QStringLiteral("Запускать при старте Windows")));
    NotifyBox->setText(
        Localize(QStringLiteral("qr0879"), QStringLiteral("Сообщать о неудачных запусках")));
    CancelButton->setText(Localize(QStringLiteral("qr0120"), QStringLiteral("Отмена")));
}

void TSettingsForm::Button1Click()
{
    // Written on every OK, so that an entry left by an earlier copy of the
    // program elsewhere is made to start this one.
    SetAutoStart(AutoStartBox->isChecked(), AutoStartValueName, AutoStartCommand());
    try {
        SetRunFailureNotifications(settings_, NotifyBox->isChecked());
    } catch (const std::exception&) {
        SaveFailed();
    }
    accept();
}

bool TSettingsForm::IsAutoStartSet(const QString& valueName)
{
    try {
        return !TAutostartEntry(valueName).Program().isEmpty();
    } catch (const std::exception&) {
        WriteLog(
            Localize(QStringLiteral("qr0685"), QStringLiteral("Не удалось прочитать настройки!")));
        return false;
    }
}

void TSettingsForm::SetAutoStart(bool enable, const QString& valueName, const QStringList& command)
{
    try {
        const TAutostartEntry entry(valueName);
        if (enable)
            entry.Write(command);
        else
            entry.Remove();
    } catch (const std::exception&) {
        SaveFailed();
    }
}

void TSettingsForm::SaveFailed()
{
    const QString text =
        Localize(QStringLiteral("qr0686"), QStringLiteral("Не удалось сохранить настройки!"));
    WriteLog(text);
    TMessageBoxes::ShowError(this, windowTitle(), text);
}

QStringList AutoStartCommand()
{
    return {ExecutablePath(), QLatin1String(ProgramFolderOptionName), ProgramFolder()};
}

void ShowSettingsForm(QWidget* owner, SettingsStore& settings)
{
    TSettingsForm form(owner, settings);
    const TFormVariableScope scope(SettingsForm, form);
    ExecModal(form);
}

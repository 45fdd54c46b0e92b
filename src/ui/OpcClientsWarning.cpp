/*
 * Asks, with no owner window, whether the program should end even though OPC clients are
 * connected.
 */
#include "OpcClientsWarning.h"

#include "MessageBoxes.h"
#include "TfrxResources.h"

#include <QGuiApplication>

bool ConfirmEndWithOpcClients()
{
    const QString text = Localize(
        QStringLiteral("qr0699"),
        QStringLiteral("К программе подключены OPC клиенты, и они потеряют связь с ней.\n\n"
                       "Вы действительно хотите закрыть программу?"));
    // Only Yes ends the program; the preselected No, a closed box and an unattended NoButton all
    // keep it running.
    return TMessageBoxes::Show(
               {nullptr, QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) == QMessageBox::Yes;
}

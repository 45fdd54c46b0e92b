/*
 * Runs every modal dialog of the forms, letting a one-shot test handler or an unattended flag
 * replace the modal loop.
 */
#include "ModalDialogs.h"

#include <QDialog>
#include <utility>

namespace {

std::function<void(QDialog&)> nextHandler;
bool unattended = false;

} // namespace

int ExecModal(QDialog& dialog)
{
    if (nextHandler) {
        // The handler is taken out before it runs, so it serves exactly one dialog, and dialogs it
        // opens itself take the normal path.
        const auto handler = std::exchange(nextHandler, nullptr);
        dialog.show();
        handler(dialog);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    }
    // The dialog is rejected without ever being shown.
    if (unattended)
        return QDialog::Rejected;
    return dialog.exec();
}

void SetNextModalHandler(std::function<void(QDialog&)> handler)
{
    nextHandler = std::move(handler);
}

void SetModalLoopsUnattended(bool value)
{
    unattended = value;
}

bool ModalLoopsUnattended()
{
    return unattended;
}

/*
 * Shows file dialogs, or answers them without a window for tests. While answers are queued or
 * modal loops are unattended, each request is recorded and answered from the queue instead of
 * being shown.
 */
#include "FileDialogs.h"

#include "ModalDialogs.h"

#include <QQueue>

namespace {

// Answers from SetNextFileName, used first in, first out.
QQueue<QString> nextFileNames;
QList<TFileDialogRequest> unattendedRequests;

} // namespace

QString TFileDialogs::GetFileName(QWidget* owner, const TFileDialogRequest& request)
{
    // Unattended with an empty queue gives an empty name, which means cancel; the request is still
    // recorded.
    if (!nextFileNames.isEmpty() || ModalLoopsUnattended()) {
        unattendedRequests.append(request);
        return nextFileNames.isEmpty() ? QString() : nextFileNames.dequeue();
    }
    QFileDialog dialog(owner);
    dialog.setAcceptMode(request.mode);
    // Opening accepts only an existing file; saving accepts any name.
    dialog.setFileMode(request.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The option is the inverse of the request's flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TFileDialogs::SetNextFileName(const QString& fileName)
{
    nextFileNames.enqueue(fileName);
}

QList<TFileDialogRequest> TFileDialogs::TakeUnattendedRequests()
{
    return std::exchange(unattendedRequests, {});
}

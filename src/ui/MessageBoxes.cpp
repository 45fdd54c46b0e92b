/*
 * Shows the program's message boxes. While test answers are queued or modal loops are unattended,
 * it records each request and answers without showing anything. Queued answers serve boxes oldest
 * first, each a function called at the moment its box would open.
 */
#include "MessageBoxes.h"

#include "ModalDialogs.h"

#include <QQueue>

namespace {

QQueue<std::function<QMessageBox::StandardButton()>> nextAnswers;
QList<TMessageBoxRequest> unattendedRequests;

} // namespace

QMessageBox::StandardButton TMessageBoxes::Show(const TMessageBoxRequest& request)
{
    // A queued answer wins even when loops are attended; with none queued, an unattended box
    // records the request and answers NoButton.
    if (!nextAnswers.isEmpty() || ModalLoopsUnattended()) {
        unattendedRequests.append(request);
        return nextAnswers.isEmpty() ? QMessageBox::NoButton : nextAnswers.dequeue()();
    }
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
    // NoButton leaves the default choice to the style.
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TMessageBoxes::ShowError(QWidget* owner, const QString& title, const QString& text)
{
    Show({owner, QMessageBox::Critical, title, text, QMessageBox::Ok});
}

void TMessageBoxes::SetNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswers.enqueue([answer] { return answer; });
}

void TMessageBoxes::SetNextAnswerBy(std::function<QMessageBox::StandardButton()> answer)
{
    nextAnswers.enqueue(std::move(answer));
}

QList<TMessageBoxRequest> TMessageBoxes::TakeUnattendedRequests()
{
    return std::exchange(unattendedRequests, {});
}

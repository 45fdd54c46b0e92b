#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

// One message box: its owner, icon, title, text and buttons.
struct TMessageBoxRequest {
    QPointer<QWidget> owner;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The button Enter presses; NoButton lets the style choose.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// The program's message boxes, answerable by tests.
class TMessageBoxes {
public:
    // The button the user chose.
    static QMessageBox::StandardButton Show(const TMessageBoxRequest& request);
    // The dialogs' error report: error icon and a single OK button.
    static void ShowError(QWidget* owner, const QString& title, const QString& text);

    // Test hook: the next box is not shown and answers this button. Answers
    // set one after another serve the boxes in the same order.
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    // Test hook: the same, with the answer given by a function that runs
    // while the box would be open.
    static void SetNextAnswerBy(std::function<QMessageBox::StandardButton()> answer);
    // Test hook: the boxes that no person saw (answered by SetNextAnswer, or
    // with NoButton while modal loops are unattended), oldest first. Taking
    // them empties the list.
    static QList<TMessageBoxRequest> TakeUnattendedRequests();
};

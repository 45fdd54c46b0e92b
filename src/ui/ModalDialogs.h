#pragma once

#include <functional>

class QDialog;

// Every modal loop of the program's forms runs through ExecModal, so that
// tests can stand in for the person in front of the screen.
int ExecModal(QDialog& dialog);

// Test hook: the next ExecModal shows the dialog without a modal loop and
// hands it to the handler, which may fill it and click its buttons. The
// answer is the result the dialog finished with; a dialog that the handler
// left open is rejected first.
void SetNextModalHandler(std::function<void(QDialog&)> handler);

// Test hook: while set, no modal loop waits for a person. A dialog that no
// handler answers is rejected without being shown, and message boxes and file
// dialogs answer as if cancelled (see MessageBoxes.h and FileDialogs.h).
void SetModalLoopsUnattended(bool unattended);
bool ModalLoopsUnattended();

// Keeps a form in its global variable for as long as it is open.
template <class Form> class TFormVariableScope {
public:
    TFormVariableScope(Form*& variable, Form& form) : variable_(variable) { variable_ = &form; }
    ~TFormVariableScope() { variable_ = nullptr; }
    TFormVariableScope(const TFormVariableScope&) = delete;
    TFormVariableScope& operator=(const TFormVariableScope&) = delete;

private:
    Form*& variable_;
};

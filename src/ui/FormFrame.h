#pragma once

#include <QString>

class QDialog;
class QLabel;
class QWidget;

// The frame the program's dialogs share: a fixed client area, a title bar
// with only the close box, and the small dialog font.
void SetUpDialogFrame(QDialog& dialog, int clientWidth, int clientHeight);

// Places a control at fixed coordinates of its form and names it, so that
// the controls keep the names of the form's design.
template <class Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// A label at fixed coordinates that takes the size of its text.
QLabel* PlaceLabel(QWidget* form, const char* name, int left, int top);
void SetLabelText(QLabel* label, const QString& text);

// The sunken horizontal line that separates a form's buttons.
QWidget* PlaceBevel(QWidget* form, const char* name, int left, int top, int width, int height);

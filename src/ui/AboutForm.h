#pragma once

#include "Clock.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The box with the product name, its version and the owner line.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    // The clock gives the year of the owner line. Throws when the version of
    // the running executable cannot be read.
    explicit TAboutForm(QWidget* owner = nullptr, const Clock& clock = TheSystemClock());

private:
    void FormCreate(const Clock& clock);

    QLabel* Image1 = nullptr;
    QLabel* SoftNameLabel = nullptr;
    QLabel* AboutLabel = nullptr;
    QLabel* CompanyLabel = nullptr;
    QPushButton* CloseButton = nullptr;
};

// The box while it is open, else nullptr.
extern TAboutForm* AboutForm;

// The main window's About command: the box, shown modally over the owner.
void ShowAboutForm(QWidget* owner);

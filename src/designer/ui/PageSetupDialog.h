#pragma once

#include "TemplateGeometry.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

// Paper size (a named one or any), orientation and margins of a page, in mm.
class PageSetupDialog : public QDialog {
    Q_OBJECT

public:
    explicit PageSetupDialog(const TPageGeometry& page, QWidget* parent = nullptr);

    TPageGeometry Geometry() const;
    // Picks a paper by its index in the list of papers; the orientation stays.
    void ChoosePaper(int index);

private:
    void ShowPaperOfSize();

    QComboBox* paper_;
    QComboBox* orientation_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QDoubleSpinBox* margins_[4]; // left, top, right, bottom
};

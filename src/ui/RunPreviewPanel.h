#pragma once

#include "Clock.h"
#include "ShiftTable.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TValueListEditor;

// Beside the task editor's fields: what the parameters and the export path
// with placeholders ({date-1d:yyyy-MM-dd}, ...) would be filled into by a
// run that started now, or why they cannot be; and how many of the files
// the export path makes are kept.
class TRunPreviewPanel : public QWidget {
    Q_OBJECT

public:
    explicit TRunPreviewPanel(QWidget* parent, const Clock& clock = TheSystemClock());

    // Follows the editor's fields: shows anew whenever one changes.
    void Follow(QLineEdit* taskName, TValueListEditor* params, QCheckBox* exporting,
                QLineEdit* exportPath);
    // Shows what these texts become.
    void Show(const QString& taskName, const QStringList& keys, const QStringList& values,
              bool exporting, const QString& exportPath);

    // The task's keepfiles: 0 keeps every file.
    int KeepFiles() const;
    void SetKeepFiles(int count);
    const QString& Text() const { return text_; }

private:
    void Refresh();

    const Clock& clock_;
    ShiftTable shifts_;
    QLabel* filled_ = nullptr;
    QLabel* keepLabel_ = nullptr;
    QSpinBox* keep_ = nullptr;
    QString text_;
    QLineEdit* taskName_ = nullptr;
    TValueListEditor* params_ = nullptr;
    QCheckBox* exporting_ = nullptr;
    QLineEdit* exportPath_ = nullptr;
};

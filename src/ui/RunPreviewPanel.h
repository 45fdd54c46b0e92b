#pragma once

#include "Clock.h"
#include "LaunchTask.h"
#include "ShiftTable.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TValueListEditor;

// Beside the task editor's fields: what the parameters and the export path
// with placeholders ({date-1d:yyyy-MM-dd}, ...) would be filled into by the
// next run the schedule fields make (or by one started now, when they make
// none), or why they cannot be; and how many of the files the export path
// makes are kept.
class TRunPreviewPanel : public QWidget {
    Q_OBJECT

public:
    explicit TRunPreviewPanel(QWidget* parent, const Clock& clock = TheSystemClock());

    // Follows the editor's fields: shows anew whenever one changes.
    void Follow(QLineEdit* taskName, TValueListEditor* params, QCheckBox* exporting,
                QLineEdit* exportPath);
    // Follows the schedule fields too: `read` puts what they hold into a
    // task's schedule fields whenever one of `fields` changes.
    void FollowSchedule(std::function<void(TLaunchTask& schedule)> read,
                        const QList<QComboBox*>& boxes, const QList<QLineEdit*>& edits);
    // Shows what these texts become.
    void Show(const QString& taskName, const QStringList& keys, const QStringList& values,
              bool exporting, const QString& exportPath);

    // The task's keepfiles: 0 keeps every file.
    int KeepFiles() const;
    void SetKeepFiles(int count);
    const QString& Text() const { return text_; }

private:
    void Refresh();
    // The next moment the schedule fields make the task due, as the Planner
    // would; nothing when they make none.
    std::optional<SystemTimePoint> NextRun(SystemTimePoint now) const;

    const Clock& clock_;
    ShiftTable shifts_;
    // Only its schedule fields count; without FollowSchedule, a task's defaults.
    TLaunchTask schedule_;
    std::function<void(TLaunchTask& schedule)> readSchedule_;
    QLabel* filled_ = nullptr;
    QLabel* keepLabel_ = nullptr;
    QSpinBox* keep_ = nullptr;
    QString text_;
    QLineEdit* taskName_ = nullptr;
    TValueListEditor* params_ = nullptr;
    QCheckBox* exporting_ = nullptr;
    QLineEdit* exportPath_ = nullptr;
};

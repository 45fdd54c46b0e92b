#pragma once

#include "ReportLimits.h"
#include "ReportTemplate.h"
#include "SqlDataSource.h"

#include <QHash>
#include <QMainWindow>
#include <QTemporaryDir>

class QLabel;
class QLineEdit;
class QToolBar;
class TReportForm;

// The template as docvane makes it: built by the engine with its data sets
// on the connections of the settings store within the administrator's limits, saved as a prepared
// report and shown in the program's preview (print, export, find). A bar above it holds the
// template's variables, whose values can be changed for the next build.
class DesignerPreview : public QMainWindow {
    Q_OBJECT

public:
    DesignerPreview(TConnectionResolver resolve, const TReportLimits& limits,
                    QWidget* parent = nullptr);

    // Builds the report of this template (read by the engine's reader);
    // values typed in the bar for variables it still has are kept. False,
    // with the engine's reasons in the bar, when it cannot be built.
    bool Show(const TReportTemplate& report);
    // Builds it again with the values in the bar.
    bool Rebuild();
    // Why the template cannot be built at all, as the engine's reader says.
    void ShowProblem(const QString& message);

    QLineEdit* VariableEdit(const QString& name) const { return edits_.value(name.toCaseFolded()); }
    TReportForm& Form() const { return *form_; }
    const QLabel& Problem() const { return *problem_; }

private:
    TConnectionResolver resolve_;
    TReportLimits limits_;
    TReportTemplate report_;
    QToolBar* bar_;
    QHash<QString, QLineEdit*> edits_; // by case-folded name
    QLabel* problem_;
    TReportForm* form_;
    QTemporaryDir folder_; // where the prepared report is written for the preview to read
};

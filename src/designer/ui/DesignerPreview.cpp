/*
 * Builds the template into a prepared report and shows it in an embedded report form, with a line
 * edit in a toolbar for each template variable. Show rebuilds the toolbar from the template's
 * variables, carrying over values typed before under the same case-folded name, then calls
 * Rebuild. Rebuild reads the edits, prepares the report against an SQL source within the limits,
 * writes it into a temporary folder and has the form load it. A failure at any step puts the
 * reasons in a red label above the form.
 */
#include "DesignerPreview.h"

#include "Report.h"
#include "ReportError.h"
#include "ReportForm.h"
#include "TfrxResources.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

DesignerPreview::DesignerPreview(TConnectionResolver resolve, const TReportLimits& limits,
                                 QWidget* parent)
    : QMainWindow(parent), resolve_(std::move(resolve)), limits_(limits)
{
    setWindowTitle(Localize(QStringLiteral("qr1490"), QStringLiteral("Предварительный просмотр")));
    bar_ = addToolBar(Localize(QStringLiteral("qr1472"), QStringLiteral("Переменные")));
    bar_->setObjectName(QStringLiteral("variables"));
    bar_->setMovable(false);
    problem_ = new QLabel(this);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->setWordWrap(true);
    problem_->hide();
    // The form is turned into a plain child widget that does not delete itself on close, so it can
    // sit in this window's layout.
    form_ = new TReportForm;
    form_->setWindowFlags(Qt::Widget);
    form_->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(problem_);
    layout->addWidget(form_, 1);
    form_->setParent(central);
    setCentralWidget(central);
    resize(900, 700);
}

bool DesignerPreview::Show(const TReportTemplate& report)
{
    report_ = report;
    QHash<QString, QString> typed;
    // Copied out before the bar is cleared, which destroys the old edits.
    for (auto it = edits_.constBegin(); it != edits_.constEnd(); ++it)
        typed.insert(it.key(), it.value()->text());
    bar_->clear();
    edits_.clear();
    for (const TReportVariables::TEntry& variable : report_.variables.Entries()) {
        const QString key = variable.name.toCaseFolded();
        bar_->addWidget(new QLabel(variable.name + u' ', bar_));
        // A variable typed before keeps that text; a new one starts at the template's value.
        auto* edit = new QLineEdit(typed.value(key, variable.value), bar_);
        edit->setMaximumWidth(160);
        connect(edit, &QLineEdit::returnPressed, this, &DesignerPreview::Rebuild);
        bar_->addWidget(edit);
        bar_->addSeparator();
        edits_.insert(key, edit);
    }
    QAction* rebuild =
        bar_->addAction(Localize(QStringLiteral("qr1491"), QStringLiteral("Построить заново")),
                        this, &DesignerPreview::Rebuild);
    rebuild->setShortcut(QKeySequence(Qt::Key_F5));
    return Rebuild();
}

bool DesignerPreview::Rebuild()
{
    TReportVariables values;
    for (const TReportVariables::TEntry& variable : report_.variables.Entries())
        values.Set(variable.name, edits_.value(variable.name.toCaseFolded())->text());
    TSqlDataSource source(resolve_, limits_.rows);
    TReport built;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString file = folder_.filePath(QStringLiteral("preview.fp3"));
    // A failed Prepare stops the && before anything is saved; either failure shows the engine's
    // errors below.
    bool shown = built.Prepare(report_, values, QDateTime::currentDateTime(), &source, limits_) &&
                 built.SavePreparedReport(file);
    if (shown) {
        try {
            // Loading can throw ReportError; its message then takes the place of the engine's
            // errors.
            form_->LoadPreparedReport(file);
        } catch (const ReportError& error) {
            problem_->setText(error.Message());
            shown = false;
        }
    } else {
        problem_->setText(built.Errors().join(u'\n'));
    }
    // Reached on each path, including a caught throw, so the wait cursor never stays.
    QGuiApplication::restoreOverrideCursor();
    problem_->setVisible(!shown);
    return shown;
}

void DesignerPreview::ShowProblem(const QString& message)
{
    problem_->setText(message);
    problem_->show();
}

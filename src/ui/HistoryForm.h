#pragma once

#include "Clock.h"
#include "DeliveryHistory.h"
#include "RunHistory.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;
class RunHistoryModel;

// One task's runs from the run history, newest first, with a filter by
// outcome and a copy of the filtered runs as CSV. The dialog reads the file
// with a connection of its own on the main thread; a file that is missing or
// cannot be read is said in the dialog, never thrown.
class THistoryForm : public QDialog {
    Q_OBJECT

public:
    THistoryForm(const QString& task, const QString& historyFile, QWidget* owner = nullptr,
                 const Clock& clock = TheSystemClock());

    RunHistoryModel* Model() const { return model_; }

private:
    void ApplyFilter();
    void CopyCsv();
    void ShowError(const QString& text);

    const QString task_;
    RunHistory history_;
    DeliveryHistory deliveries_;
    bool readable_ = false;
    RunHistoryModel* model_ = nullptr;
    QComboBox* OutcomeFilter = nullptr;
    QPushButton* CopyCsvButton = nullptr;
    QLabel* MessageLabel = nullptr;
    QTreeView* RunsView = nullptr;
};

// The main window's History command: the dialog, shown modally over the owner.
void ShowHistoryForm(QWidget* owner, const QString& task, const QString& historyFile);

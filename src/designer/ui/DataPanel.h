#pragma once

#include "DataSetTrial.h"
#include "DesignerEditor.h"

#include <QHash>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QThread;

// What a column dragged from the data panel carries, on four lines: the data
// set's name, the placeholder, the column's name and "1" for a number.
inline const QString FieldMimeType = QStringLiteral("application/x-taskvane-field");

// The data the template reads: the connections it may name (read only),
// its variables and its data sets. A data set's query is edited here with
// its parameters and run on request, off the window's thread, with the
// values given to its parameters; its columns and first rows are shown and
// its columns dragged onto a band as texts, with a total and a format
// picked from lists. The columns of the queries run are known to the checks.
class DataPanel : public QWidget {
    Q_OBJECT

public:
    explicit DataPanel(DesignerEditor& editor, QWidget* parent = nullptr);
    ~DataPanel() override;

    // The named connections of the settings store.
    void SetConnections(const QStringList& names, TConnectionResolver resolve);

    // The columns of the data set as its query gave them when last run here.
    std::optional<QList<TColumnInfo>> KnownColumns(const QString& dataSet) const;

    // What the + buttons do: a data set on the first connection, shown to be
    // edited; a variable, named to be renamed in its table.
    void AddDataSet();
    void AddVariable();

    // The data set edited, by name; false when the template has none of that name.
    bool ShowDataSet(const QString& name);
    // Its query's text here taken into the template, as one step.
    void ApplyQuery();
    // Runs the query shown (taking its text into the template first).
    void RunQuery();
    bool Running() const { return trial_ != nullptr; }

    QPlainTextEdit& QueryEdit() { return *query_; }
    QTableWidget& Parameters() { return *parameters_; }
    QTableWidget& Variables() { return *variables_; }
    QListWidget& Columns() { return *columns_; }
    QTableWidget& Rows() { return *rows_; }
    QComboBox& Total() { return *total_; }
    QComboBox& Format() { return *format_; }
    const QLabel& Status() const { return *status_; }
    // What dragging the column would drop: "[fact]", "[SUM(fact):0.0]".
    QString Placeholder(const QString& column) const;

signals:
    // A query ran and its result is shown.
    void TrialShown();

private:
    void Refresh();
    void ShowVariables();
    void ShowParameters();
    void ShowTrial(const QString& dataSet, const TTrialResult& result);
    TXmlNode* CurrentDataSet() const;

    DesignerEditor& editor_;
    QStringList connectionNames_;
    TConnectionResolver resolve_;
    QHash<QString, QList<TColumnInfo>> known_; // by case-folded data set name
    QHash<QString, QString> parameterValues_;  // as typed, by case-folded name
    QThread* trial_ = nullptr;

    QListWidget* connections_;
    QTableWidget* variables_;
    QComboBox* dataSets_;
    QComboBox* connection_;
    QPlainTextEdit* query_;
    QTableWidget* parameters_;
    QLabel* status_;
    QListWidget* columns_;
    QTableWidget* rows_;
    QComboBox* total_;
    QComboBox* format_;
};

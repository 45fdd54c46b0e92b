#pragma once

#include <QStringList>
#include <QTableWidget>

// A two-column grid of key/value rows in which the user edits keys and
// values, adds rows (Insert, or Down on the last row) and deletes them
// (Ctrl+Delete). It always shows at least one row: an empty grid has one
// empty row.
class TValueListEditor : public QTableWidget {
    Q_OBJECT

public:
    explicit TValueListEditor(QWidget* parent = nullptr);

    void SetTitles(const QString& keyTitle, const QString& valueTitle);

    // Replaces every row by these pairs, index for index.
    void SetRows(const QStringList& keys, const QStringList& values);
    QString Key(int row) const;
    QString Value(int row) const;
    // The value of the first row whose key equals this one, letters compared
    // without regard to case; empty when no row has the key.
    QString ValueOf(const QString& key) const;

    // Appends an empty row and makes it current; when the current row is
    // itself empty, it is kept as the new row instead.
    void AddRow();
    // Deletes the current row; the only row left is emptied instead. Nothing
    // happens without a current row.
    void DeleteCurrentRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    bool RowIsEmpty(int row) const;
    void AppendEmptyRow();
};

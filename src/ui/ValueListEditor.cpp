/*
 * Uses a QTableWidget as a key/value list. Cells are read and written only through CellText and
 * SetCellText. The row operations keep at least one row and leave the current cell in the key
 * column, so typing goes on in a key.
 */
#include "ValueListEditor.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {

constexpr int KeyColumn = 0;
constexpr int ValueColumn = 1;

} // namespace

TValueListEditor::TValueListEditor(QWidget* parent) : QTableWidget(1, 2, parent)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed starts editing a cell as soon as the user types.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab then moves focus out of the grid instead of between cells.
    setTabKeyNavigation(false);
    setCurrentCell(0, KeyColumn);
}

void TValueListEditor::SetTitles(const QString& keyTitle, const QString& valueTitle)
{
    setHorizontalHeaderLabels({keyTitle, valueTitle});
}

void TValueListEditor::SetRows(const QStringList& keys, const QStringList& values)
{
    // Empty lists still give one row; value() gives empty text past a list's end, so missing
    // values are empty and values beyond the keys are dropped.
    setRowCount(std::max<int>(1, static_cast<int>(keys.size())));
    for (int row = 0; row < rowCount(); ++row) {
        SetCellText(row, KeyColumn, keys.value(row));
        SetCellText(row, ValueColumn, values.value(row));
    }
    setCurrentCell(0, KeyColumn);
}

QString TValueListEditor::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    // Rows added by insertRow have no items until edited, so a missing item reads as empty text.
    return cell ? cell->text() : QString();
}

void TValueListEditor::SetCellText(int row, int column, const QString& text)
{
    setItem(row, column, new QTableWidgetItem(text));
}

QString TValueListEditor::Key(int row) const
{
    return CellText(row, KeyColumn);
}

QString TValueListEditor::Value(int row) const
{
    return CellText(row, ValueColumn);
}

QString TValueListEditor::ValueOf(const QString& key) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (Key(row).compare(key, Qt::CaseInsensitive) == 0)
            return Value(row);
    }
    return {};
}

bool TValueListEditor::RowIsEmpty(int row) const
{
    return Key(row).isEmpty() && Value(row).isEmpty();
}

void TValueListEditor::AppendEmptyRow()
{
    insertRow(rowCount());
    setCurrentCell(rowCount() - 1, KeyColumn);
}

void TValueListEditor::AddRow()
{
    // A current row of -1, meaning none, also leads to appending.
    if (currentRow() >= 0 && RowIsEmpty(currentRow()))
        setCurrentCell(currentRow(), KeyColumn);
    else
        AppendEmptyRow();
}

void TValueListEditor::DeleteCurrentRow()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (rowCount() == 1) {
        SetCellText(row, KeyColumn, {});
        SetCellText(row, ValueColumn, {});
        return;
    }
    removeRow(row);
    // The row that moved into the deleted row's place becomes current, or the new last row when
    // the last row was deleted.
    setCurrentCell(std::min(row, rowCount() - 1), KeyColumn);
}

void TValueListEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        AddRow();
    } else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        DeleteCurrentRow();
    } else if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
               currentRow() == rowCount() - 1 && !RowIsEmpty(currentRow())) {
        // Down on an empty last row falls through to the base class, so repeated Down adds only
        // one empty row.
        AppendEmptyRow();
    } else {
        QTableWidget::keyPressEvent(event);
    }
}

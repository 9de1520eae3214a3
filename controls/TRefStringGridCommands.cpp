// TRefStringGrid: loading rows and the row and column commands.

#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGrid.h"
#include "controls/iObj4StringGrid.h"
#include "json/JsonValue.h"

#include <QHeaderView>

#include <exception>
#include <vector>

namespace {

// Where the current row (column) is after the one at From has moved to To: with the moved one,
// or shifted by one as the others between make room.
int Follow(int current, int From, int To)
{
    // Moving row 2 to 5 turns current 2 into 5 and current 4 into 3; moving 5 to 2 turns current 3
    // into 4. Rows outside the span keep their number.
    if (current == From)
        return To;
    if (From < current && current <= To)
        return current - 1;
    if (To <= current && current < From)
        return current + 1;
    return current;
}

} // namespace

void TRefStringGrid::LoadFromJson(const JsonValue& Json)
{
    // Inside an outer update the flag was already set, so the closing steps are left to the outer
    // caller.
    const bool wasUpdating = FUpdating;
    BeginUpdate();
    try {
        LoadRows(Json);
    } catch (const std::exception&) {
        // An editor that cannot take its value ends the load like an unusable value does.
    }
    if (!wasUpdating) {
        EndUpdate();
        InvalidateCells();
        UpdateFocusCell();
    }
}

void TRefStringGrid::LoadRows(const JsonValue& Json)
{
    // Editors hear of the load before the array check, so they are told even when no row follows.
    for (int c = FFixedCols; c < FColCount; ++c) {
        if (iObj4StringGrid* editor = Editors(c))
            editor->BeforeLoad();
    }
    if (!Json.isArray())
        return;
    // The row count follows the data: 10 entries under 1 fixed row give 11 rows.
    SetRowCount(static_cast<int>(Json.size()) + FFixedRows);
    // Off before the current cell moves, so that the move starts no typing, and again afterwards,
    // because selecting a cell through SelectCell can turn the triggers back on.
    SetInCellEditing(false);
    setCurrentCell(FFixedRows, FFixedCols);
    SetInCellEditing(false);
    for (int r = FFixedRows; r < FRowCount; ++r) {
        const JsonValue row = Json.item(r - FFixedRows);
        if (!row.isArray())
            return;
        // k counts values, not columns: a column with neither an editor nor a string or integer
        // type uses none. With columns string, untyped, integer, the row's value 1 lands in the
        // third column.
        int k = 0;
        for (int c = FFixedCols; c < FColCount; ++c) {
            if (iObj4StringGrid* editor = Editors(c)) {
                editor->LoadCell(row, k++, c, r);
                continue;
            }
            const TColCollectionItem* definition = Definition(c);
            const TJsonCompVarType type = definition ? definition->ValueType() : vt_None;
            if (type != vt_String && type != vt_Integer)
                continue;
            const JsonValue value = row.item(k++);
            // A missing or null value ends the whole load, not just this row; the cells filled so
            // far stay.
            if (value.isNone() || value.isNull())
                return;
            SetCells(c, r, type == vt_String ? value.asString() : QString::number(value.asInt()));
        }
    }
}

// Takes the row's items out, removes the row and puts them back at To, so the row count ends
// unchanged. FDisDoOnChange is up meanwhile, which also makes edit() refuse to start typing.
void TRefStringGrid::MoveRowQuiet(int From, int To)
{
    if (From == To)
        return;
    FDisDoOnChange = true;
    const int current = currentRow();
    const int currentCol = currentColumn();
    const int height = rowHeight(From);
    // takeItem hands over ownership, so removeRow cannot delete the items; an empty cell gives
    // null and is skipped when putting back.
    std::vector<QTableWidgetItem*> cells(static_cast<size_t>(columnCount()));
    for (int c = 0; c < columnCount(); ++c)
        cells[static_cast<size_t>(c)] = takeItem(From, c);
    // Removing first makes To the final index: of 5 rows, moving 1 to 4 leaves 4 rows and then
    // appends.
    removeRow(From);
    insertRow(To);
    setRowHeight(To, height);
    for (int c = 0; c < columnCount(); ++c) {
        if (QTableWidgetItem* cell = cells[static_cast<size_t>(c)])
            setItem(To, c, cell);
    }
    // Removing and inserting rows can shift the current cell, so it is set again from the position
    // noted at the start.
    if (current >= 0 && currentCol >= 0)
        setCurrentCell(Follow(current, From, To), currentCol);
    FDisDoOnChange = false;
}

void TRefStringGrid::MoveColumnQuiet(int From, int To)
{
    if (From == To)
        return;
    // Same scheme as MoveRowQuiet, with the column's width carried along in place of the row's
    // height.
    FDisDoOnChange = true;
    const int current = currentColumn();
    const int currentRowIndex = currentRow();
    const int width = columnWidth(From);
    std::vector<QTableWidgetItem*> cells(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r)
        cells[static_cast<size_t>(r)] = takeItem(r, From);
    removeColumn(From);
    insertColumn(To);
    setColumnWidth(To, width);
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem* cell = cells[static_cast<size_t>(r)])
            setItem(r, To, cell);
    }
    if (current >= 0 && currentRowIndex >= 0)
        setCurrentCell(currentRowIndex, Follow(current, From, To));
    FDisDoOnChange = false;
}

// Adds a row at the end and moves it into place. With 5 rows, ToIndex 2 makes row 5 and moves it
// to 2. A ToIndex past the end appends, but with Copy it returns silently.
void TRefStringGrid::InsertRow(int ToIndex, bool Copy)
{
    if (Copy && ToIndex > FRowCount)
        return;
    if (ToIndex < FFixedRows) {
        Beep();
        return;
    }
    // Typed text is committed while its cell still has its old index.
    LeaveInCellEditing();
    ToIndex = std::min(ToIndex, FRowCount);
    SetRowCount(FRowCount + 1);
    if (ToIndex < FRowCount - 1)
        MoveRowQuiet(FRowCount - 1, ToIndex);
    SetRow(ToIndex);
    // Copy takes text and properties from the row above; the first data row has none above it and
    // is not filled.
    if (Copy && ToIndex - 1 >= FFixedRows) {
        for (int c = FFixedCols; c < FColCount; ++c) {
            SetCells(c, ToIndex, Cells(c, ToIndex - 1));
            GetCellProperties(c, ToIndex)->Assign(*GetCellProperties(c, ToIndex - 1));
        }
    }
    DoChange(true);
}

void TRefStringGrid::DeleteRow(int FromIndex)
{
    LeaveInCellEditing();
    if (FromIndex < FFixedRows || FromIndex >= FRowCount) {
        Beep();
        return;
    }
    // The doomed row goes to the end first, so that shortening the grid drops exactly that row.
    if (FromIndex != FRowCount - 1)
        MoveRowQuiet(FromIndex, FRowCount - 1);
    // The last remaining data row stays unless FEnableEmpty allows a grid without data rows.
    if (FRowCount - 1 > FFixedRows || FEnableEmpty)
        SetRowCount(FRowCount - 1);
    // After deleting the bottom row, FromIndex equals the new count and no row is selected here.
    if (FromIndex < FRowCount)
        SetRow(FromIndex);
    DoChange(true);
}

void TRefStringGrid::MoveRowUp()
{
    LeaveInCellEditing();
    const int r = currentRow();
    // The first data row cannot move up into the fixed rows; a current row of -1 also ends in the
    // beep.
    if (r > FFixedRows && r < FRowCount) {
        MoveRowQuiet(r, r - 1);
        DoChange(true);
    } else {
        Beep();
    }
}

void TRefStringGrid::MoveRowDown()
{
    LeaveInCellEditing();
    const int r = currentRow();
    if (r >= FFixedRows && r < FRowCount - 1) {
        MoveRowQuiet(r, r + 1);
        DoChange(true);
    } else {
        Beep();
    }
}

void TRefStringGrid::InsertColumn(int ToIndex)
{
    if (ToIndex < FFixedCols || ToIndex > FColCount) {
        Beep();
        return;
    }
    LeaveInCellEditing();
    SetColCount(FColCount + 1);
    const int last = FColCount - 1;
    // The new column's own definition supplies the text for every row, fixed ones included. It is
    // filled in before the move so that the cells travel with the column.
    const QString text = Definition(last)->NewCellText();
    for (int r = 0; r < FRowCount; ++r)
        SetCells(last, r, text);
    if (ToIndex < last)
        MoveColumnQuiet(last, ToIndex);
    SetCol(ToIndex);
    DoChange(true);
}

void TRefStringGrid::DeleteColumn(int FromIndex)
{
    if (FromIndex < FFixedCols || FColCount == 0 || FromIndex >= FColCount) {
        Beep();
        return;
    }
    LeaveInCellEditing();
    if (FromIndex != FColCount - 1)
        MoveColumnQuiet(FromIndex, FColCount - 1);
    // At least one data column remains; FEnableEmpty plays no part for columns.
    if (FColCount > FFixedCols + 1)
        SetColCount(FColCount - 1);
    if (FromIndex < FColCount)
        SetCol(FromIndex);
    DoChange(true);
}

// TRefStringGrid: choosing the current cell, typing in it and placing the column editors.

#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGrid.h"
#include "controls/TRefStringGridBand.h"
#include "controls/iObj4StringGrid.h"

#include <QDragMoveEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

bool TRefStringGrid::AllowSelect(int ACol, int ARow)
{
    // Fixed cells are refused here, before OnBeforeSelectCell is asked.
    if (ARow < FFixedRows || ACol < FFixedCols)
        return false;
    return SelectCell(ACol, ARow);
}

// Answers whether the cell may become current and also prepares it: either the column's editor is
// placed over it, or the triggers for typing in the cell are set.
bool TRefStringGrid::SelectCell(int ACol, int ARow)
{
    // A position past the counts is accepted without asking OnBeforeSelectCell, but gets no editor
    // and no typing.
    if (ARow >= FRowCount || ACol >= FColCount) {
        PlaceEditors(ACol, ARow, true);
        SetInCellEditing(false);
        return true;
    }
    if (OnBeforeSelectCell) {
        bool canSelect = true;
        OnBeforeSelectCell(this, ACol, ARow, canSelect);
        if (!canSelect) {
            SetInCellEditing(false);
            return false;
        }
    }
    const TColCollectionItem* definition = Definition(ACol);
    const bool editing = definition && definition->Editing();
    iObj4StringGrid* editor = Editors(ACol);
    if (editor && editing) {
        // The column's editor replaces typing in the cell, so the triggers go off. EditCell runs
        // just when the editor could be shown.
        SetInCellEditing(false);
        if (PlaceEditors(ACol, ARow, false))
            editor->EditCell(ACol, ARow);
    } else {
        // An editor left over the cell that loses the focus would hide that cell.
        PlaceEditors(ACol, ARow, true);
        SetInCellEditing(editing && !FReadOnly);
    }
    return true;
}

// Runs the selection steps again for a cell that is already current, where setCurrentCell would
// report no change.
void TRefStringGrid::UpdateFocusCell()
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        SelectCell(current.column(), current.row());
}

// Hides the other columns' editors and shows that of ACol over its cell. Returns true only when an
// editor is shown; positions outside the data cells act like HideAll.
bool TRefStringGrid::PlaceEditors(int ACol, int ARow, bool HideAll)
{
    const bool hide =
        HideAll || ARow < FFixedRows || ACol < FFixedCols || ARow >= rowCount() || ACol >= columnCount();
    for (int c = FFixedCols; c < static_cast<int>(FComp.size()); ++c) {
        QWidget* editor = EditorWidget(c);
        if (editor && (hide || c != ACol))
            editor->hide();
    }
    QWidget* editor = hide ? nullptr : EditorWidget(ACol);
    if (!editor)
        return false;
    const QRect rect = visualRect(model()->index(ARow, ACol));
    // An editor is hidden when its cell has no width, is out of view or starts under the band:
    // with a band 20 high, a cell at top 15 gets none.
    if (rect.width() <= 0 || !viewport()->rect().intersects(rect) ||
        (!FRowsBand->isHidden() && rect.top() < FRowsBand->height())) {
        editor->hide();
        return false;
    }
    // The inset leaves the cell's border visible: a cell of 100 x 24 gives an editor of 92 x 20.
    QRect bounds = rect.adjusted(4, 2, -4, -2);
    // Geometry is relative to the editor's parent. mapTo works only towards an ancestor of the
    // viewport, so another parent is reached through global coordinates.
    if (QWidget* parent = editor->parentWidget()) {
        const QPoint topLeft = parent->isAncestorOf(viewport())
                                   ? viewport()->mapTo(parent, bounds.topLeft())
                                   : parent->mapFromGlobal(viewport()->mapToGlobal(bounds.topLeft()));
        bounds.moveTopLeft(topLeft);
    }
    editor->setGeometry(bounds);
    editor->show();
    editor->raise();
    return true;
}

// After scrolling or resizing, the current column's editor follows its cell.
void TRefStringGrid::ReplaceEditors()
{
    const QModelIndex current = currentIndex();
    const TColCollectionItem* definition = current.isValid() ? Definition(current.column()) : nullptr;
    // The editor is only placed, without SelectCell or EditCell, so scrolling neither asks
    // OnBeforeSelectCell nor restarts the edit.
    if (definition && definition->Editing() && IsDataCell(current.column(), current.row()))
        PlaceEditors(current.column(), current.row(), false);
    else
        PlaceEditors(-1, -1, true);
}

void TRefStringGrid::scrollContentsBy(int dx, int dy)
{
    // The order matters: PlaceEditors tests the band's visibility and height, so the band must be
    // settled after the scroll and before the editors.
    QTableWidget::scrollContentsBy(dx, dy);
    PlaceBand();
    ReplaceEditors();
}

void TRefStringGrid::moveEvent(QMoveEvent* event)
{
    QTableWidget::moveEvent(event);
    if (isVisible())
        ReplaceEditors();
}

void TRefStringGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    if (isVisible())
        ReplaceEditors();
}

void TRefStringGrid::updateGeometries()
{
    QTableWidget::updateGeometries();
    PlaceBand();
}

void TRefStringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // While scrolled, the first rows in view are those under the band.
    QScrollBar* rows = verticalScrollBar();
    // The scroll value is taken as a row number. With 2 fixed rows and value 5, rows 5 and 6 are
    // covered; going to row 6 sets 4, which puts it just below the band.
    if (FFixedRows > 0 && index.row() >= FFixedRows && rows->value() > 0 &&
        index.row() < rows->value() + FFixedRows)
        rows->setValue(std::max(0, index.row() - FFixedRows));
}

void TRefStringGrid::PlaceBand()
{
    // The band is needed once the first row has moved above the viewport's top; until then the
    // real fixed rows are in view.
    if (FFixedRows > 0 && rowViewportPosition(0) < 0) {
        const QRect view = viewport()->geometry();
        int height = 0;
        for (int r = 0; r < FFixedRows && r < rowCount(); ++r)
            height += rowHeight(r);
        // The viewport's geometry is in grid coordinates, which fit the band directly as a child
        // of the grid.
        FRowsBand->setGeometry(view.left(), view.top(), view.width(), std::min(height, view.height()));
        FRowsBand->show();
        // Horizontal scrolling changes the columns but not the band's geometry, so a repaint is
        // requested explicitly.
        FRowsBand->update();
    } else {
        FRowsBand->hide();
    }
}

// Sets how typing may start; an editor already open is not closed by this.
void TRefStringGrid::SetInCellEditing(bool On)
{
    setEditTriggers(On ? QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void TRefStringGrid::LeaveInCellEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        // The text is committed before closing, since closing alone would drop it. NoHint keeps
        // the view from opening another editor.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Unlike LeaveInCellEditing, this stores the text and leaves the editor open.
void TRefStringGrid::CommitTypedText()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        commitData(editor);
}

// Only the current data cell is typed in, and nothing while the grid loads or moves cells.
bool TRefStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (FUpdating || FDisDoOnChange || index != currentIndex() || !IsDataCell(index.column(), index.row()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

void TRefStringGrid::GridDragOver(int X, int Y, bool& Accept)
{
    Accept = false;
    // Repeated moves at one position are ignored, so resting the pointer does not select the cell
    // again and again.
    if (X == FXDragOver && Y == FYDragOver)
        return;
    FXDragOver = X;
    FYDragOver = Y;
    const QModelIndex index = indexAt(QPoint(X, Y));
    // Dragging over a data cell with a column editor makes it current, which brings up its editor;
    // Accept stays false throughout.
    if (index.isValid() && IsDataCell(index.column(), index.row()) && Editors(index.column())) {
        if (index == currentIndex())
            UpdateFocusCell();
        else
            setCurrentCell(index.row(), index.column());
    }
}

// Accepted so that the moves arrive; no position ever takes the drop.
void TRefStringGrid::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void TRefStringGrid::dragMoveEvent(QDragMoveEvent* event)
{
    bool accept = false;
    GridDragOver(event->position().toPoint().x(), event->position().toPoint().y(), accept);
    event->setAccepted(accept);
}

void TRefStringGrid::dropEvent(QDropEvent* event)
{
    event->ignore();
}

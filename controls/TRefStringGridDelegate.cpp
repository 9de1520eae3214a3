/*
 * Turns Qt's item state into the grid's draw states and leaves the painting to the grid's
 * DrawCell, which takes the column before the row.
 */
#include "controls/TRefStringGridDelegate.h"

#include "controls/TRefStringGrid.h"

#include <QPainter>

TRefStringGridDelegate::TRefStringGridDelegate(TRefStringGrid* grid) : QStyledItemDelegate(grid), FGrid(grid)
{
}

void TRefStringGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    TGridDrawStates state;
    if (option.state & QStyle::State_Selected)
        state |= TGridDrawState::gdSelected;
    if (index == FGrid->currentIndex() && FGrid->hasFocus())
        state |= TGridDrawState::gdFocused;
    if (index.row() < FGrid->FixedRows() || index.column() < FGrid->FixedCols())
        state |= TGridDrawState::gdFixed;
    // DrawCell leaves its own brush, pen and font set, so the painter is restored for the next
    // cell.
    painter->save();
    FGrid->DrawCell(painter, index.column(), index.row(), option.rect, state);
    painter->restore();
}

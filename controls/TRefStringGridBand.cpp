/*
 * Draws the grid's fixed rows again in a child widget, keeping no cell data: geometry comes from
 * the grid and each cell goes through the grid's DrawCell.
 */
#include "controls/TRefStringGridBand.h"

#include "controls/TRefStringGrid.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TRefStringGridBand::TRefStringGridBand(TRefStringGrid* grid) : QWidget(grid), FGrid(grid)
{
    hide();
}

void TRefStringGridBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int firstCol = std::max(FGrid->columnAt(0), 0);
    // A negative columnAt means the columns end before the right edge, so the last column closes
    // the range.
    const int lastCol =
        FGrid->columnAt(width() - 1) < 0 ? FGrid->columnCount() - 1 : FGrid->columnAt(width() - 1);
    int top = 0;
    for (int r = 0; r < FGrid->FixedRows() && r < FGrid->rowCount(); ++r) {
        for (int c = firstCol; c <= lastCol; ++c) {
            // The x position follows horizontal scrolling, while y adds up row heights from zero.
            const QRect cell(FGrid->columnViewportPosition(c), top, FGrid->columnWidth(c),
                             FGrid->rowHeight(r));
            painter.save();
            FGrid->DrawCell(&painter, c, r, cell, TGridDrawState::gdFixed);
            painter.restore();
        }
        top += FGrid->rowHeight(r);
    }
}

void TRefStringGridBand::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void TRefStringGridBand::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

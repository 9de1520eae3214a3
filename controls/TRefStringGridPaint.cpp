// TRefStringGrid: painting the cells and fitting column widths.

#include "controls/TRefStringGrid.h"
#include "controls/iObj4StringGrid.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

// Works out colours and font, offers the cell to OnDrawCell, then to the column's editor, and
// draws the text itself if neither did. The border comes last in each case. Callers save and
// restore the painter.
void TRefStringGrid::DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& ARect,
                              TGridDrawStates AState)
{
    if (FUpdating)
        return;
    if (ACol >= FColCount || ARow >= FRowCount) {
        Canvas->fillRect(ARect.adjusted(-1, 0, 1, 2), palette().color(QPalette::Base));
        return;
    }
    const bool fixedRow = ARow < FFixedRows;
    const bool fixedCol = ACol < FFixedCols;
    // Handed to PaintProperties as working space, and kept for the whole call because properties
    // may point to it.
    TCellProperties scratch(this);
    TCellProperties* properties = nullptr;
    // Borders start one pixel up and left of the cell, over the neighbours' borders, except at
    // the edges of the fixed area.
    QPoint borderTopLeft = ARect.topLeft() - QPoint(1, 1);
    bool rowNumber = false;
    if (!fixedRow && !fixedCol) {
        properties = PaintProperties(ACol, ARow, scratch);
    } else if (fixedRow && fixedCol) {
        properties = FTopLeftCorner.get();
        borderTopLeft = ARect.topLeft();
    } else if (fixedRow) {
        properties = FFixedRowParam.get();
        borderTopLeft.setY(ARect.top());
    } else {
        properties = FFixedColParam.get();
        borderTopLeft.setX(ARect.left());
        // Numbers appear in the first fixed column, below the fixed rows.
        rowNumber = ACol == 0 && FShowRowNumber;
    }

    QColor background = properties->Color();
    QColor text = properties->FontColor();
    // Selected data cells mix 60% of their own colour with 40% highlight: a channel of 1.0 over a
    // highlight of 0.0 becomes 0.6. Fixed cells keep their colour.
    if (AState & TGridDrawState::gdSelected && !fixedRow && !fixedCol) {
        const QColor highlight = palette().color(QPalette::Highlight);
        background = QColor::fromRgbF(background.redF() * 0.6f + highlight.redF() * 0.4f,
                                      background.greenF() * 0.6f + highlight.greenF() * 0.4f,
                                      background.blueF() * 0.6f + highlight.blueF() * 0.4f);
    }
    // Set before OnDrawCell so that a handler starts with the cell's brush, font and pen.
    Canvas->setBrush(background);
    Canvas->setFont(properties->Font());
    Canvas->setPen(text);

    bool draw = true;
    if (OnDrawCell)
        OnDrawCell(this, Canvas, ACol, ARow, ARect, AState, draw);
    if (draw && !fixedRow && !fixedCol) {
        // The editor returns true when it has painted the cell; it is not asked if OnDrawCell
        // already cleared draw.
        if (iObj4StringGrid* editor = Editors(ACol))
            draw = !editor->DrawCell(Canvas, properties, ARect, AState);
    }
    if (draw) {
        // Pen and font are set again because the handler or editor may have changed them.
        Canvas->fillRect(ARect, background);
        Canvas->setPen(text);
        Canvas->setFont(properties->Font());
        Canvas->save();
        Canvas->setClipRect(ARect);
        if (rowNumber) {
            // The number is the row index itself, so under one fixed row the first data row shows
            // 1.
            Canvas->drawText(ARect.adjusted(0, 2, -4, 0), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                             QString::number(ARow));
        } else {
            Canvas->drawText(ARect.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             Cells(ACol, ARow));
        }
        Canvas->restore();
    }

    // Without this the outline would be filled and cover the cell's content.
    Canvas->setBrush(Qt::NoBrush);
    Canvas->setPen(FBorderColor);
    // A 1-pixel outline of a rectangle w x h covers w + 1 x h + 1 pixels: this one ends on the
    // cell's last column and row.
    Canvas->drawRect(QRect(borderTopLeft.x(), borderTopLeft.y(), ARect.right() - borderTopLeft.x(),
                           ARect.bottom() - borderTopLeft.y()));
}

// Fits the column to its widest text, fixed rows included, measured in the grid's font rather than
// each cell's. A text 60 wide gives 65: 4 pixels before it, as in DrawCell, and 1 after.
void TRefStringGrid::SetColWidth(int aCol)
{
    if (aCol < 0 || aCol >= columnCount())
        return;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int r = 0; r < FRowCount; ++r)
        widest = std::max(widest, metrics.horizontalAdvance(Cells(aCol, r)));
    // A width that already fits ends the call, so the grid's height is not adjusted either.
    if (columnWidth(aCol) == widest + 5)
        return;
    // The height outside the viewport is added back: 10 rows of 20 give 205 plus this frame.
    const int frame = height() - viewport()->height();
    resize(width(), verticalHeader()->defaultSectionSize() * FRowCount + 5 + frame);
    setColumnWidth(aCol, widest + 5);
}

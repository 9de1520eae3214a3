/*
 * Moves a waiting queue row with the mouse by filtering the events of the grid's viewport. A press
 * remembers the row, moves beyond the start distance shift it in the queue step by step, and a
 * release or the next press ends the drag. The row is held as a persistent index, so it is still
 * known after the queue has reordered or removed rows.
 */
#include "app/TQueueRowDrag.h"

#include "engine/session/TEncodeQueue.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableView>

TQueueRowDrag::TQueueRowDrag(QTableView* grid, TEncodeQueue* queue)
    : QObject(grid), FGrid(grid), FQueue(queue)
{
    grid->viewport()->installEventFilter(this);
}

void TQueueRowDrag::Install(QTableView* grid, TEncodeQueue* queue)
{
    new TQueueRowDrag(grid, queue);
}

bool TQueueRowDrag::Draggable(int row) const
{
    return row >= 0 && row < FQueue->rowCount() && FQueue->State(row) == TEncodeQueue::qsWaiting &&
           !FQueue->EncoderOf(row);
}

bool TQueueRowDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Clears a drag whose release never reached the viewport.
        End();
        auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex pressed = FGrid->indexAt(press->position().toPoint());
        if (press->button() == Qt::LeftButton && pressed.isValid() && Draggable(pressed.row())) {
            FRow = FQueue->index(pressed.row(), 0);
            FPressedAt = press->position().toPoint();
        }
        break; // the grid selects the row as usual
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (!FRow.isValid() || !(move->buttons() & Qt::LeftButton))
            break;
        const QPoint pos = move->position().toPoint();
        // Small jitters are swallowed too, so a plain click neither moves the row nor extends the
        // selection.
        if (!FDragging && (pos - FPressedAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        if (!FDragging) {
            FDragging = true;
            FGrid->viewport()->setCursor(Qt::ClosedHandCursor);
        }
        FollowTo(RowAt(pos));
        return true; // no selection by dragging meanwhile
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            End();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// With rows 10 to 20 in view, a pointer above them gives 9 and one below gives 21, limited to the
// rows that exist. When the rows end before the viewport does, the last row is the target. The
// queue must not be empty, which a valid FRow ensures.
int TQueueRowDrag::RowAt(const QPoint& pos) const
{
    int row = FGrid->rowAt(pos.y());
    if (row < 0 && pos.y() < 0) {
        row = FGrid->rowAt(0) - 1;
    } else if (row < 0) {
        const int lastVisible = FGrid->rowAt(FGrid->viewport()->height() - 1);
        row = lastVisible < 0 ? FQueue->rowCount() - 1 : lastVisible + 1;
    }
    return qBound(0, row, FQueue->rowCount() - 1);
}

// As near to `target` as the queue lets the row go.
void TQueueRowDrag::FollowTo(int target)
{
    const int row = FRow.row();
    // Steps back towards the row: from 5 to a target of 1, with 1 and 2 refused, it tries 3 next.
    // Reaching the row itself means no move.
    while (target != row && !FQueue->CanMoveTo(row, target))
        target += target > row ? -1 : 1;
    if (target != row && FQueue->MoveRowTo(row, target))
        FGrid->scrollTo(FRow);
}

void TQueueRowDrag::End()
{
    if (FDragging)
        FGrid->viewport()->unsetCursor();
    FDragging = false;
    FRow = QPersistentModelIndex();
}

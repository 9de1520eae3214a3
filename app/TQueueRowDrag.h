#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

class QTableView;
class TEncodeQueue;

// Lets a waiting row of the encode queue window's grid be dragged to another place: while the left
// button is held the row follows the pointer, moved by the queue itself (TEncodeQueue::MoveRowTo),
// so it stops before a running row and the row being encoded never moves. The drag stays inside
// the grid and carries nothing (no drag and drop, no nested loop): a file drop target of the window
// never sees it, and a file dragged in never moves a row.
class TQueueRowDrag final : public QObject
{
    Q_OBJECT

public:
    // Watches the grid's viewport (and belongs to the grid) from now on.
    static void Install(QTableView* grid, TEncodeQueue* queue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQueueRowDrag(QTableView* grid, TEncodeQueue* queue);
    bool Draggable(int row) const;
    // The row under the pointer, or the one beyond the visible rows when it is above or below
    // them, so that a drag past an edge scrolls on.
    int RowAt(const QPoint& pos) const;
    void FollowTo(int target);
    void End();

    QTableView* FGrid;
    TEncodeQueue* FQueue;
    QPersistentModelIndex FRow; // the row pressed on, while the button is held
    QPoint FPressedAt;
    bool FDragging = false;
};

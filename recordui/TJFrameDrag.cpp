// Drag and drop of the frame's tree: a drag carries the frame (TJFrameDragData); a drop onto the
// frame's own tree moves the selected node through the tree's DragDrop and stores the tree.

#include "recordui/TJFrame.h"

#include "recordui/TJFrameDragData.h"
#include "recordui/TRecTree.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>

bool TJFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FRecTree->viewport() && TreeDragEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TJFrame::TreeDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            FDragStart = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->buttons() & Qt::LeftButton) && FRecTree->itemAt(FDragStart) &&
            (mouse->position().toPoint() - FDragStart).manhattanLength() >=
                QApplication::startDragDistance()) {
            StartDrag();
            return true;
        }
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (TJFrameDragData::FrameOf(drag->mimeData()) == this)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (TJFrameDragData::FrameOf(drop->mimeData()) != this)
            return true;
        const QPoint at = drop->position().toPoint();
        if (FRecTree->DragDrop(FRecTree, drop->source(), at.x(), at.y()))
            StoreTree();
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

void TJFrame::StartDrag()
{
    // Qt runs the drag to its end here, as every drag does.
    auto* drag = new QDrag(FRecTree);
    drag->setMimeData(new TJFrameDragData(this));
    if (QTreeWidgetItem* node = FRecTree->currentItem(); node && !node->icon(0).isNull())
        drag->setPixmap(node->icon(0).pixmap(16, 16));
    drag->exec(Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

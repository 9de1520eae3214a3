/*
 * Filters a widget's drag and drop events and hands the dropped files to a callback. DragEnter and
 * Drop both judge the data through DroppedFiles, so they apply one rule; both events end here,
 * while others go on to the base filter.
 */
#include "app/TFileDropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TFileDropTarget::TFileDropTarget(QWidget* target, TOnDrop onDrop)
    : QObject(target), FOnDrop(std::move(onDrop))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void TFileDropTarget::Install(QWidget* target, TOnDrop onDrop)
{
    // The constructor makes `target` the parent, which deletes this object, so no pointer is kept.
    new TFileDropTarget(target, std::move(onDrop));
}

QStringList TFileDropTarget::DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

bool TFileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (DroppedFiles(enter->mimeData()).isEmpty())
            enter->ignore();
        else
            enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Read again from disk, as a file accepted on entering may be gone by now.
        const QStringList files = DroppedFiles(drop->mimeData());
        if (files.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Runs inside the drop event, and never with an empty list.
        FOnDrop(files);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

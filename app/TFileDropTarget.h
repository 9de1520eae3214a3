#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

// Makes a window accept files dropped from a file manager: a drag that carries at least one of
// them is accepted, and a drop hands them on, in the order they were dragged. Folders and remote
// addresses are left out, as the open-file dialog would not return them.
class TFileDropTarget final : public QObject
{
    Q_OBJECT

public:
    using TOnDrop = std::function<void(const QStringList& files)>;

    // Watches `target` (and belongs to it) from now on.
    static void Install(QWidget* target, TOnDrop onDrop);

    // The local paths of existing files that `mime` carries.
    static QStringList DroppedFiles(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFileDropTarget(QWidget* target, TOnDrop onDrop);

    TOnDrop FOnDrop;
};

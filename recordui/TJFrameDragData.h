#pragma once

#include <QMimeData>
#include <QPointer>

class TJFrame;

// What a drag from a record-editing frame's tree carries: the frame, whose loaded record is the one
// dragged. Only meaningful inside this program.
class TJFrameDragData final : public QMimeData
{
    Q_OBJECT

public:
    explicit TJFrameDragData(TJFrame* frame);

    static QString MimeType();
    // The frame of a drag, or null when the drag does not come from a frame (or the frame is gone).
    static TJFrame* FrameOf(const QMimeData* data);

private:
    QPointer<TJFrame> FFrame;
};

/*
 * Tags a drag with its own format and finds the frame again by casting the mime object, not by
 * reading bytes.
 */
#include "recordui/TJFrameDragData.h"

#include "recordui/TJFrame.h"

TJFrameDragData::TJFrameDragData(TJFrame* frame) : FFrame(frame)
{
    setData(MimeType(), QByteArray());
}

QString TJFrameDragData::MimeType()
{
    return QStringLiteral("application/x-taviencoder-jframe");
}

TJFrame* TJFrameDragData::FrameOf(const QMimeData* data)
{
    const auto* own = qobject_cast<const TJFrameDragData*>(data);
    return own ? own->FFrame.data() : nullptr;
}

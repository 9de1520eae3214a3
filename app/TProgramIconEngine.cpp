/*
 * Supplies the application icon through an engine that puts off reading its pictures. Requests to
 * draw or measure go through Loaded(), which fills an ordinary QIcon once and lets it choose the
 * fitting picture, while the list of sizes is answered from the table alone.
 */
#include "app/TProgramIconEngine.h"

#include <QPainter>

namespace {

constexpr int sizes[] = {16, 32, 48, 64, 128, 256};

} // namespace

QIcon TProgramIconEngine::Icon()
{
    // Registers the compiled-in pictures, which the linker may otherwise drop when they come from
    // a static library.
    Q_INIT_RESOURCE(program_icon);
    return QIcon(new TProgramIconEngine);
}

QIcon& TProgramIconEngine::Loaded()
{
    if (FLoaded.isNull()) {
        // Size 16, for example, is read from ":/icons/taviencoder-16.png", so each size in the
        // table needs a picture of that name.
        for (const int size : sizes)
            FLoaded.addFile(QStringLiteral(":/icons/taviencoder-%1.png").arg(size), QSize(size, size));
    }
    return FLoaded;
}

QPixmap TProgramIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Loaded().pixmap(size, mode, state);
}

void TProgramIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize TProgramIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Loaded().actualSize(size, mode, state);
}

QList<QSize> TProgramIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Known without reading a picture: one of each size, in every mode.
    QList<QSize> list;
    for (const int size : sizes)
        list << QSize(size, size);
    return list;
}

QIconEngine* TProgramIconEngine::clone() const
{
    auto* copy = new TProgramIconEngine;
    // Pictures already read are shared with the copy; an engine still empty gives an empty copy,
    // which reads them itself when asked.
    copy->FLoaded = FLoaded;
    return copy;
}

QString TProgramIconEngine::key() const
{
    return QStringLiteral("TProgramIconEngine");
}

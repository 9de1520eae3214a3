#pragma once

#include <QIcon>
#include <QIconEngine>

// The program's icon, its pictures read when a size of it is first asked for: at start a display
// asks for the sizes it shows, the offscreen platform for none, and until then the six pictures
// cost nothing (decoding them all was a tenth of the window's start). Install it with
// QApplication::setWindowIcon(TProgramIconEngine::Icon()).
class TProgramIconEngine final : public QIconEngine
{
public:
    static QIcon Icon();

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    // The pictures as a plain icon, read at the first call.
    QIcon& Loaded();

    QIcon FLoaded;
};

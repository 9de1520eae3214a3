/*
 * Captures the texts a widget draws, so that a test can check them without comparing pixels. The
 * constructor renders the widget at once; QPainter fetches the nested engine through
 * paintEngine(), and that engine stores text calls in a list and ignores other drawing. The
 * queries only read this list, so a widget that changes later needs a new object.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

// The texts a widget paints, with where and in which font: render the widget onto this device.
class PaintedTexts final : public QPaintDevice
{
public:
    struct TText
    {
        QString text;
        QPointF at; // baseline start, in the widget's coordinates
        QFont font;
    };

    // FSize has to be set before render(), because painting asks metric() for the device's size.
    explicit PaintedTexts(QWidget& widget) : FSize(widget.size()) { widget.render(this); }

    const QList<TText>& Texts() const { return FEngine.texts; }
    // The texts painted inside `area`.
    QStringList Inside(const QRect& area) const
    {
        QStringList found;
        for (const TText& text : FEngine.texts) {
            // Only the baseline's start point counts: a text that begins left of the area and runs
            // into it is not found.
            if (area.contains(text.at.toPoint()))
                found << text.text;
        }
        return found;
    }

    QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return FSize.width();
        case PdmHeight:
            return FSize.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        QList<TText> texts;

        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The transform turns the painter's local point into device coordinates, so texts of
            // child widgets are placed correctly too.
            texts.append({item.text(), painter()->transform().map(p), item.font()});
        }
        Type type() const override { return QPaintEngine::User; }
    };

    QSize FSize;
    // Mutable because paintEngine() is const yet must hand out a pointer that painting can write
    // through.
    mutable Engine FEngine;
};

/*
 * Paints the queue grid's cells, choosing by column between three ways of drawing. The number
 * column goes through the style with altered options, the status column is painted in two layers,
 * and other columns fall through to the base delegate. For a status cell the style draws the empty
 * cell first, then the text and its image go on top, both chosen from the same status string.
 */
#include "app/TEncoderGridDelegate.h"

#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/session/TEncodeQueue.h"

#include <QApplication>
#include <QPainter>

namespace {

// Where the status cell's parts stand, from the cell's top left corner.
constexpr int TextLeft = 4;
// Clears the image: it starts at 4 and is 18 wide, so it ends at 22 and leaves a gap of 5.
constexpr int TextLeftBesideImage = 27;
constexpr int TextTop = 2;
constexpr int ImageLeft = 4;
constexpr int ImageTop = 3;

} // namespace

TEncoderGridDelegate::TEncoderGridDelegate(const QPixmap& done, const QPixmap& error, QObject* parent)
    : QStyledItemDelegate(parent), FDone(done), FError(error)
{
}

int TEncoderGridDelegate::ImageIndex(const QString& status)
{
    if (status.isEmpty() || status.startsWith(MarkerEncoding))
        return -1;
    return status.startsWith(MarkerError) ? 1 : 0;
}

void TEncoderGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (index.column() == TEncodeQueue::ColNumber) {
        QStyleOptionViewItem fixed(option);
        initStyleOption(&fixed, index);
        // These changes must follow initStyleOption, which sets the brush from the model. The base
        // paint() would run it again on its own copy and lose them, so the style is called
        // directly.
        fixed.backgroundBrush = option.palette.button();
        fixed.state &= ~QStyle::State_Selected;
        fixed.displayAlignment = Qt::AlignCenter;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &fixed, painter, widget);
        return;
    }
    if (index.column() == TEncodeQueue::ColStatus) {
        PaintStatus(painter, option, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

void TEncoderGridDelegate::PaintStatus(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // The cell's ordinary drawing (background, selection, focus) first, without its text.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // Otherwise the style would draw the model's text beneath the one painted below.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const QString status = index.data(TEncodeQueue::StatusTextRole).toString();
    if (status.isEmpty())
        return;
    const int image = ImageIndex(status);
    const QString text = TEncodeQueue::StatusWithoutMarker(status);
    const QRect rect = option.rect;

    // The view paints its other cells with the same painter, so clip, pen and font must not
    // outlast this one.
    painter->save();
    painter->setClipRect(rect);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const int left = image < 0 ? TextLeft : TextLeftBesideImage;
    // The width shrinks by the indent, keeping the right edge on the cell's: 200 wide with an
    // image gives 173 from 27.
    const QRect textRect(rect.left() + left, rect.top() + TextTop, rect.width() - left,
                         rect.height() - TextTop);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (image >= 0)
        painter->drawPixmap(rect.left() + ImageLeft, rect.top() + ImageTop, image == 0 ? FDone : FError);
    painter->restore();
}

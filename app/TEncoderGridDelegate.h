#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// Draws the encode queue's grid: the number column as a fixed column, and the status cells by the
// marker their text begins with (TEncodeQueue::StatusTextRole). The marker itself is never shown:
// "&Enc" draws the text alone, "&Err" the error image and the text, "&Don" (or a text without a
// marker) the done image and the text.
class TEncoderGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `done` and `error`: the 18 x 18 images of the status cells.
    TEncoderGridDelegate(const QPixmap& done, const QPixmap& error, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The image a status text is drawn with: 0 (done), 1 (error), or -1 for none.
    static int ImageIndex(const QString& status);

private:
    void PaintStatus(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QPixmap FDone;
    QPixmap FError;
};

#pragma once

#include <QStyledItemDelegate>

class TRefStringGrid;

// Paints the cells of a TRefStringGrid through its DrawCell; editing is the standard one.
class TRefStringGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TRefStringGridDelegate(TRefStringGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TRefStringGrid* FGrid;
};

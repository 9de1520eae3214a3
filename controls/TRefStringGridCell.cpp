/*
 * Copies a cell together with its properties and recognises the grid's own cells by their item
 * type.
 */
#include "controls/TRefStringGridCell.h"

TRefStringGridCell::TRefStringGridCell(const QString& text) : QTableWidgetItem(text, CellType) {}

QTableWidgetItem* TRefStringGridCell::clone() const
{
    auto* copy = new TRefStringGridCell;
    // The base assignment copies the item's data; the unique_ptr cannot be copied, so the
    // properties follow separately.
    static_cast<QTableWidgetItem&>(*copy) = *this;
    if (FProperties) {
        copy->FProperties = std::make_unique<TCellProperties>(FProperties->Grid());
        copy->FProperties->Assign(*FProperties);
    }
    return copy;
}

TRefStringGridCell* TRefStringGridCell::Of(QTableWidgetItem* item)
{
    return item && item->type() == CellType ? static_cast<TRefStringGridCell*>(item) : nullptr;
}

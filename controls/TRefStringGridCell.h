#pragma once

#include "controls/TCellProperties.h"

#include <QTableWidgetItem>

#include <memory>

// One cell of a TRefStringGrid: its text and its properties, created on first use. The properties
// live in the cell, so they move with it when rows or columns move and go with its row or column.
class TRefStringGridCell final : public QTableWidgetItem
{
public:
    static constexpr int CellType = QTableWidgetItem::UserType + 1;

    explicit TRefStringGridCell(const QString& text = QString());

    // A copy with a copy of the properties.
    QTableWidgetItem* clone() const override;

    TCellProperties* Properties() const { return FProperties.get(); }
    void SetProperties(std::unique_ptr<TCellProperties> properties) { FProperties = std::move(properties); }

    // The grid's own cell behind an item, or null for an item of another kind.
    static TRefStringGridCell* Of(QTableWidgetItem* item);

private:
    std::unique_ptr<TCellProperties> FProperties;
};

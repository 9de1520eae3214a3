#pragma once

#include <QItemSelectionModel>

class TRefStringGrid;

// The selection of a TRefStringGrid: the grid's SelectCell decides, before the current cell
// changes, whether it may; the selection follows the current cell only. Fixed cells are never
// selected.
class TRefStringGridSelection final : public QItemSelectionModel
{
    Q_OBJECT

public:
    explicit TRefStringGridSelection(TRefStringGrid* grid);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    TRefStringGrid* FGrid;
};

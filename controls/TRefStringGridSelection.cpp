#include "controls/TRefStringGridSelection.h"

#include "controls/TRefStringGrid.h"

TRefStringGridSelection::TRefStringGridSelection(TRefStringGrid* grid)
    : QItemSelectionModel(grid->model(), grid), FGrid(grid)
{
}

void TRefStringGridSelection::setCurrentIndex(const QModelIndex& index,
                                              QItemSelectionModel::SelectionFlags command)
{
    if (index.isValid() && index != currentIndex() && !FGrid->AllowSelect(index.column(), index.row()))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TRefStringGridSelection::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

// A press on a refused cell still asks to select it after the current cell stayed: only the
// current cell may be selected.
void TRefStringGridSelection::select(const QItemSelection& selection,
                                     QItemSelectionModel::SelectionFlags command)
{
    if ((command & QItemSelectionModel::Select) && !selection.isEmpty() &&
        !selection.contains(currentIndex()))
        return;
    QItemSelectionModel::select(selection, command);
}

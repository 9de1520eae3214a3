/*
 * Stores one column's settings and passes changes up to the collection, which repaints the grid
 * and tells its listener. The item keeps no position of its own: it asks the collection, so the
 * index follows from the order there.
 */
#include "controls/TColCollectionItem.h"

#include "controls/TColCollections.h"
#include "controls/TRefStringGrid.h"

TColCollectionItem::TColCollectionItem(TColCollections* Collection) : FCollection(Collection) {}

int TColCollectionItem::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TColCollectionItem::SetCaption(const QString& Value)
{
    FCaption = Value;
    Changed();
}

void TColCollectionItem::SetEditing(bool Value)
{
    // Setting the same value again neither touches the editor nor reports a change.
    if (Value == FEditing)
        return;
    FEditing = Value;
    TRefStringGrid* grid = FCollection ? FCollection->Owner() : nullptr;
    const int position = Index();
    // There may be more definitions than grid columns; one past the last column has no editor to
    // look up.
    if (grid && position < grid->ColCount()) {
        // Both must hold: a hidden editor stays hidden when Value is true, and a visible one is
        // hidden when it is false.
        if (QWidget* editor = grid->EditorWidget(position))
            editor->setVisible(editor->isVisible() && Value);
    }
    Changed();
}

void TColCollectionItem::SetNewCellText(const QString& Value)
{
    FNewCellText = Value;
    Changed();
}

void TColCollectionItem::SetValueType(TJsonCompVarType Value)
{
    FValueType = Value;
    Changed();
}

void TColCollectionItem::Assign(const TColCollectionItem& Source)
{
    FCaption = Source.FCaption;
    FEditing = Source.FEditing;
    FNewCellText = Source.FNewCellText;
    FValueType = Source.FValueType;
    Changed();
}

void TColCollectionItem::Changed()
{
    if (FCollection)
        FCollection->Changed(this);
}

/*
 * Owns the column definitions in order and is the single point their changes pass through on the
 * way to the grid and the listener.
 */
#include "controls/TColCollections.h"

#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGrid.h"

TColCollections::TColCollections(TRefStringGrid* RefStringGrid) : FRefStringGrid(RefStringGrid) {}

// Defined here, where the item type is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TColCollections::~TColCollections() = default;

TColCollectionItem* TColCollections::Add()
{
    FItems.push_back(std::make_unique<TColCollectionItem>(this));
    return FItems.back().get();
}

TColCollectionItem* TColCollections::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(Index)].get();
}

int TColCollections::IndexOf(const TColCollectionItem* Item) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == Item)
            return static_cast<int>(i);
    }
    return -1;
}

void TColCollections::Assign(const TColCollections& Source)
{
    // Clearing the list below would otherwise empty the source as well.
    if (&Source == this)
        return;
    FItems.clear();
    // Each copied item reports its change to the handler this collection had before, because
    // Source's handler is taken over only after the loop.
    for (const auto& item : Source.FItems)
        Add()->Assign(*item);
    OnItemChange = Source.OnItemChange;
    // A null item repaints without calling OnItemChange, also when Source was empty and no item
    // reported anything.
    Changed(nullptr);
}

void TColCollections::Changed(TColCollectionItem* Item)
{
    if (FRefStringGrid && !FRefStringGrid->Updating())
        FRefStringGrid->InvalidateCells();
    if (OnItemChange && Item)
        OnItemChange(Item);
}

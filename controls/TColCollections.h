#pragma once

#include <functional>
#include <memory>
#include <vector>

class TColCollectionItem;
class TRefStringGrid;

// The column definitions of a TRefStringGrid, by column position; owns its items. A change of an
// item repaints the grid, then calls OnItemChange.
class TColCollections final
{
public:
    using TItemChangeEvent = std::function<void(TColCollectionItem* Item)>;

    explicit TColCollections(TRefStringGrid* RefStringGrid);
    ~TColCollections();
    TColCollections(const TColCollections&) = delete;
    TColCollections& operator=(const TColCollections&) = delete;

    TRefStringGrid* Owner() const { return FRefStringGrid; }

    TColCollectionItem* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Null outside 0..Count()-1.
    TColCollectionItem* Items(int Index) const;
    int IndexOf(const TColCollectionItem* Item) const;
    // Copies the definitions and OnItemChange of Source; the owning grid stays.
    void Assign(const TColCollections& Source);

    TItemChangeEvent OnItemChange;
    void Changed(TColCollectionItem* Item);

private:
    TRefStringGrid* FRefStringGrid;
    std::vector<std::unique_ptr<TColCollectionItem>> FItems;
};

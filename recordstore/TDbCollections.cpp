/*
 * Keeps a store's collection items in order and reports changes to a single listener,
 * OnItemChange. Items call Changed with themselves when a property is set, while the list calls it
 * with null when items come or go. Pointers handed out stay owned by the list and die with Clear
 * or Assign.
 */
#include "recordstore/TDbCollections.h"

#include "recordstore/TDbCollectionItem.h"

TDbCollections::TDbCollections(TDbFile* dbFile) : FDbFile(dbFile) {}

TDbCollections::~TDbCollections()
{
    // Items going away during destruction are no change anybody listens for.
    OnItemChange = nullptr;
    FItems.clear();
}

TDbCollectionItem* TDbCollections::Add()
{
    FItems.push_back(std::make_unique<TDbCollectionItem>(this));
    Changed(nullptr);
    return FItems.back().get();
}

TDbCollectionItem* TDbCollections::Add(const QString& name, QObject* menuItem)
{
    TDbCollectionItem* item = Add();
    // The listener hears of the still unnamed item first, then of its name, then of a menu item
    // that is not null.
    item->SetName(name);
    item->SetMenuItem(menuItem);
    return item;
}

int TDbCollections::Count() const
{
    return static_cast<int>(FItems.size());
}

TDbCollectionItem* TDbCollections::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(index)].get();
}

void TDbCollections::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Changed(nullptr);
}

void TDbCollections::Assign(const TDbCollections& source)
{
    // Without this test, self-assignment would empty the source before it is copied.
    if (&source == this)
        return;
    FItems.clear();
    for (const auto& from : source.FItems) {
        FItems.push_back(std::make_unique<TDbCollectionItem>(this));
        TDbCollectionItem* item = FItems.back().get();
        item->SetName(from->Name());
        item->SetCaption(from->Caption());
        item->SetFormClassName(from->FormClassName());
        item->SetMenuItem(from->MenuItem());
        item->SetRecordsAreObjects(from->RecordsAreObjects());
    }
    // Tells the listener that the list is complete; the setters above notified it while items were
    // still missing.
    Changed(nullptr);
}

void TDbCollections::Changed(TDbCollectionItem* item)
{
    if (OnItemChange)
        OnItemChange(item);
}

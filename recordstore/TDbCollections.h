#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDbCollectionItem;
class TDbFile;

// The collection definitions of a store, in definition order; owns its items.
class TDbCollections final
{
public:
    using TItemChangeEvent = std::function<void(TDbCollectionItem* item)>;

    explicit TDbCollections(TDbFile* dbFile);
    ~TDbCollections();

    TDbFile* DbFile() const { return FDbFile; }
    // A new item with the default name "Name".
    TDbCollectionItem* Add();
    // A new item with `name`, bound to `menuItem` (see TDbCollectionItem::SetMenuItem).
    TDbCollectionItem* Add(const QString& name, QObject* menuItem);
    int Count() const;
    TDbCollectionItem* Item(int index) const;
    void Clear();
    // Replaces the items by copies of the stored properties of `source`'s items.
    void Assign(const TDbCollections& source);

    TItemChangeEvent OnItemChange;
    // Called by items after a change of their own (and after adds and removals, with null).
    void Changed(TDbCollectionItem* item);

private:
    TDbFile* FDbFile;
    std::vector<std::unique_ptr<TDbCollectionItem>> FItems;
};

#pragma once

#include <QList>
#include <QString>

class TDbCollectionItem;

// A reference to a record: its identifier and the name of its collection.
struct TrefID
{
    QString _ID;
    QString Collection;
};

// A collection of records together with the collection holding their folder tree (or none).
struct TCollectionData
{
    TDbCollectionItem* Tree = nullptr;
    TDbCollectionItem* Records = nullptr;
    QString TreeID;
};

using TColCollData = QList<TCollectionData>;

// The kinds of change of ChangeRecord, in their stored order.
enum TChangeRecordTtp
{
    NewRec,
    UpdateRec,
    NewOrUpdateRec,
    DelRec
};

// The value a record counter takes after `cntr`: one more, wrapping at the end of the 32-bit range.
inline int NextRecordCounter(int cntr)
{
    return static_cast<int>(static_cast<unsigned>(cntr) + 1u);
}

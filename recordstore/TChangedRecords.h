#pragma once

#include "json/JsonValue.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// A record by its collection's name and its identifier.
using TRecordKey = std::pair<QString, QString>;

// The records a store has changed in its document since it last read or wrote its file, each with
// its value as it was then, and the merge of those changes with what another program wrote to the
// same file meanwhile.
class TChangedRecords final
{
public:
    // What a merge did to the document.
    struct TMerge
    {
        // Records that now hold another program's value (the refused ones among them).
        QList<TRecordKey> Taken;
        // Changed records that the other program changed too: its value was kept, this store's dropped.
        QList<TRecordKey> Refused;
    };

    // Remembers that `key` is about to change; `before` is its value now (none: no such record).
    // Only the first call since Clear counts; true for that one.
    bool Note(const TRecordKey& key, const JsonValue& before);
    // Forgets the change of `key`: it was taken back.
    void Forget(const TRecordKey& key) { FBefore.remove(key); }
    void Clear() { FBefore.clear(); }

    // Brings `document` to `disk` in place, except for the changed records, which keep this
    // store's value unless `disk` holds another value than the one they had before the change.
    TMerge MergeInto(JsonValue& document, const JsonValue& disk);

private:
    void MergeCollection(const QString& name, JsonValue& document, const JsonValue& theirs, TMerge& merge);

    QHash<TRecordKey, JsonValue> FBefore;
};

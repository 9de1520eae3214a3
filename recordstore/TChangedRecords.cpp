#include "recordstore/TChangedRecords.h"

namespace {

// The names of both objects, those of `first` first.
QStringList allNames(const JsonValue& first, const JsonValue& second)
{
    QStringList names = first.memberNames();
    for (const QString& name : second.memberNames()) {
        if (!first.hasMember(name))
            names.append(name);
    }
    return names;
}

void putMember(JsonValue& object, const QString& name, const JsonValue& value)
{
    if (value.isNone())
        object.removeMember(name);
    else
        object.setMember(name, value);
}

} // namespace

bool TChangedRecords::Note(const TRecordKey& key, const JsonValue& before)
{
    if (FBefore.contains(key))
        return false;
    FBefore.insert(key, before.deepCopy());
    return true;
}

TChangedRecords::TMerge TChangedRecords::MergeInto(JsonValue& document, const JsonValue& disk)
{
    TMerge merge;
    for (const QString& name : allNames(document, disk)) {
        const JsonValue ours = document.member(name);
        const JsonValue theirs = disk.member(name);
        if ((ours.isObject() || ours.isNone()) && (theirs.isObject() || theirs.isNone())) {
            MergeCollection(name, document, theirs, merge);
        } else if (!ours.deepEquals(theirs)) {
            // Not a collection on one side (the version, or whatever else a file may hold): the
            // file's value is taken whole, and changes to records under that name are refused.
            for (auto key = FBefore.keyBegin(); key != FBefore.keyEnd(); ++key) {
                if (key->first == name) {
                    merge.Refused.append(*key);
                    merge.Taken.append(*key);
                }
            }
            putMember(document, name, theirs);
        }
    }
    for (const TRecordKey& key : merge.Refused)
        FBefore.remove(key); // holds the file's value now, as if read from it
    return merge;
}

void TChangedRecords::MergeCollection(const QString& name, JsonValue& document, const JsonValue& theirs,
                                      TMerge& merge)
{
    JsonValue ours = document.member(name);
    if (ours.isNone()) {
        ours = JsonValue::makeObject();
        document.setMember(name, ours);
    }
    for (const QString& id : allNames(ours, theirs)) {
        const JsonValue mine = ours.member(id);
        const JsonValue onDisk = theirs.member(id);
        if (mine.deepEquals(onDisk))
            continue;
        const TRecordKey key{name, id};
        const auto before = FBefore.constFind(key);
        if (before != FBefore.cend()) {
            if (onDisk.deepEquals(*before))
                continue; // changed here only
            merge.Refused.append(key);
        }
        putMember(ours, id, onDisk);
        merge.Taken.append(key);
    }
    if (theirs.isNone() && ours.members().empty())
        document.removeMember(name);
}

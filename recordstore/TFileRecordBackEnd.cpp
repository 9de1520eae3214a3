#include "recordstore/TFileRecordBackEnd.h"

#include "recordstore/TDbFile.h"

#include <stdexcept>

namespace {

QString counterKey(const QString& collection, const QString& aID)
{
    return collection + aID;
}

int storedCounter(const JsonValue& counters, const QString& key)
{
    return static_cast<int>(counters.member(key).asInt());
}

} // namespace

JsonValue TFileRecordBackEnd::GetRecord(const QString& collection, const QString& aID, int& cntr,
                                        bool useCntr)
{
    const JsonValue record = FDbFile->Document().member(collection).member(aID);
    if (record.isNone())
        return {};
    if (useCntr) {
        JsonValue counters = FDbFile->Counters();
        const QString key = counterKey(collection, aID);
        if (!counters.hasMember(key))
            counters.setMember(key, JsonValue::makeInt(0));
        cntr = storedCounter(counters, key);
    }
    return record.deepCopy();
}

JsonValue TFileRecordBackEnd::GetRecord(const QString&, const JsonValue&, const JsonValue&, int&, bool)
{
    return {};
}

bool TFileRecordBackEnd::ChangeRecord(const QString& collection, const QString& aID, const JsonValue& aRecord,
                                      TChangeRecordTtp chtyp, bool useCntr, int cntr)
{
    JsonValue document = FDbFile->Document();
    JsonValue records = document.member(collection);
    if (records.isNone()) {
        records = JsonValue::makeObject();
        document.setMember(collection, records);
    } else if (!records.isObject()) {
        // A file may hold anything under a collection's name; a record put into a non-object would
        // vanish while the change reported success.
        throw std::runtime_error("the collection's member is not an object");
    }

    if (useCntr) {
        // A new record starts from the caller's counter; every other change needs the stored one.
        JsonValue counters = FDbFile->Counters();
        const QString key = counterKey(collection, aID);
        if (chtyp != NewRec && storedCounter(counters, key) != cntr)
            return false;
        if (chtyp == DelRec) {
            records.removeMember(aID);
            counters.removeMember(key);
        } else {
            records.setMember(aID, aRecord);
            counters.setMember(key, JsonValue::makeInt(NextRecordCounter(cntr)));
        }
    } else if (chtyp == DelRec) {
        records.removeMember(aID);
    } else {
        records.setMember(aID, aRecord);
    }
    FDbFile->Save();
    return true;
}

bool TFileRecordBackEnd::ChangeRecord(const QString&, const JsonValue&, const JsonValue&, TChangeRecordTtp,
                                      bool, int)
{
    return false;
}

void TFileRecordBackEnd::Query(const QString&, const JsonValue&, const JsonValue&) {}

bool TFileRecordBackEnd::Next(JsonValue&)
{
    return false;
}

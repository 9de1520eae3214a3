#pragma once

#include "recordstore/RecordStoreTypes.h"
#include "json/JsonValue.h"

#include <QString>

// Where a store keeps its records: the store's own JSON document, or a MongoDB database. The record
// operations of a collection go through exactly one back end, chosen by the store. A back end raises
// on any failure; the collection turns that into false or no record for its caller.
class IRecordBackEnd
{
public:
    virtual ~IRecordBackEnd() = default;

    // A copy of record `aID` of `collection`, or none; with useCntr also its counter.
    virtual JsonValue GetRecord(const QString& collection, const QString& aID, int& cntr, bool useCntr) = 0;
    // The first record whose document matches `qwery`, or none.
    virtual JsonValue GetRecord(const QString& collection, const JsonValue& qwery,
                                const JsonValue& returnFieldSelector, int& cntr, bool useCntr) = 0;

    // True when the change was made. With useCntr the stored counter must equal `cntr`.
    virtual bool ChangeRecord(const QString& collection, const QString& aID, const JsonValue& aRecord,
                              TChangeRecordTtp chtyp, bool useCntr, int cntr) = 0;
    virtual bool ChangeRecord(const QString& collection, const JsonValue& sel, const JsonValue& aRecord,
                              TChangeRecordTtp chtyp, bool useCntr, int cntr) = 0;

    // Starts stepping through the documents that match `qwery`; Next gives them one by one.
    virtual void Query(const QString& collection, const JsonValue& qwery,
                       const JsonValue& returnFieldSelector) = 0;
    virtual bool Next(JsonValue& doc) = 0;
};

#pragma once

#include "recordstore/RecordStoreTypes.h"
#include "recordstore/TRecordResult.h"
#include "json/JsonValue.h"

#include <QString>

// Where a store keeps its records: the store's own JSON document written to one file
// (TFileRecordBackEnd), or a MongoDB database. The store chooses exactly one back end by its
// UseMongoDb property (TDbFile::RecordBackEnd, which asks CreateRecordBackEnd for it) and sends its
// Load, Save and New and every record operation of its collections there.
//
// What a back end must do:
// - Load opens the database and tells whether it counts as open. It shows its own messages through
//   TDbFile::ShowError. Whatever it raises makes the load a failed one.
// - Save writes what lives only in memory to where the records are kept; a failed write raises. The
//   store has already checked ReadOnly. A back end that stores every change as it happens does nothing.
//   SaveTo writes the same to the file `path` in place of the store's own (a copy kept aside); a back
//   end with no file of its own does nothing.
// - New starts an empty database in memory and says whether it did (the store then counts as open).
// - The record operations report their outcome as a TRecordResult; what one of them raises anyway
//   the collection takes as a failure (Query alone passes its failure on). A change that does not
//   come back Ok leaves the store's memory (document and counters) as it was before it. The store's
//   document (TDbFile::Document) is shared by both kinds: SetRecordNo1 writes there whatever the
//   back end.
// - Nothing that waits on a person (a message) runs while a lock another program waits for is held.
// Everything runs on the thread that owns the store; a back end that waits on a server bounds each
// wait by a timeout.
class IRecordBackEnd
{
public:
    virtual ~IRecordBackEnd() = default;

    virtual bool Load() = 0;
    virtual void Save() = 0;
    virtual void SaveTo(const QString& path) = 0;
    virtual bool New() = 0;

    // Ok with a copy of record `aID` of `collection` in `record` (with useCntr also its counter in
    // `cntr`), NotFound, or Failed; `record` and `cntr` change only when Ok.
    virtual TRecordResult GetRecord(const QString& collection, const QString& aID, JsonValue& record,
                                    int& cntr, bool useCntr) = 0;
    // The same for the first record whose document matches `qwery`.
    virtual TRecordResult GetRecord(const QString& collection, const JsonValue& qwery,
                                    const JsonValue& returnFieldSelector, JsonValue& record, int& cntr,
                                    bool useCntr) = 0;

    // Ok when the change was made. With useCntr the stored counter must equal `cntr` (else Refused).
    // The file back end also refuses a change to a record another program changed in the file since
    // it was read.
    virtual TRecordResult ChangeRecord(const QString& collection, const QString& aID,
                                       const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                                       int cntr) = 0;
    virtual TRecordResult ChangeRecord(const QString& collection, const JsonValue& sel,
                                       const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                                       int cntr) = 0;

    // Starts stepping through the documents that match `qwery`; Next gives them one by one.
    virtual void Query(const QString& collection, const JsonValue& qwery,
                       const JsonValue& returnFieldSelector) = 0;
    virtual bool Next(JsonValue& doc) = 0;
};

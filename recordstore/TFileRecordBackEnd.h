#pragma once

#include "recordstore/IRecordBackEnd.h"

class TDbFile;

// Records kept in the store's JSON document: record ID of collection NAME is member ID of member NAME.
// Counters live in the store's counters object under NAME + ID, in memory only. Every change is
// written to the database file at once through the store's Save. Selector operations and queries
// have no meaning here: they find nothing and change nothing.
class TFileRecordBackEnd : public IRecordBackEnd
{
public:
    explicit TFileRecordBackEnd(TDbFile* dbFile) : FDbFile(dbFile) {}

    JsonValue GetRecord(const QString& collection, const QString& aID, int& cntr, bool useCntr) override;
    JsonValue GetRecord(const QString& collection, const JsonValue& qwery,
                        const JsonValue& returnFieldSelector, int& cntr, bool useCntr) override;
    bool ChangeRecord(const QString& collection, const QString& aID, const JsonValue& aRecord,
                      TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    bool ChangeRecord(const QString& collection, const JsonValue& sel, const JsonValue& aRecord,
                      TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    void Query(const QString& collection, const JsonValue& qwery,
               const JsonValue& returnFieldSelector) override;
    bool Next(JsonValue& doc) override;

private:
    TDbFile* FDbFile;
};

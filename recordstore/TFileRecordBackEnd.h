#pragma once

#include "recordstore/IRecordBackEnd.h"
#include "recordstore/TChangedRecords.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

class QFile;
class TDbFile;

// Records kept in the store's JSON document, which is read from and written to the database file
// FileName: record ID of collection NAME is member ID of member NAME. Counters live in the store's
// counters object under NAME + ID, in memory only. Every change is written to the file at once
// through the store's Save. Selector operations and queries have no meaning here: they find nothing
// and change nothing.
//
// Two programs may keep the same file open (the window and the command line): a Save that finds the
// file changed since this store last read or wrote it takes the other program's records into the
// document before writing, and keeps only the records changed here since then. A record both have
// changed keeps the file's value; the change made here is refused ("changed by another user"), as a
// change with a stale counter is. The read, merge and write of one Save hold the save lock
// (TSaveLock), so two saves never interleave, the first one on a missing file included. Messages
// wait until the lock is let go: another program must not wait for a person's answer.
//
// A change that is refused or whose save fails leaves the document and the counters as they were
// (a merge refusal: the record holds the file's value, as read anew).
class TFileRecordBackEnd final : public IRecordBackEnd
{
public:
    explicit TFileRecordBackEnd(TDbFile* dbFile) : FDbFile(dbFile) {}

    // Reads FileName (no file: not open, no message), checks its version, converts an older one.
    bool Load() override;
    void Save() override;
    void SaveTo(const QString& path) override;
    bool New() override;

    TRecordResult GetRecord(const QString& collection, const QString& aID, JsonValue& record, int& cntr,
                            bool useCntr) override;
    TRecordResult GetRecord(const QString& collection, const JsonValue& qwery,
                            const JsonValue& returnFieldSelector, JsonValue& record, int& cntr,
                            bool useCntr) override;
    TRecordResult ChangeRecord(const QString& collection, const QString& aID, const JsonValue& aRecord,
                               TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    TRecordResult ChangeRecord(const QString& collection, const JsonValue& sel, const JsonValue& aRecord,
                               TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    void Query(const QString& collection, const JsonValue& qwery,
               const JsonValue& returnFieldSelector) override;
    bool Next(JsonValue& doc) override;

private:
    struct TMessages;
    bool LoadFile(TMessages& messages);
    bool ReadDocument(QFile& file, QString* reason);
    bool CheckVersion(TMessages& messages);

    // A file's contents told apart without keeping them: their size and a hash of their bytes.
    struct TContents
    {
        qsizetype Size = 0;
        size_t Hash = 0;
        friend bool operator==(const TContents&, const TContents&) = default;
    };
    static TContents ContentsOf(const QByteArray& bytes);

    // The store's messages of one load or save, shown once it is over (a save's lock let go).
    struct TMessages
    {
        QStringList Errors;
        QStringList Warnings;
    };

    // Why `document` cannot be the store's document (a collection or a record of the wrong JSON
    // type); empty when it can.
    QString StructureProblem(const JsonValue& document) const;
    void Synced(const QString& fileName, const std::optional<QByteArray>& bytes);
    // The file cannot be taken as this program's database: the store refuses to save over it from
    // now on, and `why` is told with the other messages.
    void RefuseSaving(const QString& why, TMessages& messages);
    // Saves the document to `fileName`; `change` is the record whose change the caller learns of
    // from the result (Refused when a merge dropped it), null for a plain Save.
    TRecordResult WriteDocument(const QString& fileName, const TRecordKey* change);
    TRecordResult WriteLocked(const QString& fileName, const TRecordKey* change, TMessages& messages);
    // What another program wrote since this store last read or wrote the file, merged into the
    // document; the records it refused. Raises when the file on disk cannot be taken.
    QList<TRecordKey> TakeOtherWrites(const QString& fileName, TMessages& messages);
    JsonValue DiskDocument(const QString& fileName, const QByteArray& bytes, TMessages& messages);
    void Show(const TMessages& messages) const;

    TDbFile* FDbFile;
    // The file this store last read or wrote, and what it held then (none: there was no file).
    QString FSyncedFile;
    std::optional<TContents> FSynced;
    TChangedRecords FChanged;
};

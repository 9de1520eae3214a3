#pragma once

#include "recordstore/IRecordBackEnd.h"
#include "recordstore/TChangedRecords.h"

#include <QByteArray>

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
// change with a stale counter is. The read, merge and write of one Save hold a lock on the file
// (TFileLock), so two saves never interleave; where none can be held (no file yet) the save goes on
// without it.
class TFileRecordBackEnd final : public IRecordBackEnd
{
public:
    explicit TFileRecordBackEnd(TDbFile* dbFile) : FDbFile(dbFile) {}

    // Reads FileName (no file: not open, no message), checks its version, converts an older one.
    bool Load() override;
    void Save() override;
    bool New() override;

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
    bool LoadFile();
    bool ReadDocument(QFile& file, QString* reason);
    bool CheckVersion();

    // A file's contents told apart without keeping them: their size and a hash of their bytes.
    struct TContents
    {
        qsizetype Size = 0;
        size_t Hash = 0;
        friend bool operator==(const TContents&, const TContents&) = default;
    };
    static TContents ContentsOf(const QByteArray& bytes);

    void Synced(const QString& fileName, const std::optional<QByteArray>& bytes);
    void TakeOtherWrites(const QString& fileName);
    JsonValue DiskDocument(const QString& fileName, const QByteArray& bytes);
    void ShowRefused() const;
    bool SaveChange(const TRecordKey& key);

    TDbFile* FDbFile;
    // The file this store last read or wrote, and what it held then (none: there was no file).
    QString FSyncedFile;
    std::optional<TContents> FSynced;
    TChangedRecords FChanged;
    // The changes the last Save refused, and the one whose caller learns of it from its result; the
    // store shows the others (changes kept in memory by an earlier save that wrote nothing).
    QList<TRecordKey> FRefused;
    TRecordKey FQuietRefusal;
};

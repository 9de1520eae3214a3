#include "recordstore/TFileRecordBackEnd.h"

#include "platform/FileReplace.h"
#include "platform/ResStrings.h"
#include "platform/TFileLock.h"
#include "platform/TextFormat.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/TDbFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace {

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Database files are almost all ASCII: skip it eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int trailing;
        char32_t code;
        char32_t smallest;
        if ((lead & 0xE0) == 0xC0) {
            trailing = 1, code = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            trailing = 2, code = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            trailing = 3, code = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (end - p <= trailing)
            return false;
        for (int i = 1; i <= trailing; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += trailing + 1;
    }
    return true;
}

// The file's text as UTF-8. FF FE starts UTF-16LE text; otherwise UTF-8 (with or without its
// byte-order mark) when the bytes are valid UTF-8, else one 8-bit character per byte.
QByteArray decodeDbText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.constData() + 2, text.size(), text.data());
        return text.toUtf8();
    }
    if (isValidUtf8(bytes))
        return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    return QString::fromLatin1(bytes).toUtf8();
}

// The document in a database file's bytes; none, with `reason`, when they hold no JSON object.
JsonValue decodeDocument(const QByteArray& bytes, QString* reason)
{
    JsonValue document = JsonValue::parse(decodeDbText(bytes), reason);
    if (document.isNone() || document.isObject())
        return document;
    *reason = QStringLiteral("the file holds no JSON object");
    return {};
}

// The file's bytes; none when there is no file. Raises when it cannot be read.
std::optional<QByteArray> readFileBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) && !QFileInfo(fileName).isFile())
        return std::nullopt;
    QByteArray bytes = file.isOpen() ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, file.errorString()).toStdString());
    return bytes;
}

constexpr int SaveLockWaitMs = 3000;

QString counterKey(const QString& collection, const QString& aID)
{
    return collection + aID;
}

int storedCounter(const JsonValue& counters, const QString& key)
{
    return static_cast<int>(counters.member(key).asInt());
}

} // namespace

bool TFileRecordBackEnd::Load()
{
    try {
        return LoadFile();
    } catch (const std::exception& ex) {
        FDbFile->FDisableSaveDB = true;
        FDbFile->ShowError(
            FormatText(LoadResString(rsDbDamaged), {FDbFile->FFileName, QString::fromStdString(ex.what())}));
        return false;
    }
}

// True when the database is open; false without a message when there is no file. A file that
// cannot be taken as a database is kept as it is: the store starts empty and refuses to save over it.
bool TFileRecordBackEnd::LoadFile()
{
    // The file is not locked while it is read: writers replace it by renaming a finished copy into
    // place, so a reader sees either the old file or the new one, whole.
    const QString fileName = FDbFile->FFileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) && !QFileInfo(fileName).isFile()) {
        Synced(fileName, std::nullopt);
        return false;
    }
    QString reason;
    if (!ReadDocument(file, &reason)) {
        FDbFile->FDisableSaveDB = true;
        FDbFile->ShowError(FormatText(LoadResString(rsDbDamaged), {fileName, reason}));
        return false;
    }
    return CheckVersion();
}

bool TFileRecordBackEnd::ReadDocument(QFile& file, QString* reason)
{
    const QByteArray bytes = file.isOpen() ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    const JsonValue document = decodeDocument(bytes, reason);
    if (document.isNone())
        return false;
    FDbFile->SetDocument(document);
    Synced(file.fileName(), bytes);
    return true;
}

// Compares the loaded document's version with the supported one; refuses a newer database and
// converts an older one, keeping the document as read in a backup file first.
bool TFileRecordBackEnd::CheckVersion()
{
    TDbFile& store = *FDbFile;
    const QString loaded = store.LoadedDBVersion();
    const QString mine = store.DBVersion();
    const int order = TDbFile::CompareVersions(mine, loaded);
    if (order == 0)
        return true;
    if (order < 0) {
        store.ShowError(FormatText(LoadResString(rsDbNewer), {store.FFileName, loaded, store.FDBVersion}));
        store.FDisableSaveDB = true;
        return false;
    }

    bool success = false;
    if (store.onDataBaseUpdate) {
        // The version text comes from the file; it must not lead the backup out of the database's folder.
        if (loaded.contains(u'/') || loaded.contains(u'\\'))
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid version").arg(loaded).toStdString());
        const QString old = store.FFileName;
        const QString backup = old + QStringLiteral(".v") + loaded + QStringLiteral(".bak");
        // Until the handler has returned, saves go to the backup file; the name is restored however
        // this ends.
        struct RestoreFileName
        {
            QString& field;
            QString value;
            ~RestoreFileName() { field = value; }
        } restore{store.FFileName, old};
        store.FFileName = backup;
        store.Save();
        store.ShowError(FormatText(LoadResString(rsWillUpdateDb), {old, backup}));
        try {
            store.onDataBaseUpdate(&store, success);
        } catch (...) {
            success = false;
        }
    }
    if (success) {
        store.Save();
        return true;
    }
    store.ShowError(
        FormatText(LoadResString(rsUnableToConvertDb), {store.FFileName, loaded, store.DBVersion()}));
    store.FDisableSaveDB = true;
    return false;
}

void TFileRecordBackEnd::Save()
{
    if (FDbFile->FDisableSaveDB) {
        FDbFile->ShowError(FormatText(LoadResString(rsCantSaveDb), {FDbFile->FFileName}));
        return;
    }
    const QString fileName = FDbFile->FFileName;
    // The other program's save takes milliseconds (its write is synced): wait that long, no more.
    const TFileLock lock(fileName, SaveLockWaitMs);
    if (lock.Busy())
        throw std::runtime_error(
            QStringLiteral("%1: another program is saving this file").arg(fileName).toStdString());
    FRefused.clear();
    if (fileName == FSyncedFile)
        TakeOtherWrites(fileName);
    ShowRefused();
    const QByteArray bytes = FDbFile->Document().toDbText();
    QString reason;
    if (!ReplaceFileContents(fileName, bytes, &reason))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, reason).toStdString());
    Synced(fileName, bytes);
}

TFileRecordBackEnd::TContents TFileRecordBackEnd::ContentsOf(const QByteArray& bytes)
{
    return {bytes.size(), qHash(bytes)};
}

void TFileRecordBackEnd::Synced(const QString& fileName, const std::optional<QByteArray>& bytes)
{
    FSyncedFile = fileName;
    FSynced = bytes ? std::optional(ContentsOf(*bytes)) : std::nullopt;
    FChanged.Clear();
}

// Takes into the document what another program wrote to the file since this store last read or
// wrote it. A file that is gone is written anew from the document.
void TFileRecordBackEnd::TakeOtherWrites(const QString& fileName)
{
    const std::optional<QByteArray> bytes = readFileBytes(fileName);
    if (!bytes)
        return;
    const TContents contents = ContentsOf(*bytes);
    if (FSynced && contents == *FSynced)
        return;
    JsonValue document = FDbFile->Document();
    const TChangedRecords::TMerge merge = FChanged.MergeInto(document, DiskDocument(fileName, *bytes));
    // A holder of a record's counter read the value that is gone now: its next counted change is refused.
    JsonValue counters = FDbFile->Counters();
    for (const TRecordKey& key : merge.Taken) {
        const QString counter = counterKey(key.first, key.second);
        if (counters.hasMember(counter))
            counters.setMember(counter,
                               JsonValue::makeInt(NextRecordCounter(storedCounter(counters, counter))));
    }
    FRefused = merge.Refused;
    FSynced = contents;
}

// The document another program wrote, read as Load reads it. A file this store would not load as it
// is stays untouched: the store refuses to save from now on, as after loading such a file.
JsonValue TFileRecordBackEnd::DiskDocument(const QString& fileName, const QByteArray& bytes)
{
    TDbFile& store = *FDbFile;
    QString reason;
    const JsonValue disk = decodeDocument(bytes, &reason);
    QString refusal;
    if (disk.isNone()) {
        refusal = FormatText(LoadResString(rsDbDamaged), {fileName, reason});
    } else {
        const QString version = TDbFile::DocumentVersion(disk);
        try {
            const int order = TDbFile::CompareVersions(store.DBVersion(), version);
            if (order < 0)
                refusal = FormatText(LoadResString(rsDbNewer), {fileName, version, store.FDBVersion});
            else if (order > 0)
                refusal =
                    FormatText(LoadResString(rsUnableToConvertDb), {fileName, version, store.DBVersion()});
        } catch (const std::invalid_argument& ex) {
            refusal = FormatText(LoadResString(rsDbDamaged), {fileName, QString::fromStdString(ex.what())});
        }
    }
    if (refusal.isEmpty())
        return disk;
    store.FDisableSaveDB = true;
    store.ShowError(refusal);
    throw std::runtime_error(refusal.toStdString());
}

void TFileRecordBackEnd::ShowRefused() const
{
    IDbNotifier* notifier = FDbFile->Notifier();
    for (const TRecordKey& key : FRefused) {
        if (notifier && key != FQuietRefusal)
            notifier->ShowWarning(LoadResString(rsWarning),
                                  FormatText(LoadResString(rsRecordChangedByOther), {key.second}));
    }
}

bool TFileRecordBackEnd::New()
{
    FDbFile->SetDocument(JsonValue::makeObject());
    FDbFile->SetLoadedDBVersion(FDbFile->FDBVersion);
    return true;
}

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

    // A new record starts from the caller's counter; every other counted change needs the stored one.
    JsonValue counters = FDbFile->Counters();
    const QString counter = counterKey(collection, aID);
    if (useCntr && chtyp != NewRec && storedCounter(counters, counter) != cntr)
        return false;
    const TRecordKey key{collection, aID};
    FChanged.Note(key, records.member(aID));
    if (chtyp == DelRec) {
        records.removeMember(aID);
        if (useCntr)
            counters.removeMember(counter);
    } else {
        records.setMember(aID, aRecord);
        if (useCntr)
            counters.setMember(counter, JsonValue::makeInt(NextRecordCounter(cntr)));
    }
    return SaveChange(key);
}

// Saves one change: false when it was refused because another program changed the record too. Its
// caller learns of that from the result alone, as of a stale counter: it may read the record again
// and retry, or show the message.
bool TFileRecordBackEnd::SaveChange(const TRecordKey& key)
{
    FRefused.clear();
    FQuietRefusal = key;
    struct Reset
    {
        TRecordKey& quiet;
        ~Reset() { quiet = {}; }
    } reset{FQuietRefusal};
    FDbFile->Save();
    return !FRefused.contains(key);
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

#include "recordstore/TFileRecordBackEnd.h"

#include "platform/FileReplace.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "recordstore/TSaveLock.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QScopeGuard>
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

QString counterKey(const QString& collection, const QString& aID)
{
    return collection + aID;
}

int storedCounter(const JsonValue& counters, const QString& key)
{
    return static_cast<int>(counters.member(key).asInt());
}

// A file that is there and that its permissions keep from being written. The bits are asked as
// well as access(): to root, access() says every file is writable, and a rename would replace it.
bool isReadOnlyFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (info.permissions() & writeBits) == 0 || !info.isWritable();
}

// Puts `value` under `name` of `object`; none removes the member.
void restoreMember(JsonValue& object, const QString& name, const JsonValue& value)
{
    if (value.isNone())
        object.removeMember(name);
    else
        object.setMember(name, value);
}

} // namespace

bool TFileRecordBackEnd::Load()
{
    TMessages messages;
    bool open = false;
    try {
        open = LoadFile(messages);
    } catch (const std::exception& ex) {
        RefuseSaving(
            FormatText(LoadResString(rsDbDamaged), {FDbFile->FileName(), QString::fromStdString(ex.what())}),
            messages);
    }
    Show(messages);
    return open;
}

void TFileRecordBackEnd::RefuseSaving(const QString& why, TMessages& messages)
{
    FDbFile->DisableSave();
    messages.Errors << why;
}

// True when the database is open; false without a message when there is no file. A file that
// cannot be taken as a database is kept as it is: the store starts empty and refuses to save over it.
bool TFileRecordBackEnd::LoadFile(TMessages& messages)
{
    // The file is not locked while it is read: writers replace it by renaming a finished copy into
    // place, so a reader sees either the old file or the new one, whole.
    const QString fileName = FDbFile->FileName();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) && !QFileInfo(fileName).isFile()) {
        Synced(fileName, std::nullopt);
        return false;
    }
    QString reason;
    if (!ReadDocument(file, &reason)) {
        RefuseSaving(FormatText(LoadResString(rsDbDamaged), {fileName, reason}), messages);
        return false;
    }
    if (!CheckVersion(messages))
        return false;
    // Only a document of this program's version is held to its structure: another version may
    // keep its collections otherwise.
    const QString problem = StructureProblem(FDbFile->Document());
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    return true;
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

QString TFileRecordBackEnd::StructureProblem(const JsonValue& document) const
{
    const TDbCollections& collections = *FDbFile->Collections();
    for (int i = 0; i < collections.Count(); ++i) {
        // Other collections may hold anything a file holds; a change into one that is no object
        // fails when it is made.
        const TDbCollectionItem& collection = *collections.Item(i);
        const JsonValue records = document.member(collection.Name());
        if (records.isNone() || !collection.RecordsAreObjects())
            continue;
        if (!records.isObject())
            return FormatText(LoadResString(rsDbNotAnObject), {collection.Name()});
        for (const auto& [id, record] : records.members()) {
            if (!record.isObject())
                return FormatText(LoadResString(rsDbRecordNotAnObject), {id, collection.Name()});
        }
    }
    return {};
}

// Compares the loaded document's version with the supported one; refuses a newer database and
// converts an older one, keeping the document as read in a backup file first.
bool TFileRecordBackEnd::CheckVersion(TMessages& messages)
{
    TDbFile& store = *FDbFile;
    const QString loaded = store.LoadedDBVersion();
    const QString mine = store.DBVersion();
    const int order = TDbFile::CompareVersions(mine, loaded);
    if (order == 0)
        return true;
    if (order < 0) {
        RefuseSaving(FormatText(LoadResString(rsDbNewer), {store.FileName(), loaded, store.DBVersion()}),
                     messages);
        return false;
    }

    bool success = false;
    if (store.onDataBaseUpdate) {
        // The version text comes from the file; it must not lead the backup out of the database's folder.
        if (loaded.contains(u'/') || loaded.contains(u'\\'))
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid version").arg(loaded).toStdString());
        const QString old = store.FileName();
        const QString backup = old + QStringLiteral(".v") + loaded + QStringLiteral(".bak");
        if (!store.ReadOnly())
            SaveTo(backup);
        store.ShowError(FormatText(LoadResString(rsWillUpdateDb), {old, backup}));
        // Until the handler has returned, saves go to the backup file, never over the file it
        // converts; the name is restored however this ends.
        const auto restore = qScopeGuard([&] { store.SetFileName(old); });
        store.SetFileName(backup);
        try {
            store.onDataBaseUpdate(&store, success);
        } catch (...) {
            success = false;
        }
    }
    if (success) {
        // The file holds the older version: it is replaced whole, its records never taken in.
        Synced({}, std::nullopt);
        if (!store.ReadOnly())
            Save();
        return true;
    }
    RefuseSaving(
        FormatText(LoadResString(rsUnableToConvertDb), {store.FileName(), loaded, store.DBVersion()}),
        messages);
    return false;
}

void TFileRecordBackEnd::Save()
{
    SaveTo(FDbFile->FileName());
}

void TFileRecordBackEnd::SaveTo(const QString& path)
{
    const TRecordResult result = WriteDocument(path, nullptr);
    if (result.IsFailed())
        throw std::runtime_error(result.Reason().toStdString());
}

TRecordResult TFileRecordBackEnd::WriteDocument(const QString& fileName, const TRecordKey* change)
{
    TDbFile& store = *FDbFile;
    if (store.SaveDisabled()) {
        // As the store has always done: the change stays in memory and only this message tells.
        store.ShowError(FormatText(LoadResString(rsCantSaveDb), {fileName}));
        return TRecordResult::Ok();
    }
    TMessages messages;
    TRecordResult result;
    try {
        result = WriteLocked(fileName, change, messages);
    } catch (const std::exception& ex) {
        result = TRecordResult::Failed(QString::fromUtf8(ex.what()));
    }
    Show(messages); // the lock is let go by now
    return result;
}

TRecordResult TFileRecordBackEnd::WriteLocked(const QString& fileName, const TRecordKey* change,
                                              TMessages& messages)
{
    // A failure's reason names the file, as every message of the store does.
    const auto failed = [&](const QString& reason) {
        return TRecordResult::Failed(fileName + QStringLiteral(": ") + reason);
    };
    const TSaveLock lock(fileName);
    if (lock.Busy())
        return failed(LoadResString(rsDbSaveBusy));
    QList<TRecordKey> refused;
    if (fileName == FSyncedFile)
        refused = TakeOtherWrites(fileName, messages);
    const bool changeRefused = change && refused.contains(*change);
    for (const TRecordKey& key : refused) {
        // No caller learns of these from a result: changes kept in memory by an earlier save that
        // wrote nothing (read-only, or refused).
        if (!change || key != *change)
            messages.Warnings << FormatText(LoadResString(rsRecordChangedByOther), {key.second});
    }
    const QByteArray bytes = FDbFile->Document().toDbText();
    // The file holds this very text already (as after a refused change): writing it again would
    // only cost a sync, and would fail for no reason on a file that may not be written.
    const bool onDisk = fileName == FSyncedFile && FSynced && *FSynced == ContentsOf(bytes);
    if (!onDisk) {
        if (isReadOnlyFile(fileName))
            return failed(LoadResString(rsDbFileReadOnly));
        QString reason;
        if (!ReplaceFileContents(fileName, bytes, &reason))
            return changeRefused ? TRecordResult::Refused() : failed(reason);
    }
    // A copy kept aside (SaveTo) tells nothing of the store's own file.
    if (fileName == FDbFile->FileName())
        Synced(fileName, bytes);
    return changeRefused ? TRecordResult::Refused() : TRecordResult::Ok();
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
QList<TRecordKey> TFileRecordBackEnd::TakeOtherWrites(const QString& fileName, TMessages& messages)
{
    const std::optional<QByteArray> bytes = readFileBytes(fileName);
    if (!bytes) {
        FSynced.reset();
        return {};
    }
    const TContents contents = ContentsOf(*bytes);
    if (FSynced && contents == *FSynced)
        return {};
    JsonValue document = FDbFile->Document();
    const TChangedRecords::TMerge merge =
        FChanged.MergeInto(document, DiskDocument(fileName, *bytes, messages));
    // A holder of a record's counter read the value that is gone now: its next counted change is refused.
    JsonValue counters = FDbFile->Counters();
    for (const TRecordKey& key : merge.Taken) {
        const QString counter = counterKey(key.first, key.second);
        if (counters.hasMember(counter))
            counters.setMember(counter,
                               JsonValue::makeInt(NextRecordCounter(storedCounter(counters, counter))));
    }
    FSynced = contents;
    return merge.Refused;
}

// The document another program wrote, read as Load reads it. A file this store would not load as it
// is stays untouched: the store refuses to save from now on, as after loading such a file.
JsonValue TFileRecordBackEnd::DiskDocument(const QString& fileName, const QByteArray& bytes,
                                           TMessages& messages)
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
                refusal = FormatText(LoadResString(rsDbNewer), {fileName, version, store.DBVersion()});
            else if (order > 0)
                refusal =
                    FormatText(LoadResString(rsUnableToConvertDb), {fileName, version, store.DBVersion()});
            else if (const QString problem = StructureProblem(disk); !problem.isEmpty())
                refusal = FormatText(LoadResString(rsDbDamaged), {fileName, problem});
        } catch (const std::invalid_argument& ex) {
            refusal = FormatText(LoadResString(rsDbDamaged), {fileName, QString::fromStdString(ex.what())});
        }
    }
    if (refusal.isEmpty())
        return disk;
    RefuseSaving(refusal, messages);
    throw std::runtime_error(refusal.toStdString());
}

void TFileRecordBackEnd::Show(const TMessages& messages) const
{
    for (const QString& text : messages.Errors)
        FDbFile->ShowError(text);
    IDbNotifier* notifier = FDbFile->Notifier();
    for (const QString& text : messages.Warnings) {
        if (notifier)
            notifier->ShowWarning(LoadResString(rsWarning), text);
    }
}

bool TFileRecordBackEnd::New()
{
    FDbFile->SetDocument(JsonValue::makeObject());
    FDbFile->SetLoadedDBVersion(FDbFile->DBVersion());
    return true;
}

TRecordResult TFileRecordBackEnd::GetRecord(const QString& collection, const QString& aID, JsonValue& record,
                                            int& cntr, bool useCntr)
{
    const JsonValue stored = FDbFile->Document().member(collection).member(aID);
    if (stored.isNone())
        return TRecordResult::NotFound();
    if (useCntr) {
        JsonValue counters = FDbFile->Counters();
        const QString key = counterKey(collection, aID);
        if (!counters.hasMember(key))
            counters.setMember(key, JsonValue::makeInt(0));
        cntr = storedCounter(counters, key);
    }
    record = stored.deepCopy();
    return TRecordResult::Ok();
}

TRecordResult TFileRecordBackEnd::GetRecord(const QString&, const JsonValue&, const JsonValue&, JsonValue&,
                                            int&, bool)
{
    return TRecordResult::NotFound();
}

TRecordResult TFileRecordBackEnd::ChangeRecord(const QString& collection, const QString& aID,
                                               const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                                               int cntr)
{
    JsonValue document = FDbFile->Document();
    JsonValue records = document.member(collection);
    const bool newCollection = records.isNone();
    // A file may hold anything under a collection's name; a record put into a non-object would
    // vanish while the change reported success.
    if (!newCollection && !records.isObject())
        return TRecordResult::Failed(FormatText(LoadResString(rsDbNotAnObject), {collection}));
    // The document and the collection hold the record two levels down: deeper, the file would be one
    // that no later read accepts, which locks the user out of every setting it holds.
    if (chtyp != DelRec && aRecord.nestsDeeperThan(JsonValue::MaxDepth - 2))
        return TRecordResult::Failed(
            FormatText(LoadResString(rsRecordTooDeep), {QString::number(JsonValue::MaxDepth)}));

    // A new record starts from the caller's counter; every other counted change needs the stored one.
    JsonValue counters = FDbFile->Counters();
    const QString counter = counterKey(collection, aID);
    if (useCntr && chtyp != NewRec && storedCounter(counters, counter) != cntr)
        return TRecordResult::Refused();

    // What the change is taken back to when it does not happen.
    const JsonValue before = records.member(aID);
    const JsonValue counterBefore = counters.member(counter);
    if (newCollection) {
        records = JsonValue::makeObject();
        document.setMember(collection, records);
    }
    const TRecordKey key{collection, aID};
    const bool noted = FChanged.Note(key, before);
    if (chtyp == DelRec) {
        records.removeMember(aID);
        if (useCntr)
            counters.removeMember(counter);
    } else {
        records.setMember(aID, aRecord);
        if (useCntr)
            counters.setMember(counter, JsonValue::makeInt(NextRecordCounter(cntr)));
    }

    // Read-only: the change lives in memory only, as the store has always kept it.
    const TRecordResult result =
        FDbFile->ReadOnly() ? TRecordResult::Ok() : WriteDocument(FDbFile->FileName(), &key);
    if (result.IsOk())
        return result;
    if (result.IsRefused()) {
        // The merge left the file's value in place; whoever holds the counter read another value.
        restoreMember(counters, counter,
                      counterBefore.isNone()
                          ? JsonValue()
                          : JsonValue::makeInt(NextRecordCounter(static_cast<int>(counterBefore.asInt()))));
        return result;
    }
    // A merge may have replaced or removed the collection's member: take it anew.
    JsonValue now = document.member(collection);
    if (!before.isNone() && !now.isObject()) {
        now = JsonValue::makeObject();
        document.setMember(collection, now);
    }
    if (now.isObject()) {
        restoreMember(now, aID, before);
        if (newCollection && now.members().empty())
            document.removeMember(collection);
    }
    restoreMember(counters, counter, counterBefore);
    if (noted)
        FChanged.Forget(key);
    return result;
}

TRecordResult TFileRecordBackEnd::ChangeRecord(const QString&, const JsonValue&, const JsonValue&,
                                               TChangeRecordTtp, bool, int)
{
    return TRecordResult::NotFound();
}

void TFileRecordBackEnd::Query(const QString&, const JsonValue&, const JsonValue&) {}

bool TFileRecordBackEnd::Next(JsonValue&)
{
    return false;
}

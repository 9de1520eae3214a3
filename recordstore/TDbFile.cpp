#include "recordstore/TDbFile.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TFileRecordBackEnd.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace {

const QString versionMember = QStringLiteral("DBVersion");
const QString noVersion = QStringLiteral("0.0.0.0");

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

// One part of a version: the text before the first "." of `rest` (all of it when there is none),
// which is removed from `rest` together with that ".".
int takeVersionPart(QStringView& rest)
{
    const qsizetype dot = rest.indexOf(u'.');
    const QStringView part = dot < 0 ? rest : rest.left(dot);
    rest = dot < 0 ? QStringView() : rest.mid(dot + 1);
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(part).toStdString());
    return value;
}

} // namespace

TDbFile::TDbFile(QObject* owner)
    : QObject(owner), FJSON(JsonValue::makeObject()), FCNTR(JsonValue::makeObject()),
      FDbCollections(std::make_unique<TDbCollections>(this)),
      FFileBackEnd(std::make_unique<TFileRecordBackEnd>(this))
{
}

TDbFile::~TDbFile() = default;

void TDbFile::SetFileName(const QString& value)
{
    FFileName = value;
    FDisableSaveDB = false;
}

QString TDbFile::DBVersion() const
{
    return FDBVersion.isEmpty() ? noVersion : FDBVersion;
}

QString TDbFile::LoadedDBVersion() const
{
    const JsonValue version = FJSON.member(versionMember);
    if (version.isNone() || version.isNull())
        return noVersion;
    const QString text = version.asString();
    return text.isEmpty() ? noVersion : text;
}

void TDbFile::SetLoadedDBVersion(const QString& value)
{
    FJSON.setMember(versionMember, JsonValue::makeString(value));
}

void TDbFile::SetCollections(const TDbCollections& value)
{
    FDbCollections->Assign(value);
}

IRecordBackEnd* TDbFile::RecordBackEnd() const
{
    return FUseMongoDb ? FMongoBackEnd.get() : FFileBackEnd.get();
}

void TDbFile::Loaded()
{
    if (FAutoLoad)
        Load();
}

void TDbFile::Load()
{
    bool opened = false;
    try {
        if (FUseMongoDb) {
            // The MongoDB back end is not part of this build: the store stays unconnected.
            FMongoConnected = false;
        } else {
            opened = LoadFile();
        }
    } catch (const std::exception& ex) {
        opened = false;
        FDisableSaveDB = true;
        ShowError(FormatText(LoadResString(rsDbDamaged), {FFileName, QString::fromStdString(ex.what())}));
    }
    if (!opened)
        New();
    FOpened = opened;
}

// The file branch of Load: true when the database is open; false without a message when there is
// no file. A file that cannot be taken as a database is kept as it is: the store starts empty and
// refuses to save over it.
bool TDbFile::LoadFile()
{
    // The file is not locked while it is read: writers replace it by renaming a finished copy into
    // place, so a reader sees either the old file or the new one, whole.
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly) && !QFileInfo(FFileName).isFile())
        return false;
    QString reason;
    if (!ReadDocument(file, &reason)) {
        FDisableSaveDB = true;
        ShowError(FormatText(LoadResString(rsDbDamaged), {FFileName, reason}));
        return false;
    }
    return CheckVersion();
}

bool TDbFile::ReadDocument(QFile& file, QString* reason)
{
    const QByteArray bytes = file.isOpen() ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    JsonValue document = JsonValue::parse(decodeDbText(bytes), reason);
    if (document.isNone())
        return false;
    if (!document.isObject()) {
        *reason = QStringLiteral("the file holds no JSON object");
        return false;
    }
    FJSON = document;
    FCNTR = JsonValue::makeObject();
    return true;
}

// Compares the loaded document's version with the supported one; refuses a newer database and
// converts an older one, keeping the document as read in a backup file first.
bool TDbFile::CheckVersion()
{
    const QString loaded = LoadedDBVersion();
    const QString mine = DBVersion();
    const int order = CompareVersions(mine, loaded);
    if (order == 0)
        return true;
    if (order < 0) {
        ShowError(FormatText(LoadResString(rsDbNewer), {FFileName, loaded, FDBVersion}));
        FDisableSaveDB = true;
        return false;
    }

    bool success = false;
    if (onDataBaseUpdate) {
        // The version text comes from the file; it must not lead the backup out of the database's folder.
        if (loaded.contains(u'/') || loaded.contains(u'\\'))
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid version").arg(loaded).toStdString());
        const QString old = FFileName;
        const QString backup = old + QStringLiteral(".v") + loaded + QStringLiteral(".bak");
        // Until the handler has returned, saves go to the backup file; the name is restored however
        // this ends.
        struct RestoreFileName
        {
            QString& field;
            QString value;
            ~RestoreFileName() { field = value; }
        } restore{FFileName, old};
        FFileName = backup;
        Save();
        ShowError(FormatText(LoadResString(rsWillUpdateDb), {old, backup}));
        try {
            onDataBaseUpdate(this, success);
        } catch (...) {
            success = false;
        }
    }
    if (success) {
        Save();
        return true;
    }
    ShowError(FormatText(LoadResString(rsUnableToConvertDb), {FFileName, loaded, DBVersion()}));
    FDisableSaveDB = true;
    return false;
}

void TDbFile::Save()
{
    if (FReadOnly || FUseMongoDb)
        return;
    if (FDisableSaveDB) {
        ShowError(FormatText(LoadResString(rsCantSaveDb), {FFileName}));
        return;
    }
    const QByteArray text = FJSON.toDbText();
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(FFileName, file.errorString()).toStdString());
}

void TDbFile::New()
{
    if (FUseMongoDb)
        return;
    FJSON = JsonValue::makeObject();
    FJSON.setMember(versionMember, JsonValue::makeString(FDBVersion));
    FCNTR = JsonValue::makeObject();
    FOpened = true;
}

TDbCollectionItem* TDbFile::CollectionByName(const QString& name) const
{
    for (int i = 0; i < FDbCollections->Count(); ++i) {
        TDbCollectionItem* item = FDbCollections->Item(i);
        if (item->Name() == name)
            return item;
    }
    throw std::runtime_error(
        FormatText(QStringLiteral("Not found collection by name: %s"), {name}).toStdString());
}

JsonValue TDbFile::get(const TrefID& ref) const
{
    return CollectionByName(ref.Collection)->GetRecord(ref._ID);
}

TCollectionData TDbFile::SC(const QString& recordsName, const QString& treeName, const QString& treeId) const
{
    TCollectionData data;
    data.Records = CollectionByName(recordsName);
    data.Tree = treeName.isEmpty() ? nullptr : CollectionByName(treeName);
    data.TreeID = treeId.isEmpty() ? recordsName : treeId;
    return data;
}

void TDbFile::ShowDirectory(QObject* sender)
{
    if (!sender)
        return; // collections without a menu item are not meant
    for (int i = 0; i < FDbCollections->Count(); ++i) {
        TDbCollectionItem* item = FDbCollections->Item(i);
        if (item->MenuItem() == sender) {
            item->FormShow(QString());
            return;
        }
    }
}

int TDbFile::CompareVersions(const QString& a, const QString& b)
{
    QStringView restA = a;
    QStringView restB = b;
    for (int i = 0; i < 4; ++i) {
        const int partA = takeVersionPart(restA);
        const int partB = takeVersionPart(restB);
        if (partA < partB)
            return -1;
        if (partA > partB)
            return 1;
    }
    return 0;
}

void TDbFile::ShowError(const QString& text) const
{
    if (FNotifier)
        FNotifier->ShowError(LoadResString(rsError), text);
}

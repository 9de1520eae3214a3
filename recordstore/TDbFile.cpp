/*
 * Keeps a store's JSON document, its record counters and its collection definitions in memory, and
 * hands loading, saving and starting anew to a back end. RecordBackEnd picks that back end, and
 * Load, Save, SaveTo and New all go through it. The file back end puts what it read into the store
 * with SetDocument, and Load falls back to New when nothing could be opened. Lookups by name go
 * through CollectionByName, which raises for an unknown name.
 */
#include "recordstore/TDbFile.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/IRecordBackEnd.h"
#include "recordstore/RecordBackEndFactory.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"

#include <stdexcept>

namespace {

const QString versionMember = QStringLiteral("DBVersion");
const QString noVersion = QStringLiteral("0.0.0.0");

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
      FDbCollections(std::make_unique<TDbCollections>(this))
{
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TDbFile::~TDbFile() = default;

void TDbFile::SetFileName(const QString& value)
{
    FFileName = value;
    // Assigning the same name clears it too, so a refusal that must last has to come after the
    // last assignment.
    FDisableSaveDB = false;
}

QString TDbFile::DBVersion() const
{
    return FDBVersion.isEmpty() ? noVersion : FDBVersion;
}

QString TDbFile::LoadedDBVersion() const
{
    return DocumentVersion(FJSON);
}

QString TDbFile::DocumentVersion(const JsonValue& document)
{
    const JsonValue version = document.member(versionMember);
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

IRecordBackEnd* TDbFile::RecordBackEnd()
{
    // The one place that looks at UseMongoDb: every branch of the store follows from this choice.
    std::unique_ptr<IRecordBackEnd>& backEnd = FUseMongoDb ? FMongoBackEnd : FFileBackEnd;
    // Each back end is made on first use and then kept, so switching UseMongoDb back returns the
    // earlier one with its state.
    if (!backEnd)
        backEnd =
            CreateRecordBackEnd(*this, FUseMongoDb ? TRecordBackEndKind::MongoDb : TRecordBackEndKind::File);
    return backEnd.get();
}

void TDbFile::SetDocument(const JsonValue& document)
{
    FJSON = document;
    // Counters are keyed by collection and record id; old ones would be taken for those of equally
    // named records in the new document.
    FCNTR = JsonValue::makeObject();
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
        IRecordBackEnd* backEnd = RecordBackEnd();
        opened = backEnd && backEnd->Load();
    } catch (...) {
        opened = false;
    }
    // New leaves FDisableSaveDB alone, so a refusal made while loading still protects the file
    // from the empty document.
    if (!opened)
        New();
    // Set after New, which may have set FOpened to true: a missing file leaves a usable empty
    // store, yet DbIsOpen() is false.
    FOpened = opened;
}

void TDbFile::Save()
{
    if (FReadOnly)
        return;
    if (IRecordBackEnd* backEnd = RecordBackEnd())
        backEnd->Save();
}

void TDbFile::SaveTo(const QString& path)
{
    if (FReadOnly)
        return;
    if (IRecordBackEnd* backEnd = RecordBackEnd())
        backEnd->SaveTo(path);
}

void TDbFile::New()
{
    IRecordBackEnd* backEnd = RecordBackEnd();
    if (backEnd && backEnd->New())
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

#include "engine/settings/SettingsReaders.h"

#include "engine/settings/OptionDefaults.h"
#include "engine/settings/SettingsStore.h"
#include "engine/text/PathText.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"

#include <exception>

namespace {

using SettingsNames::OptionsCollection;
using SettingsNames::OptionsRecord;

// The collection named `name`, or null: the store raises for a name it does not define.
TDbCollectionItem* findCollection(const TDbFile& store, const QString& name)
{
    try {
        return store.CollectionByName(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Record `id` of collection `name` into `record`; NotFound also when there is no such collection.
TRecordResult readRecord(const TDbFile& store, const QString& name, const QString& id, JsonValue& record)
{
    const TDbCollectionItem* collection = findCollection(store, name);
    if (!collection)
        return TRecordResult::NotFound();
    return collection->Read(id, record);
}

} // namespace

TRecordResult ReadSettingsRecord(const TDbFile& store, JsonValue* record)
{
    JsonValue read;
    const TRecordResult result = readRecord(store, OptionsCollection, OptionsRecord, read);
    if (record)
        *record = read;
    return result;
}

JsonValue ReadOptions(const TDbFile& store)
{
    JsonValue settings;
    readRecord(store, OptionsCollection, OptionsRecord, settings);
    // The store hands out copies, so the defaults filled in below never reach it.
    if (!settings.isObject())
        settings = JsonValue::makeObject();
    FillOptionDefaults(settings);
    return settings;
}

namespace {

QString folderKey(int kind)
{
    return kind == 0 ? QStringLiteral("WinVideoDir") : QStringLiteral("OutputDir");
}

QString defaultFolder(int kind, const PlatformValues& platform)
{
    return kind == 0 ? platform.defaultSourceDir : platform.defaultOutputDir;
}

} // namespace

QString GetOptionDir(const TDbFile& store, int kind, const PlatformValues& platform)
{
    const QString folder = ReadOptionText(store, defaultFolder(kind, platform), OptionsCollection,
                                          folderKey(kind), OptionsRecord);
    return ExpandSettingsPath(store, folder, platform);
}

void StoreDefaultOptionDir(TDbFile& store, int kind, const PlatformValues& platform)
{
    JsonValue record;
    const TRecordResult read = readRecord(store, OptionsCollection, OptionsRecord, record);
    // A record written by the other folder's default lacks this member: it gets the default too,
    // not an empty folder. A record that could not be read may well hold it: nothing is written
    // over it.
    if (!record.hasMember(folderKey(kind)) && !read.IsFailed())
        WriteOptionText(store, defaultFolder(kind, platform), OptionsCollection, folderKey(kind),
                        OptionsRecord);
}

QString ReadOptionText(const TDbFile& store, const QString& defaultValue, const QString& collection,
                       const QString& key, const QString& id)
{
    JsonValue record;
    readRecord(store, collection, id, record);
    return record.hasMember(key) ? record.member(key).asString() : defaultValue;
}

void WriteOptionText(TDbFile& store, const QString& value, const QString& collection, const QString& key,
                     const QString& id)
{
    TDbCollectionItem* item = findCollection(store, collection);
    if (!item)
        return;
    try {
        JsonValue record;
        if (item->Read(id, record).IsFailed())
            return; // whatever is stored stays; a new record would stand beside it
        if (record.isObject()) {
            record.setMember(key, JsonValue::makeString(value));
            item->UpdateRecord(id, record);
        } else if (record.isNone()) {
            record = JsonValue::makeObject();
            record.setMember(key, JsonValue::makeString(value));
            item->NewRecord(id, record);
        }
    } catch (const std::exception&) {
        // Not stored; the caller goes on with the value it has.
    }
}

QString ExpandSettingsPath(const QString& settingsFileName, const QString& path,
                           const PlatformValues& platform)
{
    if (!path.startsWith(platform.settingsPrefix))
        return path;
    const QString folder = IncludeTrailingSeparator(ExtractFilePath(settingsFileName, platform), platform);
    return folder + path.mid(platform.settingsPrefix.size());
}

QString ExpandSettingsPath(const TDbFile& store, const QString& path, const PlatformValues& platform)
{
    return ExpandSettingsPath(store.FileName(), path, platform);
}

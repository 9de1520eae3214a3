#include "engine/SettingsReaders.h"

#include "engine/OptionDefaults.h"
#include "engine/PathText.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"

#include <exception>

namespace {

const QString OptionsCollection = QStringLiteral("Options");
const QString OptionsRecord = QStringLiteral("Options");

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

QString GetOptionDir(TDbFile& store, int kind, const PlatformValues& platform)
{
    const bool source = kind == 0;
    const QString folder = ReadOptionText(
        store, source ? platform.defaultSourceDir : platform.defaultOutputDir, OptionsCollection,
        source ? QStringLiteral("WinVideoDir") : QStringLiteral("OutputDir"), OptionsRecord);
    return ExpandSettingsPath(store, folder, platform);
}

QString ReadOptionText(TDbFile& store, const QString& defaultValue, const QString& collection,
                       const QString& key, const QString& id)
{
    JsonValue record;
    const TRecordResult read = readRecord(store, collection, id, record);
    // A record written by the other folder reader lacks this member: it gets the default too, not
    // an empty folder.
    if (record.hasMember(key))
        return record.member(key).asString();
    // A record that could not be read may well hold the member: nothing is written over it.
    if (!read.IsFailed())
        WriteOptionText(store, defaultValue, collection, key, id);
    return defaultValue;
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

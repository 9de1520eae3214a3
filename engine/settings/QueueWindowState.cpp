/*
 * Keeps a window's file count and column widths as members of one record in the options
 * collection. Kept reads that record and Keep changes a single member of it, so saving one value
 * leaves the other as stored. Reading falls back to 1 or an empty list when nothing usable is
 * there, and a save that cannot be made is dropped without a message.
 */
#include "engine/settings/QueueWindowState.h"

#include "engine/settings/SettingsStore.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <algorithm>

namespace {

const QString RecordId = QStringLiteral("EncoderWindow");
const QString FilesAtOnceKey = QStringLiteral("FilesAtOnce");
const QString ColumnWidthsKey = QStringLiteral("ColumnWidths");
constexpr qint64 MaxColumnWidth = 10000;

JsonValue Kept(TDbFile* store)
{
    if (!store)
        return {};
    try {
        TDbCollectionItem* options = store->CollectionByName(SettingsNames::OptionsCollection);
        const JsonValue record = options ? options->GetRecord(RecordId) : JsonValue();
        return record.isObject() ? record : JsonValue();
    } catch (const std::exception&) {
        return {};
    }
}

void Keep(TDbFile* store, const QString& key, const JsonValue& value)
{
    TDbCollectionItem* options = WritableCollection(store, SettingsNames::OptionsCollection);
    if (!options)
        return; // not kept: the window goes on with it for this session
    JsonValue record;
    // A record that could not be read is not written over: its other members would be lost.
    if (options->Read(RecordId, record).IsFailed())
        return;
    // With no record stored yet, the first save starts one.
    if (!record.isObject())
        record = JsonValue::makeObject();
    record.setMember(key, value);
    options->NewOrUpdateRecord(RecordId, record);
}

} // namespace

namespace QueueWindowState {

int FilesAtOnce(TDbFile* store)
{
    const JsonValue record = Kept(store);
    const qint64 count = record.isObject() ? record.member(FilesAtOnceKey).asInt() : 0;
    // A missing count reads as 0 and becomes 1. Clamping happens in 64 bits, before the narrowing,
    // so a huge stored number ends at MaxFilesAtOnce instead of wrapping.
    return int(std::clamp<qint64>(count, 1, MaxFilesAtOnce));
}

void SetFilesAtOnce(TDbFile* store, int count)
{
    // Stored as given; the limits are applied when FilesAtOnce reads it.
    Keep(store, FilesAtOnceKey, JsonValue::makeInt(count));
}

QList<int> ColumnWidths(TDbFile* store, int columns)
{
    const JsonValue record = Kept(store);
    const JsonValue list = record.isObject() ? record.member(ColumnWidthsKey) : JsonValue();
    // Widths are taken all together or not at all: five stored widths for six columns give an
    // empty list, as does a single width outside 1 to MaxColumnWidth.
    if (!list.isArray() || int(list.items().size()) != columns)
        return {};
    QList<int> widths;
    for (const JsonValue& item : list.items()) {
        if (!item.isInt() || item.asInt() < 1 || item.asInt() > MaxColumnWidth)
            return {};
        widths << int(item.asInt());
    }
    return widths;
}

void SetColumnWidths(TDbFile* store, const QList<int>& widths)
{
    JsonValue list = JsonValue::makeArray();
    for (const int width : widths)
        list.append(JsonValue::makeInt(width));
    Keep(store, ColumnWidthsKey, list);
}

} // namespace QueueWindowState

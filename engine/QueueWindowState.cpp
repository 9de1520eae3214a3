/*
 * Reads and writes the number of files converted at once, in a record of its own within the
 * options collection. The range is enforced on reading, so a caller gets a usable count whatever
 * was stored, and 1 when there is no store or the read raises.
 */
#include "engine/QueueWindowState.h"

#include "engine/SettingsStore.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <algorithm>

namespace {

const QString RecordId = QStringLiteral("EncoderWindow");
const QString FilesAtOnceKey = QStringLiteral("FilesAtOnce");

} // namespace

namespace QueueWindowState {

int FilesAtOnce(TDbFile* store)
{
    if (!store)
        return 1;
    try {
        const JsonValue record =
            store->CollectionByName(SettingsNames::OptionsCollection)->GetRecord(RecordId);
        const qint64 count = record.isObject() ? record.member(FilesAtOnceKey).asInt() : 0;
        // Clamped in 64 bits before narrowing: 0 gives 1, 40 gives 16, and a huge number cannot
        // wrap.
        return int(std::clamp<qint64>(count, 1, MaxFilesAtOnce));
    } catch (const std::exception&) {
        return 1;
    }
}

void SetFilesAtOnce(TDbFile* store, int count)
{
    TDbCollectionItem* options = WritableCollection(store, SettingsNames::OptionsCollection);
    if (!options)
        return; // not kept: the window goes on with the count for this session
    JsonValue record = JsonValue::makeObject();
    record.setMember(FilesAtOnceKey, JsonValue::makeInt(count));
    options->NewOrUpdateRecord(RecordId, record);
}

} // namespace QueueWindowState

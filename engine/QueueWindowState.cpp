#include "engine/QueueWindowState.h"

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
        const JsonValue record = store->CollectionByName(QStringLiteral("Options"))->GetRecord(RecordId);
        const qint64 count = record.isObject() ? record.member(FilesAtOnceKey).asInt() : 0;
        return int(std::clamp<qint64>(count, 1, MaxFilesAtOnce));
    } catch (const std::exception&) {
        return 1;
    }
}

void SetFilesAtOnce(TDbFile* store, int count)
{
    if (!store || store->ReadOnly() || store->SaveDisabled())
        return;
    try {
        JsonValue record = JsonValue::makeObject();
        record.setMember(FilesAtOnceKey, JsonValue::makeInt(count));
        store->CollectionByName(QStringLiteral("Options"))->NewOrUpdateRecord(RecordId, record);
    } catch (const std::exception&) {
        // Not kept: the window goes on with the count for this session.
    }
}

} // namespace QueueWindowState

#include "engine/TKeptQueue.h"

#include "engine/SettingsStore.h"
#include "engine/TEncodeQueue.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace {

const QString CollectionName = QStringLiteral("Queue");
const QString RecordId = QStringLiteral("EncoderWindow");
const QString FilesKey = QStringLiteral("Files");

TDbCollectionItem* keptCollection(TDbFile* store)
{
    return WritableCollection(store, CollectionName);
}

} // namespace

TKeptQueue::TKeptQueue(TDbFile* store, TEncodeQueue* queue, QObject* parent)
    : QObject(parent), FStore(store), FQueue(queue), FWritten(Files(store))
{
    FPending.setSingleShot(true);
    FPending.setInterval(0);
    connect(&FPending, &QTimer::timeout, this, [this] { Write(true); });
    connect(queue, &QAbstractItemModel::rowsInserted, this, &TKeptQueue::Changed);
    connect(queue, &QAbstractItemModel::rowsRemoved, this, &TKeptQueue::Changed);
    connect(queue, &QAbstractItemModel::rowsMoved, this, &TKeptQueue::Changed);
    connect(queue, &QAbstractItemModel::dataChanged, this, &TKeptQueue::Changed);
    connect(queue, &QAbstractItemModel::layoutChanged, this, &TKeptQueue::Changed);
    connect(queue, &QAbstractItemModel::modelReset, this, &TKeptQueue::Changed);
}

TKeptQueue::~TKeptQueue()
{
    // Nothing can be shown while the window goes.
    if (FPending.isActive())
        Write(false);
}

void TKeptQueue::Changed()
{
    if (!FPending.isActive())
        FPending.start();
}

void TKeptQueue::Flush()
{
    Write(true);
}

void TKeptQueue::Write(bool report)
{
    FPending.stop();
    if (!FQueue || !FStore)
        return;
    const QStringList files = NotDone(*FQueue);
    if (files == FWritten)
        return;
    // Taken as written even when it failed: a failing store is tried again at the next change of
    // the files, not at every progress text.
    FWritten = files;
    QString reason;
    if (Keep(FStore, files, &reason)) {
        FFailing = false;
    } else if (!std::exchange(FFailing, true) && report) {
        FStore->ShowError(FormatText(LoadResString(rsQueueNotKept), {reason}));
    }
}

QStringList TKeptQueue::NotDone(const TEncodeQueue& queue)
{
    QStringList files;
    QSet<QString> seen;
    for (int row = 0; row < queue.rowCount(); ++row) {
        const QString source = queue.Source(row);
        if (source.isEmpty() || queue.State(row) == TEncodeQueue::qsDone || queue.NameLost(row) ||
            queue.Cancelled(row))
            continue;
        // Kept twice, the file would be converted twice at the next start.
        const QFileInfo file(source);
        const QString canonical = file.canonicalFilePath();
        const QString key = canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        files << source;
    }
    return files;
}

QStringList TKeptQueue::Files(TDbFile* store)
{
    QStringList files;
    TDbCollectionItem* collection = keptCollection(store);
    if (!collection)
        return files;
    const JsonValue record = collection->GetRecord(RecordId);
    const JsonValue list = record.isObject() ? record.member(FilesKey) : JsonValue();
    if (!list.isArray())
        return files;
    for (const JsonValue& item : list.items()) {
        if (item.isString() && !item.asString().isEmpty())
            files << item.asString();
    }
    return files;
}

bool TKeptQueue::Keep(TDbFile* store, const QStringList& files, QString* reason)
{
    TDbCollectionItem* collection = keptCollection(store);
    if (!collection)
        return true;
    bool written = false;
    if (files.isEmpty()) {
        written = collection->GetRecord(RecordId).isNone() || collection->DelRecord(RecordId);
    } else {
        JsonValue list = JsonValue::makeArray();
        for (const QString& file : files)
            list.append(JsonValue::makeString(file));
        JsonValue record = JsonValue::makeObject();
        record.setMember(FilesKey, list);
        written = collection->NewOrUpdateRecord(RecordId, record);
    }
    // Not written and no failure: refused, because another program of ours changed the list since
    // this store read it.
    if (!written && reason)
        *reason = collection->LastChangeFailed()
                      ? collection->LastChangeError()
                      : FormatText(LoadResString(rsRecordChangedByOther), {RecordId});
    return written;
}

/*
 * Keeps the source names of a session's unfinished jobs in one record of the settings store, from
 * which Files() reads them back. The session's signals lead to Changed(), which arms a single-shot
 * timer; when it fires, Write() gathers the names with NotDone() and passes them to Keep() if they
 * differ from the list last handed over. Flush() writes at once, and the destructor does so only
 * while a write is pending.
 */
#include "engine/TKeptQueue.h"

#include "engine/SettingsStore.h"
#include "engine/TEncodeSession.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <utility>

namespace {

const QString RecordId = QStringLiteral("EncoderWindow");
const QString FilesKey = QStringLiteral("Files");

TDbCollectionItem* keptCollection(TDbFile* store)
{
    return WritableCollection(store, SettingsNames::QueueCollection);
}

} // namespace

// FWritten starts as the list already in the store, so a session that holds just those files again
// causes no write.
TKeptQueue::TKeptQueue(TDbFile* store, TEncodeSession* session, QObject* parent)
    : QObject(parent), FStore(store), FSession(session), FWritten(Files(store))
{
    FPending.setSingleShot(true);
    // Zero lets the timer fire once control returns to the event loop, so many signals raised in
    // one go end in a single write.
    FPending.setInterval(0);
    connect(&FPending, &QTimer::timeout, this, [this] { Write(true); });
    connect(session, &TEncodeSession::JobsAdded, this, &TKeptQueue::Changed);
    connect(session, &TEncodeSession::JobsRemoved, this, &TKeptQueue::Changed);
    connect(session, &TEncodeSession::JobMoved, this, &TKeptQueue::Changed);
    connect(session, &TEncodeSession::JobFinished, this, &TKeptQueue::Changed);
    connect(session, &TEncodeSession::JobStateChanged, this, [this](TJobId, TJobState state) {
        if (state == TJobState::waiting) // a retried job
            Changed();
    });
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
    if (!FSession || !FStore)
        return;
    const QStringList files = NotDone(*FSession);
    if (files == FWritten)
        return;
    // Taken as written even when it failed: a failing store is tried again at the next change of
    // the files, not at every progress text.
    FWritten = files;
    QString reason;
    if (Keep(FStore, files, &reason)) {
        FFailing = false;
    } else if (!std::exchange(FFailing, true) && report) {
        // Only the first failure of a series is shown: after fail, fail, success, fail, the user
        // sees the first and the last.
        FStore->ShowError(FormatText(LoadResString(rsQueueNotKept), {reason}));
    }
}

// Order follows the session. Any state but done counts as unfinished, so a job still running is
// kept too. A name marked NameLost is left out because its text no longer identifies the file.
QStringList TKeptQueue::NotDone(const TEncodeSession& session)
{
    QStringList files;
    for (int index = 0; index < session.Count(); ++index) {
        const TEncodeJob& job = session.JobAt(index);
        if (!job.Source.isEmpty() && job.State != TJobState::done && !job.NameLost)
            files << job.Source;
    }
    return files;
}

// A missing record or one of another shape gives an empty list, and unusable entries are skipped
// singly.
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
    // Having no collection counts as success, so Write() reports nothing.
    if (!collection)
        return true;
    bool written = false;
    if (files.isEmpty()) {
        // An empty list is kept as no record at all; if there is none already, nothing needs
        // deleting.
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
        *reason = collection->LastChange().IsFailed()
                      ? collection->LastChange().Reason()
                      : FormatText(LoadResString(rsRecordChangedByOther), {RecordId});
    return written;
}

#include "engine/session/TKeptQueue.h"

#include "engine/session/TEncodeSession.h"
#include "engine/settings/SettingsStore.h"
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

const QString RecordId = QStringLiteral("EncoderWindow");
const QString FilesKey = QStringLiteral("Files");
const QString PresetsKey = QStringLiteral("Presets");

TDbCollectionItem* keptCollection(TDbFile* store)
{
    return WritableCollection(store, SettingsNames::QueueCollection);
}

// The path by which one file is kept once, whatever name it was queued under; asked of the disk.
QString KeyOf(const QString& source)
{
    const QFileInfo file(source);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

// The same, the key of its folder remembered in `known` under the folder's name (ending in a
// separator, which no source does): a long queue's files share a few folders, and a file that is no
// link costs one look at itself instead of one at every folder of its path.
QString KeyOf(const QString& source, QHash<QString, QString>& known)
{
    auto it = known.find(source);
    if (it != known.end())
        return *it;
    const QFileInfo file(source);
    const QString name = file.fileName();
    QString key;
    if (name.isEmpty() || name == u'.' || name == QStringLiteral("..") || file.isSymLink()) {
        key = KeyOf(source);
    } else {
        const QString folder = file.absolutePath() + u'/';
        auto place = known.find(folder);
        if (place == known.end()) {
            QString folderKey = KeyOf(file.absolutePath());
            if (!folderKey.endsWith(u'/'))
                folderKey += u'/';
            place = known.insert(folder, folderKey);
        }
        key = *place + name;
    }
    return *known.insert(source, key);
}

} // namespace

TKeptQueue::TKeptQueue(TDbFile* store, TEncodeSession* session, QObject* parent)
    : QObject(parent), FStore(store), FSession(session), FWritten(Files(store))
{
    FPending.setSingleShot(true);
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
    const TKeptFiles files = NotDone(*FSession, &FCanonical);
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

TKeptFiles TKeptQueue::NotDone(const TEncodeSession& session, QHash<QString, QString>* canonical)
{
    TKeptFiles files;
    QSet<QString> seen;
    for (int index = 0; index < session.Count(); ++index) {
        const TEncodeJob& job = session.JobAt(index);
        // A job the user cancelled is the user's decision; one whose name is lost could only fail.
        if (job.Source.isEmpty() || job.State == TJobState::done || job.State == TJobState::cancelled ||
            job.NameLost)
            continue;
        // Kept twice, the file would be converted twice at the next start.
        const QString key = canonical ? KeyOf(job.Source, *canonical) : KeyOf(job.Source);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        files << TKeptFile(job.Source, job.Preset);
    }
    return files;
}

TKeptFiles TKeptQueue::Files(TDbFile* store)
{
    TKeptFiles files;
    TDbCollectionItem* collection = keptCollection(store);
    if (!collection)
        return files;
    const JsonValue record = collection->GetRecord(RecordId);
    const JsonValue list = record.isObject() ? record.member(FilesKey) : JsonValue();
    if (!list.isArray())
        return files;
    const JsonValue presets = record.member(PresetsKey);
    const JsonValue::Items noPresets;
    const JsonValue::Items& presetItems = presets.isArray() ? presets.items() : noPresets;
    const JsonValue::Items& items = list.items();
    for (size_t index = 0; index < items.size(); ++index) {
        const JsonValue& item = items[index];
        if (!item.isString() || item.asString().isEmpty())
            continue;
        // Paired by place, before anything is skipped.
        const bool hasPreset = index < presetItems.size() && presetItems[index].isString();
        files << TKeptFile(item.asString(), hasPreset ? presetItems[index].asString() : QString());
    }
    return files;
}

bool TKeptQueue::Keep(TDbFile* store, const TKeptFiles& files, QString* reason)
{
    TDbCollectionItem* collection = keptCollection(store);
    if (!collection)
        return true;
    bool written = false;
    if (files.isEmpty()) {
        written = collection->GetRecord(RecordId).isNone() || collection->DelRecord(RecordId);
    } else {
        JsonValue list = JsonValue::makeArray();
        JsonValue presets = JsonValue::makeArray();
        bool anyPreset = false;
        for (const TKeptFile& file : files) {
            list.append(JsonValue::makeString(file.Source));
            presets.append(JsonValue::makeString(file.Preset));
            anyPreset = anyPreset || !file.Preset.isEmpty();
        }
        JsonValue record = JsonValue::makeObject();
        record.setMember(FilesKey, list);
        if (anyPreset)
            record.setMember(PresetsKey, presets);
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

#include "engine/TSetAsideJournal.h"

#include "engine/SettingsStore.h"

#include "platform/FileMoves.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <exception>

namespace {

const QString RecordId = QStringLiteral("SetAside");
const QString ItemsKey = QStringLiteral("Items");
const QString OutputKey = QStringLiteral("Output");
const QString AsideKey = QStringLiteral("Aside");
const QString PidKey = QStringLiteral("Pid");
const QString BootKey = QStringLiteral("Boot");
const QString MachineKey = QStringLiteral("Machine");

// The store may be shared by several machines (MongoDB): an entry is settled only where it was made.
QString machineId()
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

TDbCollectionItem* journalCollection(TDbFile* store)
{
    return WritableCollection(store, QStringLiteral("Options"));
}

QList<JsonValue> readItems(TDbCollectionItem& collection)
{
    QList<JsonValue> items;
    try {
        const JsonValue record = collection.GetRecord(RecordId);
        const JsonValue list = record.isObject() ? record.member(ItemsKey) : JsonValue();
        if (list.isArray()) {
            for (const JsonValue& item : list.items()) {
                if (item.isObject())
                    items.append(item);
            }
        }
    } catch (const std::exception&) {
    }
    return items;
}

bool writeItems(TDbCollectionItem& collection, const QList<JsonValue>& items)
{
    JsonValue list = JsonValue::makeArray();
    for (const JsonValue& item : items)
        list.append(item);
    JsonValue record = JsonValue::makeObject();
    record.setMember(ItemsKey, list);
    return collection.NewOrUpdateRecord(RecordId, record);
}

// Writes the items back when `edit` changed them (it says so). Both programs keep entries here: a
// write refused because the other one wrote the journal since this store read it is made once more
// on the journal as it is now. A failure to write is swallowed: the pass goes on guarded in this
// process only.
template <typename Edit> void updateItems(TDbCollectionItem& collection, Edit edit)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QList<JsonValue> items = readItems(collection);
        if (!edit(items) || writeItems(collection, items) || collection.LastChange().IsFailed())
            return;
    }
}

} // namespace

void TSetAsideJournal::Record(const QString& output, const QString& aside)
{
    TDbCollectionItem* collection = journalCollection(FStore);
    if (!collection)
        return;
    JsonValue item = JsonValue::makeObject();
    item.setMember(OutputKey, JsonValue::makeString(output));
    item.setMember(AsideKey, JsonValue::makeString(aside));
    item.setMember(PidKey, JsonValue::makeInt(CurrentProcessId()));
    item.setMember(BootKey, JsonValue::makeString(CurrentBootId()));
    item.setMember(MachineKey, JsonValue::makeString(machineId()));
    updateItems(*collection, [&](QList<JsonValue>& items) {
        items.append(item);
        return true;
    });
}

void TSetAsideJournal::Settled(const QString& output)
{
    TDbCollectionItem* collection = journalCollection(FStore);
    if (!collection)
        return;
    const qint64 pid = CurrentProcessId();
    updateItems(*collection, [&](QList<JsonValue>& items) {
        return items.removeIf([&](const JsonValue& item) {
            return item.member(OutputKey).asString() == output && item.member(PidKey).asInt() == pid &&
                   item.member(MachineKey).asString() == machineId();
        }) > 0;
    });
}

QStringList TSetAsideJournal::RestoreUnsettled(TDbFile& store)
{
    QStringList restored;
    TDbCollectionItem* collection = journalCollection(&store);
    if (!collection)
        return restored;
    updateItems(*collection, [&](QList<JsonValue>& items) {
        return items.removeIf([&](const JsonValue& item) {
            if (item.member(MachineKey).asString() != machineId() ||
                ProcessMayRun(item.member(PidKey).asInt(), item.member(BootKey).asString()))
                return false; // another machine's, or its pass may still be going on
            const QString output = item.member(OutputKey).asString();
            const QString aside = item.member(AsideKey).asString();
            if (output.isEmpty())
                return true;
            if (aside.isEmpty()) {
                QFile::remove(output); // written by the pass that never settled: not a whole file
            } else if (QFileInfo::exists(aside) && RenameReplacing(aside, output)) {
                restored.append(output); // over the partial file, in one step
            }
            // An aside that is gone was never moved or was settled already: the output stays.
            return true;
        }) > 0;
    });
    return restored;
}

void TSetAsideJournal::TellRestored(const QStringList& outputs, QObject* owner)
{
    if (outputs.isEmpty())
        return;
    IUserPrompts::Current().ShowMessage(
        owner, IUserPrompts::TKind::Information, LoadResString(rsWarning),
        FormatText(LoadResString(rsEarlierOutputsRestored), {outputs.join(u'\n')}));
}

/*
 * Puts back, at a program's start, earlier output files that ended passes left under another name,
 * and tells the user which. The entry point gathers what the process journals restore, then goes
 * through the shared record, and merges both lists without duplicates. For the shared record,
 * files are renamed while the entries are filtered, and the shortened list is written afterwards.
 * The merged list is what the message to the user takes; nothing is kept between the calls.
 */
#include "engine/output/TSetAsideJournal.h"

#include "engine/output/TOutputClaim.h"
#include "engine/output/TProcessJournal.h"
#include "engine/settings/SettingsStore.h"

#include "platform/FileMoves.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QFileInfo>

#include <exception>

namespace {

// These names are the stored format: with one changed, entries already in a store would no longer
// be found.
const QString RecordId = QStringLiteral("SetAside");
const QString ItemsKey = QStringLiteral("Items");
const QString OutputKey = QStringLiteral("Output");
const QString AsideKey = QStringLiteral("Aside");
const QString PidKey = QStringLiteral("Pid");
const QString BootKey = QStringLiteral("Boot");
const QString MachineKey = QStringLiteral("Machine");

// A record that is absent or of another shape gives an empty list, which the caller takes as
// nothing to strike out.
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

// Replaces the whole record, so the list must hold the entries to keep as well.
bool writeItems(TDbCollectionItem& collection, const QList<JsonValue>& items)
{
    JsonValue list = JsonValue::makeArray();
    for (const JsonValue& item : items)
        list.append(item);
    JsonValue record = JsonValue::makeObject();
    record.setMember(ItemsKey, list);
    return collection.NewOrUpdateRecord(RecordId, record);
}

// The shared journal of earlier versions: written back on the journal as it is now when another
// program wrote it since this store read it.
QStringList restoreShared(TDbFile& store)
{
    QStringList restored;
    TDbCollectionItem* collection = WritableCollection(&store, SettingsNames::OptionsCollection);
    if (!collection)
        return restored;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read afresh on each attempt. An entry whose file the first attempt renamed has no aside
        // file any more, so the second strikes it out without listing its output twice.
        QList<JsonValue> items = readItems(*collection);
        const qsizetype removed = items.removeIf([&](const JsonValue& item) {
            if (item.member(MachineKey).asString() != CurrentMachineId() ||
                ProcessMayRun(item.member(PidKey).asInt(), item.member(BootKey).asString()))
                return false; // another machine's, or its pass may still be going on
            const QString output = item.member(OutputKey).asString();
            const QString aside = item.member(AsideKey).asString();
            if (output.isEmpty() || aside.isEmpty() || !QFileInfo::exists(aside))
                return true;
            // Lives until this entry is decided, so the rename below happens under it.
            TOutputClaim claim;
            if (claim.Claim(output) != TOutputClaim::TResult::Claimed)
                return false;                    // a program works on it now: for a later start
            if (!RenameReplacing(aside, output)) // over the partial file, in one step
                return false;
            restored.append(output);
            return true;
        });
        // With nothing struck out there is nothing to write; a failed change is not tried again.
        if (removed == 0 || writeItems(*collection, items) || collection->LastChange().IsFailed())
            break;
    }
    return restored;
}

} // namespace

QStringList TSetAsideJournal::RestoreUnsettled(TDbFile& store)
{
    QStringList restored = TProcessJournal::RestoreEnded();
    // If the journals gave a.mkv and the shared record gives a.mkv and b.mkv, the user is told of
    // two files.
    for (const QString& output : restoreShared(store)) {
        if (!restored.contains(output))
            restored.append(output);
    }
    return restored;
}

void TSetAsideJournal::TellRestored(const QStringList& outputs, QObject* owner)
{
    if (outputs.isEmpty())
        return;
    IUserPrompts::Current().ShowMessage(
        owner, IUserPrompts::TKind::Information, LoadResString(rsInformation),
        FormatText(LoadResString(rsEarlierOutputsRestored), {outputs.join(u'\n')}));
}

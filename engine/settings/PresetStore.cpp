/*
 * Keeps presets in two places: a record with the name and encoding members, and an entry in one
 * shared tree record that gives it its folders. Listing walks the tree and reads the record behind
 * each entry, and finding searches that list. Saving stores the record first and then adds the
 * entry, with the tree's counter guarding against changes by other programs. Applying a preset
 * merges its members into the settings record under the same kind of counter. Failed reads are
 * kept apart from missing records, so that a save does not take an unreadable store for an empty
 * one.
 */
#include "engine/settings/PresetStore.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"

#include <QUuid>

#include <exception>
#include <functional>

namespace PresetStore {

namespace {

const QString IdKey = QStringLiteral("_ID");
const QString ChildKey = QStringLiteral("child");
const QString TextKey = QStringLiteral("text");
const QString NameKey = QStringLiteral("Name");
const QString OptionsName = QStringLiteral("Options");

// Tries again when another program stored the tree between this one's read and write.
constexpr int TreeWriteAttempts = 20;

// An exception becomes nullptr, which readRecord in turn counts as a failed read, so callers can
// pass the result on unchecked.
TDbCollectionItem* collection(const TDbFile& store, const QString& name)
{
    try {
        return store.CollectionByName(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// None when there is no such record and when the read failed; `failed` (when given) is set for the
// latter only.
JsonValue readRecord(const TDbCollectionItem* items, const QString& id, int* cntr = nullptr,
                     bool* failed = nullptr)
{
    JsonValue record;
    // `failed` is set but never cleared here, so one flag can be passed through many reads and
    // tells at the end whether any of them failed.
    bool readFailed = !items;
    if (items) {
        try {
            readFailed = items->Read(id, record, cntr).IsFailed();
        } catch (const std::exception&) {
            readFailed = true;
        }
    }
    if (readFailed) {
        record = JsonValue();
        if (failed)
            *failed = true;
    }
    return record;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The key alone makes an entry a folder, whatever it holds; walk passes over a folder whose value
// is no array, and SavePreset gives it a new one.
bool isFolder(const JsonValue& entry)
{
    return entry.hasMember(ChildKey);
}

// Calls `visit` for every record entry below `entries` with the captions of its folders.
void walk(const JsonValue& entries, const QStringList& folders,
          const std::function<void(const QStringList& folders, const JsonValue& entry)>& visit)
{
    if (!entries.isArray())
        return;
    for (int i = 0; i < entries.size(); ++i) {
        const JsonValue entry = entries.item(i);
        if (isFolder(entry))
            walk(entry.member(ChildKey), folders + QStringList{entry.member(TextKey).asString()}, visit);
        else
            visit(folders, entry);
    }
}

QStringList splitPath(const QString& path)
{
    // Empty parts are kept, so "/A" and "A//B" yield an empty part that IsPresetPath can reject.
    return path.split(u'/');
}

} // namespace

// This list decides both what SavePreset stores and what UsePreset overwrites. A settings key that
// is not in it is left out of presets without any message.
const QStringList& PresetMembers()
{
    static const QStringList members = {
        QStringLiteral("WinVideoDir"),    QStringLiteral("OutputDir"),    QStringLiteral("Resolution"),
        QStringLiteral("BitRate"),        QStringLiteral("AspectRatio"),  QStringLiteral("FrameRate"),
        QStringLiteral("NormalizeAudio"), QStringLiteral("KeepExt"),      QStringLiteral("VFormat"),
        QStringLiteral("Rotate"),         QStringLiteral("EDebug"),       QStringLiteral("Start"),
        QStringLiteral("Duration"),       QStringLiteral("Filters"),      QStringLiteral("RateMode"),
        QStringLiteral("Quality"),        QStringLiteral("VideoCodec"),   QStringLiteral("Container"),
        QStringLiteral("AudioCodec"),     QStringLiteral("AudioBitRate"), QStringLiteral("AudioChannels"),
        QStringLiteral("AudioTracks"),    QStringLiteral("Subtitles"),    QStringLiteral("HardwareJobs")};
    return members;
}

JsonValue EncodingMembers(const JsonValue& record)
{
    JsonValue result = JsonValue::makeObject();
    for (const QString& key : PresetMembers()) {
        // Copied deeply because a JsonValue shares its content with its copies; otherwise a change
        // to the result would reach into `record`.
        if (record.hasMember(key))
            result.setMember(key, record.member(key).deepCopy());
    }
    return result;
}

bool IsPresetPath(const QString& path)
{
    const QStringList parts = splitPath(path);
    // The name is a part too: 32 folders and a name make 33 parts, the most that pass.
    if (parts.size() > MaxPresetFolders + 1)
        return false;
    for (const QString& part : parts) {
        if (part.trimmed().isEmpty() || part == u"." || part == u"..")
            return false;
        for (const QChar c : part) {
            if (c.category() == QChar::Other_Control)
                return false;
        }
    }
    return true;
}

QList<TPresetEntry> ListPresets(const TDbFile& store, bool* failed)
{
    QList<TPresetEntry> result;
    bool readFailed = false;
    const TDbCollectionItem* presets = collection(store, Collection);
    const JsonValue tree = readRecord(collection(store, TreeCollection), TreeID, nullptr, &readFailed);
    walk(tree, {}, [&](const QStringList& folders, const JsonValue& entry) {
        // After the first failed read the walk still runs to its end, but reads and adds nothing
        // more.
        if (readFailed)
            return;
        const QString id = entry.member(IdKey).asString();
        const JsonValue record = readRecord(presets, id, nullptr, &readFailed);
        // An entry whose record is gone is left out without counting as a failure.
        if (!record.isObject())
            return;
        result.append({(folders + QStringList{record.member(NameKey).asString()}).join(u'/'), id});
    });
    if (failed)
        *failed = readFailed;
    return result;
}

TFindResult FindPreset(const TDbFile& store, const QString& pathOrId, QString& id)
{
    bool failed = false;
    const QList<TPresetEntry> presets = ListPresets(store, &failed);
    if (failed)
        return TFindResult::readFailed;
    for (const TPresetEntry& entry : presets) {
        if (entry.ID == pathOrId) {
            id = entry.ID;
            return TFindResult::found;
        }
    }
    // All paths are counted rather than stopping at the first, since two entries may share one.
    // With `ambiguous`, `id` holds the last match and means nothing to the caller.
    int matches = 0;
    for (const TPresetEntry& entry : presets) {
        if (entry.Path == pathOrId) {
            id = entry.ID;
            ++matches;
        }
    }
    if (matches > 1)
        return TFindResult::ambiguous;
    return matches == 1 ? TFindResult::found : TFindResult::unknown;
}

TSaveResult SavePreset(TDbFile& store, const QString& path, const JsonValue& settings, QString& id)
{
    if (!IsPresetPath(path))
        return TSaveResult::badPath;
    const QStringList parts = splitPath(path);
    TDbCollectionItem* presets = collection(store, Collection);
    TDbCollectionItem* trees = collection(store, TreeCollection);
    if (!presets || !trees)
        return TSaveResult::failed;
    QString ignored;
    // A first look, made before anything is written, so that a path already taken costs no record
    // that would have to be deleted again.
    switch (FindPreset(store, path, ignored)) {
    case TFindResult::unknown:
        break;
    case TFindResult::readFailed:
        return TSaveResult::readFailed;
    case TFindResult::found:
    case TFindResult::ambiguous:
        return TSaveResult::exists;
    }

    JsonValue record = EncodingMembers(settings);
    record.setMember(NameKey, JsonValue::makeString(parts.last()));
    id = newId();
    // The record goes in before its tree entry: other programs never see an entry without a
    // record, and until the tree is written ListPresets does not show the preset.
    if (!presets->NewRecord(id, record))
        return TSaveResult::failed;

    // Each way out after this point that does not save must go through here, or the record would
    // stay behind with no entry naming it.
    const auto giveUp = [&](TSaveResult result) {
        presets->DelRecord(id);
        return result;
    };
    for (int attempt = 0; attempt < TreeWriteAttempts; ++attempt) {
        int cntr = 0;
        bool readFailed = false;
        JsonValue tree = readRecord(trees, TreeID, &cntr, &readFailed);
        if (readFailed)
            return giveUp(TSaveResult::readFailed);
        // With no tree stored yet the save starts one. A failed read has already left above, so an
        // existing tree is not replaced by an empty one.
        if (!tree.isArray())
            tree = JsonValue::makeArray();
        // Looked for after the tree and its counter were read, so the write below, made against that
        // counter, is refused whenever another program has put the path in since: every attempt,
        // the first too (storing the preset's record may have brought in another program's tree).
        switch (FindPreset(store, path, ignored)) {
        case TFindResult::unknown:
            break;
        case TFindResult::readFailed:
            return giveUp(TSaveResult::readFailed);
        case TFindResult::found:
        case TFindResult::ambiguous:
            return giveUp(TSaveResult::exists);
        }
        // `level` shares its content with `tree`, so what is appended to it lands in the tree that
        // is written below. For "A/B/C" it moves from the root to the children of A, then of B,
        // and the entry for C is appended there.
        JsonValue level = tree;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            JsonValue folder;
            for (int j = 0; j < level.size() && folder.isNone(); ++j) {
                const JsonValue entry = level.item(j);
                if (isFolder(entry) && entry.member(TextKey).asString() == parts.at(i))
                    folder = entry;
            }
            if (folder.isNone()) {
                folder = JsonValue::makeObject();
                folder.setMember(TextKey, JsonValue::makeString(parts.at(i)));
                folder.setMember(IdKey, JsonValue::makeString(newId()));
                folder.setMember(ChildKey, JsonValue::makeArray());
                level.append(folder);
            }
            if (!folder.member(ChildKey).isArray())
                folder.setMember(ChildKey, JsonValue::makeArray());
            level = folder.member(ChildKey);
        }
        // The entry carries no caption; ListPresets takes the name from the preset's record.
        JsonValue entry = JsonValue::makeObject();
        entry.setMember(IdKey, JsonValue::makeString(id));
        level.append(entry);
        if (trees->NewOrUpdateRecord(TreeID, tree, cntr))
            return TSaveResult::saved;
        // A refused write with no failure means the counter no longer matched, so the loop reads
        // the tree again; a real failure would only repeat itself.
        if (trees->LastChangeFailed())
            break;
    }
    return giveUp(TSaveResult::failed);
}

JsonValue ReadPreset(const TDbFile& store, const QString& id)
{
    const JsonValue record = readRecord(collection(store, Collection), id);
    if (!record.isObject())
        return {};
    // "Name" is not among PresetMembers, so it drops out here and UsePreset cannot carry it into
    // the settings record.
    return EncodingMembers(record);
}

QString PresetName(const TDbFile& store, const QString& id)
{
    return readRecord(collection(store, Collection), id).member(NameKey).asString();
}

bool UsePreset(TDbFile& store, const QString& id)
{
    const JsonValue preset = ReadPreset(store, id);
    TDbCollectionItem* options = collection(store, OptionsName);
    if (preset.isNone() || !options)
        return false;
    for (int attempt = 0; attempt < TreeWriteAttempts; ++attempt) {
        int cntr = 0;
        JsonValue settings = readRecord(options, OptionsName, &cntr);
        if (!settings.isObject())
            settings = JsonValue::makeObject();
        // Only keys the preset has are set: one that it lacks keeps its present value in the
        // settings instead of returning to a default.
        for (const auto& [key, value] : preset.members())
            settings.setMember(key, value);
        if (options->NewOrUpdateRecord(OptionsName, settings, cntr))
            return true;
        if (options->LastChangeFailed())
            return false;
    }
    return false;
}

} // namespace PresetStore

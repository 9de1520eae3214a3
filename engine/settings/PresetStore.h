#pragma once

#include "json/JsonValue.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDbFile;

// Named presets of the encoding settings: the records of the collection "Presets" of the settings
// store, each holding "Name" and the encoding members of the settings record (PresetMembers), in the
// folders of the tree record "Presets" of the collection "Trees" (the record tree's stored form).
// A preset is named by its path (its folders' captions and its name joined by "/") or by its "_ID".
// User-interface thread (or the command line's one thread) only, like the store.
namespace PresetStore {

inline const QString Collection = QStringLiteral("Presets");
inline const QString TreeCollection = QStringLiteral("Trees");
inline const QString TreeID = QStringLiteral("Presets");

// The members of the settings record that a preset holds: everything the encoder and file pages
// bind, the folders included.
const QStringList& PresetMembers();

// `record` reduced to the members a preset holds (those it has).
JsonValue EncodingMembers(const JsonValue& record);

struct TPresetEntry
{
    QString Path; // the folders' captions and the preset's name, joined by "/"
    QString ID;
};

// Every preset the tree names whose record exists, in tree order. A read that failed (not the same as
// no presets: a MongoDB server that failed or hung up) sets `failed`, with what was read until then.
QList<TPresetEntry> ListPresets(const TDbFile& store, bool* failed = nullptr);

// The most folders a preset path has: far beyond any tree a person keeps, and short of what the
// store's documents can nest.
inline constexpr int MaxPresetFolders = 32;

// `path` can be a preset's path: a name after at most MaxPresetFolders folders, none of them empty,
// "." or "..", and no control character (a tab or a line feed would break the lines presets are
// listed in).
bool IsPresetPath(const QString& path);

enum class TFindResult
{
    found,
    unknown,    // neither an identifier nor a path of a preset
    ambiguous,  // a path that names more than one preset
    readFailed, // the presets could not be read
};

// The preset `pathOrId` names: a preset's identifier first, else its path. `id` receives the
// identifier when it is found.
TFindResult FindPreset(const TDbFile& store, const QString& pathOrId, QString& id);

enum class TSaveResult
{
    saved,
    exists,     // a preset with that path exists already
    badPath,    // not a preset path (IsPresetPath)
    readFailed, // the presets could not be read: nothing was stored
    failed,     // the store refused or could not write
};

// Stores `settings` (its encoding members) as a new preset at `path`, making the folders the path
// names where the tree has none; the folder found first keeps the preset when two have one caption.
// Another program changing the tree meanwhile is waited for: the tree is read again and the preset
// put into it as it then stands, unless that program stored the same path, which then exists. Each
// write of the tree is made only against the tree its path was looked for in, so of several programs
// storing one path at once exactly one stores it. `id` receives the new preset's identifier.
TSaveResult SavePreset(TDbFile& store, const QString& path, const JsonValue& settings, QString& id);

// Copies the encoding members of preset `id` into the settings record (its other members stay);
// false when the preset cannot be read or the settings record cannot be written.
bool UsePreset(TDbFile& store, const QString& id);

// The settings preset `id` encodes with (the settings record's shape, without defaults), or none
// when the preset cannot be read.
JsonValue ReadPreset(const TDbFile& store, const QString& id);

// The "Name" of preset `id`; empty when it cannot be read.
QString PresetName(const TDbFile& store, const QString& id);

} // namespace PresetStore

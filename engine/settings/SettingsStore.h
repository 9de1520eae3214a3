#pragma once

#include <QString>

class TDbCollectionItem;
class TDbFile;

// The program's settings database, as the window program and the command-line front end both use it.

// The names its parts are known by, declared once: the store, its readers and the window registry
// all compare these, so that a rename of a class or a text cannot leave one of them behind.
namespace SettingsNames {
inline const QString OptionsCollection = QStringLiteral("Options");
inline const QString OptionsRecord = QStringLiteral("Options"); // the settings record
inline const QString QueueCollection = QStringLiteral("Queue");
// The options window, as the main window's class registry and the collection "Options" name it.
inline const QString OptionsForm = QStringLiteral("TFormOptions");
} // namespace SettingsNames

// Gives `store` the stored properties of the settings store: the collection "Options" (shown by the
// window class "TFormOptions"), the collection "Queue", the presets ("Presets", shown by "TFormPresets",
// with their folders in "Trees"), the versions, the MongoDB name and host, and the
// relative file name "settings.TaviencConfig". Loads nothing.
void ConfigureSettingsStore(TDbFile& store);

// The collection `name` of `store` to write into; nullptr when there is no store, when it is
// read-only or refuses to save (a write would only show that refusal again), or has no such
// collection.
TDbCollectionItem* WritableCollection(TDbFile* store, const QString& name);

// The per-user settings file: the user's configuration folder, "Taviencoder", then
// "settings.TaviencConfig". With `create`, the folder is created when missing; a failure shows
// later, when the store cannot write its file.
QString DefaultSettingsPath(bool create = true);

// Writes a new settings database at `path` that holds the settings record with the default
// settings, and nothing else. Never replaces a file (or a link) that is there, even one made by
// another program at the same moment: the database is written whole beside it and put in place
// only where the name is free. False with the reason in `error`; nothing is left behind then.
bool WriteNewSettingsFile(const QString& path, QString* error);

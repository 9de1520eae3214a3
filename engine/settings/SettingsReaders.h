#pragma once

#include "platform/PlatformValues.h"
#include "recordstore/TRecordResult.h"
#include "json/JsonValue.h"

#include <QString>

class TDbFile;

// Readers of the settings record, the record "Options" of the collection "Options" of the
// program's store. They run on the user-interface thread, like the store.

// The settings record as stored, into `record` when given: Ok, NotFound (no collection or no
// record), or Failed when the store could not read it (a MongoDB server that failed the read), which
// a caller must not take for "no settings".
TRecordResult ReadSettingsRecord(const TDbFile& store, JsonValue* record = nullptr);

// A copy of the settings record with the encoder's defaults filled in (FillOptionDefaults). A store
// without the collection or the record, or with a record that is not an object, gives the defaults
// alone. Never changes the store.
JsonValue ReadOptions(const TDbFile& store);

// The folder setting of `kind`, with the settings-folder prefix expanded: kind 0 is the folder
// the Open dialog starts in ("WinVideoDir"), kind 1 the output folder ("OutputDir"). A record or
// member that is missing gives the platform's default folder. Never changes the store.
QString GetOptionDir(const TDbFile& store, int kind,
                     const PlatformValues& platform = PlatformValues::current());

// Writes the platform's default folder of `kind` (see GetOptionDir) into the settings record when
// the record or its member is missing, so that the user finds it there; a stored value, the empty
// text included, stays, and nothing is written when the record could not be read. A failure is
// swallowed, as WriteOptionText's.
void StoreDefaultOptionDir(TDbFile& store, int kind,
                           const PlatformValues& platform = PlatformValues::current());

// The text of member `key` of record `id` of `collection`; `defaultValue` when the collection, the
// record or the member is missing. Never changes the store.
QString ReadOptionText(const TDbFile& store, const QString& defaultValue, const QString& collection,
                       const QString& key, const QString& id);

// Sets member `key` of record `id` of `collection` to `value`, creating the record when there is
// none; the store writes its file. A failure is swallowed: the value then simply is not stored, and
// a record that could not be read is left alone.
void WriteOptionText(TDbFile& store, const QString& value, const QString& collection, const QString& key,
                     const QString& id);

// `path` with a leading settings-folder prefix ("..\" on Windows) replaced by the folder that holds
// the settings file, with its trailing separator. A prefix anywhere else, or written with the other
// platform's separator, stays as it is. Text only: the file system is not asked.
QString ExpandSettingsPath(const QString& settingsFileName, const QString& path,
                           const PlatformValues& platform = PlatformValues::current());
// The same for the settings file of `store`.
QString ExpandSettingsPath(const TDbFile& store, const QString& path,
                           const PlatformValues& platform = PlatformValues::current());

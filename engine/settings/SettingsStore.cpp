/*
 * Describes the settings database to a store, finds its per-user path and creates a first file
 * holding the default settings. ConfigureSettingsStore only sets properties, so the real file name
 * has to be set after it and before Load; WriteNewSettingsFile does this with a scratch path. It
 * then stores the defaults through WritableCollection and moves the finished file to its final
 * name.
 */
#include "engine/settings/SettingsStore.h"

#include "engine/settings/OptionDefaults.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

const QString settingsFileName = QStringLiteral("settings.TaviencConfig");

} // namespace

void ConfigureSettingsStore(TDbFile& store)
{
    store.Sethost(QStringLiteral("localhost"));
    store.SetMongoDbName(QStringLiteral("TaviEncoder"));
    store.SetFileName(settingsFileName);
    store.SetDBVersion(QStringLiteral("0.0.0.0"));
    store.SetLoadedDBVersion(QStringLiteral("1.0.0.0"));
    TDbCollectionItem* options = store.Collections()->Add();
    options->SetName(SettingsNames::OptionsCollection);
    options->SetFormClassName(SettingsNames::OptionsForm);
    // The settings record is an object; anything else there is damage, not "no settings".
    options->SetRecordsAreObjects(true);
    // The queue window's rows between starts (TKeptQueue); no window shows it.
    store.Collections()->Add()->SetName(SettingsNames::QueueCollection);
    // Named presets of the encoding settings, and the tree of their folders (PresetStore).
    TDbCollectionItem* presets = store.Collections()->Add();
    presets->SetName(QStringLiteral("Presets"));
    presets->SetFormClassName(QStringLiteral("TFormPresets"));
    store.Collections()->Add()->SetName(QStringLiteral("Trees"));
}

QString DefaultSettingsPath(bool create)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The slash is added only where it is missing, so "/home/u/.config" becomes
    // "/home/u/.config/Taviencoder" with no doubled separator.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    folder += QStringLiteral("Taviencoder");
    if (create)
        QDir().mkpath(folder);
    return folder + u'/' + settingsFileName;
}

TDbCollectionItem* WritableCollection(TDbFile* store, const QString& name)
{
    // The null test has to come first, since the two calls after it go through the pointer.
    if (!store || store->ReadOnly() || store->SaveDisabled())
        return nullptr;
    try {
        // CollectionByName raises for a name that is not defined; the catch turns that into the
        // same null as a store that takes no writes, so callers need one test only.
        return store->CollectionByName(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// `error` must point to a string: it is written without a test, and only when the result is false.
bool WriteNewSettingsFile(const QString& path, QString* error)
{
    const QFileInfo target(path);
    // exists() follows links, so it is false for a link whose target is gone; isSymLink() catches
    // that case.
    if (target.exists() || target.isSymLink()) {
        *error = FormatText(LoadResString(rsCliInitSettingsExists), {path});
        return false;
    }
    const auto fail = [&](const QString& reason) {
        *error = FormatText(LoadResString(rsCliInitSettingsFailed), {path, reason});
        return false;
    };
    const QString folder = target.absolutePath();
    // The parent folder is not created here. ENOENT is reported when nothing has that name,
    // ENOTDIR when something other than a folder does.
    if (const QFileInfo place(folder); !place.isDir())
        return fail(QString::fromLocal8Bit(std::strerror(place.exists() ? ENOTDIR : ENOENT)));
    // In the same folder, so that the finished file is renamed into place, never copied.
    QTemporaryDir scratch(folder + QStringLiteral("/.taviencoder-new-XXXXXX"));
    if (!scratch.isValid())
        return fail(scratch.errorString());
    // QTemporaryDir deletes itself with its content when it goes out of scope, so each return
    // below also clears away a half-written database.
    const QString written = scratch.filePath(settingsFileName);
    {
        // The store lives in this inner block so that it is destroyed before its file is renamed.
        TDbFile store;
        ConfigureSettingsStore(store);
        store.SetFileName(written);
        store.Load();
        JsonValue settings = JsonValue::makeObject();
        FillOptionDefaults(settings);
        TDbCollectionItem* options = WritableCollection(&store, SettingsNames::OptionsCollection);
        // A successful call is not enough: the file must also be on disk, as it is what gets
        // renamed below.
        if (!options || !options->NewOrUpdateRecord(SettingsNames::OptionsRecord, settings) ||
            !QFileInfo(written).isFile())
            return fail(LoadResString(rsSettingsRecordNotStored));
    }
    // A rename that refuses a name in use: another program's file of that name stays.
    QFile file(written);
    if (!file.rename(path)) {
        // The name was free at the first test, so a file found now appeared in the meantime; it
        // gets the "exists" message instead of the rename's own error.
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
            *error = FormatText(LoadResString(rsCliInitSettingsExists), {path});
            return false;
        }
        return fail(file.errorString());
    }
    return true;
}

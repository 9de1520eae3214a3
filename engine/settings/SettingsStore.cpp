#include "engine/settings/SettingsStore.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QStandardPaths>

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
    if (!folder.endsWith(u'/'))
        folder += u'/';
    folder += QStringLiteral("Taviencoder");
    if (create)
        QDir().mkpath(folder);
    return folder + u'/' + settingsFileName;
}

TDbCollectionItem* WritableCollection(TDbFile* store, const QString& name)
{
    if (!store || store->ReadOnly() || store->SaveDisabled())
        return nullptr;
    try {
        return store->CollectionByName(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

#include "engine/session/TSessionSettings.h"

#include "engine/session/TEncodeJob.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The settings of a job's part of its source: the trim of `settings` replaced by `range`.
JsonValue withRange(const JsonValue& settings, const TJobSpec::TRange& range)
{
    JsonValue ranged = settings.isObject() ? settings.deepCopy() : JsonValue::makeObject();
    ranged.setMember(QStringLiteral("Start"), JsonValue::makeString(range.Start));
    ranged.setMember(QStringLiteral("Duration"), JsonValue::makeString(range.Length));
    return ranged;
}

} // namespace

TSessionSettings::TSessionSettings(TDbFile* store)
    : FStore(store), FSetup(std::make_shared<const TEncodeRunSetup>())
{
}

JsonValue TSessionSettings::WithOverrides(const JsonValue& settings) const
{
    if (!FOverrides.isObject())
        return settings;
    JsonValue merged = settings.isObject() ? settings.deepCopy() : JsonValue::makeObject();
    for (const QString& name : FOverrides.memberNames())
        merged.setMember(name, FOverrides.member(name).deepCopy());
    return merged;
}

TEncodeRunSetup TSessionSettings::Read(const JsonValue& preset) const
{
    TEncodeRunSetup setup =
        preset.isNone() && !FOverrides.isObject()
            ? TEncodeRunSetup::Read(*FStore)
            : TEncodeRunSetup::FromSettings(*FStore,
                                            WithOverrides(preset.isNone() ? ReadOptions(*FStore) : preset));
    setup.Place(FOutputPlace);
    return setup;
}

void TSessionSettings::StartRun()
{
    FStamp = {};
    FAsked = false;
}

// The settings record as the settings file holds it now, with its defaults; none when the file
// cannot be read as a database of this version (the store's own copy then stands).
JsonValue TSessionSettings::DiskSettings() const
{
    QFile file(FStore->FileName());
    constexpr qint64 Bound = 64 * 1024 * 1024;
    if (file.size() > Bound || !file.open(QIODevice::ReadOnly))
        return {};
    const JsonValue document = JsonValue::parse(file.read(Bound));
    if (!document.isObject() || TDbFile::DocumentVersion(document) != FStore->LoadedDBVersion())
        return {};
    JsonValue settings =
        document.member(SettingsNames::OptionsCollection).member(SettingsNames::OptionsRecord).deepCopy();
    if (!settings.isObject())
        return {};
    FillOptionDefaults(settings);
    return settings;
}

std::shared_ptr<const TEncodeRunSetup> TSessionSettings::Current()
{
    if (FAsked)
        return FSetup;
    FAsked = true;
    JsonValue settings;
    if (!FStore->UseMongoDb()) {
        // A save replaces the file: a new one shows in its times or its size.
        const QFileInfo file(FStore->FileName());
        const TStamp stamp{file.exists(), file.size(),
                           file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
                           file.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch()};
        if (FStamp && *FStamp == stamp)
            return FSetup;
        // At a run's start the store's own record stands, as it may hold what a read-only store
        // cannot write; a file that changed since then holds the latest save.
        const bool changed = FStamp.has_value();
        FStamp = stamp;
        if (changed && stamp.Exists)
            settings = DiskSettings();
    }
    if (settings.isNone())
        settings = ReadOptions(*FStore); // on MongoDB, the record as the server holds it now
    QByteArray text = settings.toDbText();
    if (text == FText)
        return FSetup;
    FText = std::move(text);
    FSettings = settings;
    FSetup = std::make_shared<const TEncodeRunSetup>(Read(settings));
    return FSetup;
}

std::shared_ptr<const TEncodeRunSetup> TSessionSettings::For(const TEncodeJob& job)
{
    Current();
    if (job.Preset.isEmpty() && job.Range.IsEmpty())
        return FSetup;
    JsonValue settings;
    if (!job.Preset.isEmpty()) {
        settings = PresetStore::ReadPreset(*FStore, job.Preset);
        if (settings.isNone())
            return nullptr;
    }
    if (!job.Range.IsEmpty())
        settings = withRange(settings.isNone() ? FSettings : settings, job.Range);
    return std::make_shared<const TEncodeRunSetup>(Read(settings));
}

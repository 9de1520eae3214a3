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
    ranged.setMember(QStringLiteral("SeekInput"), JsonValue::makeBool(true));
    return ranged;
}

// The settings with the job's own choice of streams in place of theirs; only the keys of a choice
// are taken, whatever else a job handed over may hold.
JsonValue withStreams(const JsonValue& settings, const JsonValue& streams)
{
    JsonValue chosen = settings.isObject() ? settings.deepCopy() : JsonValue::makeObject();
    for (const QString& key : TJobSpec::StreamKeys()) {
        if (streams.hasMember(key))
            chosen.setMember(key, streams.member(key).deepCopy());
    }
    return chosen;
}

// What the set-up of `job` is made of besides the settings: its preset, its part of the source and
// its choice of streams.
QString jobKey(const TEncodeJob& job)
{
    return QStringList{job.Preset, job.Range.Start, job.Range.Length,
                       QString::fromUtf8(job.Streams.toDbText())}
        .join(u'\n');
}

} // namespace

TSessionSettings::TSessionSettings(TDbFile* store)
    : FStore(store), FSetup(std::make_shared<const TEncodeRunSetup>())
{
}

void TSessionSettings::SetOverrides(const JsonValue& overrides)
{
    FOverrides = overrides;
    FJobSetups.clear();
}

void TSessionSettings::SetOutputPlace(const TOutputPlace& place)
{
    FOutputPlace = place;
    FJobSetups.clear();
}

void TSessionSettings::StartPass()
{
    FAsked = false;
    ++FPass;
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
        FJobSetups.clear(); // another save may have changed what a preset's set-up reads besides it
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
    FJobSetups.clear(); // a preset without an output folder takes the settings' one
    FSetup = std::make_shared<const TEncodeRunSetup>(Read(settings));
    return FSetup;
}

const JsonValue& TSessionSettings::PresetOfPass(const QString& id)
{
    TPresetRead& read = FPresets[id];
    if (read.Pass != FPass) {
        read.Settings = PresetStore::ReadPreset(*FStore, id);
        read.Pass = FPass;
    }
    return read.Settings;
}

std::shared_ptr<const TEncodeRunSetup> TSessionSettings::For(const TEncodeJob& job)
{
    Current();
    if (job.Preset.isEmpty() && job.Range.IsEmpty() && !job.Streams.isObject())
        return FSetup;
    JsonValue settings;
    if (!job.Preset.isEmpty()) {
        settings = PresetOfPass(job.Preset);
        if (settings.isNone())
            return nullptr;
    }
    if (!job.Range.IsEmpty())
        settings = withRange(settings.isNone() ? FSettings : settings, job.Range);
    if (job.Streams.isObject())
        settings = withStreams(settings.isNone() ? FSettings : settings, job.Streams);
    QByteArray text = settings.toDbText();
    TJobSetup& known = FJobSetups[jobKey(job)];
    if (!known.Setup || known.Text != text) {
        known.Setup = std::make_shared<const TEncodeRunSetup>(Read(settings));
        known.Text = std::move(text);
    }
    return known.Setup;
}

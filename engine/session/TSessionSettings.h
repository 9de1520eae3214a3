#pragma once

#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/output/TOutputPlace.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <optional>

struct TEncodeJob;

// The settings the jobs of a session run with: the store's record (or a job's preset), the command
// line's overrides and the output place of the run, worked out into a TEncodeRunSetup. Each job
// takes them as they stand when it starts, so the record is read again when it may have changed
// (another program's save included), and the set-up is worked out again only when it did.
class TSessionSettings final
{
public:
    // The store must outlive this, or be gone (QPointer) before any read.
    explicit TSessionSettings(TDbFile* store);

    // Settings members that stand in for the stored ones (or a preset's); an object, or none.
    void SetOverrides(const JsonValue& overrides) { FOverrides = overrides; }
    // The settings record as a run would read it: with the overrides, without the defaults.
    JsonValue WithOverrides(const JsonValue& settings) const;
    // Where the outputs go instead of the settings' folder.
    void SetOutputPlace(const TOutputPlace& place) { FOutputPlace = place; }

    // The settings, or a preset's in their place, with the overrides and the output place applied.
    TEncodeRunSetup Read(const JsonValue& preset = JsonValue()) const;

    // A run starts: the record is read afresh at the next Current().
    void StartRun();
    // A scheduling pass starts: the jobs it starts start together, so the settings are asked once
    // for all of them.
    void StartPass() { FAsked = false; }

    // The settings as they stand now, read again only when they may have changed: the settings
    // file is another one than at the last read (any program's save), or on MongoDB the record read
    // anew differs. The set-up is worked out again only when the settings differ.
    std::shared_ptr<const TEncodeRunSetup> Current();
    // The settings `job` runs with: its preset's as it stands now, else the run's; nullptr when
    // its preset cannot be read.
    std::shared_ptr<const TEncodeRunSetup> For(const TEncodeJob& job);
    // The set-up as last worked out (of the current or last run).
    const std::shared_ptr<const TEncodeRunSetup>& Setup() const { return FSetup; }

private:
    JsonValue DiskSettings() const;

    QPointer<TDbFile> FStore;
    JsonValue FOverrides;
    TOutputPlace FOutputPlace;
    std::shared_ptr<const TEncodeRunSetup> FSetup; // of the settings as last read
    struct TStamp
    {
        bool Exists = false;
        qint64 Size = 0;
        qint64 Modified = 0;
        qint64 Changed = 0;
        friend bool operator==(const TStamp&, const TStamp&) = default;
    };
    std::optional<TStamp> FStamp; // of the settings file at the last read
    QByteArray FText;             // the settings as last read
    JsonValue FSettings;
    bool FAsked = false; // in this scheduling pass
};

#pragma once

// The job as a value (TJobSpec): what a program asks the session to convert, with JSON in and out.

#include "json/JsonValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A job's id: stable for the life of its session, never used for another job, never 0.
using TJobId = quint64;

// What the jobs of one source share, found out once for all of them: the loudest peak of its
// audio, measured by the first job that needs it.
struct TSourceFacts
{
    bool Measured = false;
    double MaxVolume = 0;   // dB, what the encoding pass raises the audio by; with Measured
    bool Measuring = false; // a measuring pass for it runs now
};

// One job as a plain value: what TEncodeSession::AddJobs takes, and what a list of jobs kept for
// later (or handed to another machine) holds as JSON.
struct TJobSpec
{
    // A part of the source, as ffmpeg reads a time ("90", "00:01:30.5"); both empty: the trim of
    // the settings. A start alone converts to the end, a length alone from the start.
    struct TRange
    {
        QString Start;
        QString Length;
        bool IsEmpty() const { return Start.isEmpty() && Length.isEmpty(); }
        friend bool operator==(const TRange&, const TRange&) = default;
    };

    QByteArray Source; // the source's path as the file system holds it, byte for byte
    QString Preset;    // the preset's "_ID" (PresetStore); empty: the settings record
    TRange Range;      // the part converted
    // The streams to convert, as the settings' keys of the choice (StreamKeys) that stand in for
    // theirs; none: the settings' choice.
    JsonValue Streams;
    QString Output;      // the output's path in place of the one the settings make; empty: theirs
    QList<TJobId> After; // jobs of the same session that must have ended done first
    // Shared by the jobs of one source; nullptr: the session's own for that source.
    std::shared_ptr<TSourceFacts> Facts;

    // The settings' keys a job's Streams may hold (TStreamChoice reads them).
    static const QStringList& StreamKeys();

    // A job of `file`, a name as the program holds names.
    static TJobSpec ForFile(const QString& file);
    // The source's path as text, and whether that text names the same bytes.
    QString SourceText() const;
    bool SourceIsText() const;

    // {"Source" (or "SourceBytes", base64, for a name that is no text), "Preset", "Start", "Length",
    // "Streams", "Output", "After", "MaxVolume"}, members left out where empty.
    JsonValue ToJson() const;
    // The TJobSpec a JSON object of that form holds; nullopt, with `error`, for anything else.
    static std::optional<TJobSpec> FromJson(const JsonValue& value, QString* error = nullptr);
};

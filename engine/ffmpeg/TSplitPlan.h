#pragma once

#include "json/JsonValue.h"

#include <QList>
#include <QString>

#include <optional>

struct TVideoPackets;

// How one long source is converted as parts of about Seconds each, cut at its own keyframes: a
// pure function of the source, so every program looking at the same file finds the same parts
// without asking another. Written beside the parts as JSON for a person to read; read back only
// through FromJson, which takes nothing it has not checked.
struct TSplitPlan
{
    struct TPart
    {
        double Start = 0;  // seconds from the source's start, a keyframe's time
        double Length = 0; // to the next part's start (the last: to the end)
        qint64 Frames = 0; // the source's frames in [Start, Start + Length)

        // As ffmpeg's "-ss" and "-t" take them: whole microseconds rounded down, so that the
        // frame at a part's start is in it and the next part's first frame is not.
        QString StartText() const;
        QString LengthText() const;
        friend bool operator==(const TPart&, const TPart&) = default;
    };

    double Seconds = 0;  // the parts' length asked for
    double Duration = 0; // the source's
    qint64 Frames = 0;   // the source's video frames
    QList<TPart> Parts;  // none: the source is converted whole

    // More parts than this are refused from a file: a plan is small.
    static constexpr qsizetype MaxParts = 100000;

    bool IsSplit() const { return Parts.size() > 1; }

    // The plan for a source whose video packets are `packets`: parts only when it lasts longer
    // than twice `seconds`, each cut at the keyframe nearest a multiple of `seconds`; a cut that
    // would leave a part shorter than half of `seconds` is left out.
    static TSplitPlan Make(const TVideoPackets& packets, double seconds);
    // The same read from the file at `path`; nullopt when its video packets cannot be read.
    static std::optional<TSplitPlan> ForFile(const QString& path, double seconds);

    JsonValue ToJson() const;
    // The plan a JSON object of ToJson's form holds, when it is whole and consistent: parts in
    // order, each starting where the one before ends; nullopt, with `error`, for anything else.
    static std::optional<TSplitPlan> FromJson(const JsonValue& value, QString* error = nullptr);

    friend bool operator==(const TSplitPlan&, const TSplitPlan&) = default;
};

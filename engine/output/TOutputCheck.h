#pragma once

#include "engine/output/TQualityMeasure.h"

#include <QString>

// What a pass that ffmpeg reports as successful must have left behind: its output file exists, is
// not empty, and its container tells a duration close to the expected one (within a second or 2 %).
// ffmpeg's report alone is not enough: it goes on writing into a file whose folder has been
// removed, and says it succeeded.
// After the duration check, the output may be compared with its source (TQualityMeasure); with a
// floor, an output whose average SSIM lies below it fails.
struct TQualityCheck
{
    TQualityMode Mode = TQualityMode::off;
    double MinSsim = 0; // 0: no floor
    QString Source;
    QString PixelFormat = QStringLiteral("yuv420p");
};

struct TOutputCheck
{
    QString Output; // the output file; empty: nothing to check
    bool CheckLength = true;
    double Start = 0;   // seconds of the source left out at its start (the trim start)
    QString StartText;  // the trim start as the settings hold it, for the user
    double Length = -1; // seconds the output was asked to last (the trim length); negative: no trim
    TQualityCheck Quality;

    // The duration the output should have, from the source's duration in seconds (0 when unknown,
    // so that only a trim length can tell); negative when nothing can be expected.
    double ExpectedSeconds(double sourceSeconds) const;

    // Whether the output passes the check. Its duration is read on the calling thread, which this
    // blocks for as long as reading the file's header and first packets takes.
    bool Passes(double sourceSeconds) const;

    // The verdict on a written, non-empty output whose container tells `actualSeconds` (negative:
    // it could not be read as media, or tells no duration), for a source of `sourceSeconds`.
    bool Accepts(double actualSeconds, double sourceSeconds) const;

    // The duration in seconds that the media file at `path` tells, read as ffprobe reads its
    // "format=duration"; negative when the file cannot be opened and read as media or tells none,
    // or when ffmpeg's container library cannot be loaded (TAvFormatLibrary; the first call loads
    // it).
    static double ReadDuration(const QString& path);

    // The library of ffmpeg that could not be loaded ("libavformat 59"), so that no output passes
    // in this process whatever it holds; empty when files can be read. Loads it, as ReadDuration.
    static QString MissingLibrary();
};

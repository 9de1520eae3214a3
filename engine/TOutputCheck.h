#pragma once

#include <QString>

// What a pass that ffmpeg reports as successful must have left behind: its output file exists, is
// not empty, and ffprobe reads from it a duration close to the expected one (within a second or
// 2 %). ffmpeg's report alone is not enough: it goes on writing into a file whose folder has been
// removed, and says it succeeded.
struct TOutputCheck
{
    QString Output; // the output file; empty: nothing to check
    bool CheckLength = true;
    double Start = 0;   // seconds of the source left out at its start (the trim start)
    double Length = -1; // seconds the output was asked to last (the trim length); negative: no trim

    // The duration the output should have, from the source's duration in seconds (0 when unknown,
    // so that only a trim length can tell); negative when nothing can be expected.
    double ExpectedSeconds(double sourceSeconds) const;

    // Whether the output passes the check, with `ffprobe` run on the calling thread, which it blocks
    // for as long as ffprobe needs to read the file's header.
    bool Passes(const QString& ffprobe, double sourceSeconds) const;

    // Whether an output an earlier run left behind passes, the expected duration taken from the
    // container of `source` as ffprobe reads it (ffmpeg's own report of it is gone with that run).
    bool PassesForSource(const QString& ffprobe, const QString& source) const;

    // ffprobe beside `ffmpegPath`, in the same folder and with the same extension.
    static QString FfprobeBeside(const QString& ffmpegPath);

    // A time as ffmpeg reads one ("[-][HH:]MM:SS[.m...]" or "[-]S+[.m...][s|ms|us]") in seconds;
    // `ok` false for a text of another form.
    static double ReadFfmpegTime(const QString& text, bool* ok);
};

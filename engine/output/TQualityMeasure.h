#pragma once

#include "engine/settings/QualitySettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a comparison of an output with its source found: SSIM over all planes (average, and the
// lowest frame with its time in the output) and PSNR (from the average squared error, as ffmpeg's
// own summary gives it). A frame pair that is identical has no finite PSNR; the average is capped
// at MaxPsnr, as a finite figure that a report can hold.
struct TQualityReading
{
    bool Measured = false; // false: Error says why nothing could be compared
    QString Error;
    qint64 Frames = 0;
    double SsimAverage = 0;
    double SsimMin = 0;
    double SsimMinAt = 0; // seconds from the output's start
    double PsnrAverage = 0;

    static constexpr double MaxPsnr = 100;
};

// One stretch of the output that is compared, in seconds from the output's start.
struct TQualityWindow
{
    double Start = 0;
    double Length = 0;
    bool operator==(const TQualityWindow&) const = default;
};

// Measures an output against its source with ffmpeg's ssim and psnr filters. The source is scaled
// to the output's picture size and both are compared in one pixel format, so that the figures speak
// of the picture the user gets. A second ffmpeg does the work rather than the program's own filter
// graph: ffmpeg decodes both files on all cores and the comparison can be ended like any pass.
class TQualityMeasure final
{
public:
    TQualityMeasure(const QString& ffmpegPath, const QString& source, const QString& output);

    // The output began `offset` seconds into the source (a trim start).
    void SetSourceOffset(double offset) { FOffset = offset; }
    // The pixel format both pictures are compared in; the output's own keeps every plane as it is.
    void SetPixelFormat(const QString& format) { FPixelFormat = format; }
    // The stretches a sampled measurement compares in place of those Windows() gives.
    void SetWindows(const QList<TQualityWindow>& windows) { FWindows = windows; }
    // Asked while ffmpeg runs: true ends the measurement as not measured.
    void SetStopCheck(std::function<bool()> stop) { FStop = std::move(stop); }

    // Compares the output of `duration` seconds in `mode` (not off). Blocks the calling thread for
    // as long as ffmpeg takes.
    TQualityReading Measure(TQualityMode mode, double duration) const;

    // The stretches that a measurement in `mode` compares of an output of `duration` seconds: the
    // whole file when full, or when the file is too short for windows to save anything.
    static QList<TQualityWindow> Windows(TQualityMode mode, double duration);

    // The encoder's arguments that put a keyframe at the start of each of `windows`, so that a
    // window's comparison decodes the output from its own first frame, not from a keyframe before
    // it; empty when there is a single window from the start.
    static QString KeyframeArgs(const QList<TQualityWindow>& windows);

    // The arguments of the ffmpeg that compares `window`, writing its per-frame figures to
    // `statsName` in its working folder.
    QStringList Arguments(const TQualityWindow& window, const QString& statsName) const;

    // Adds the per-frame figures that ffmpeg's metadata filter printed for a window starting at
    // `windowStart` to `reading`; false when they hold no frame.
    static bool AddFrames(const QByteArray& stats, double windowStart, TQualityReading& reading,
                          double& squaredErrorSum);

    // The text a person reads for a time in the output ("00:01:23").
    static QString TimeText(double seconds);

private:
    TQualityReading Finish(TQualityReading reading, double squaredErrorSum) const;
    int PixelMax() const;

    QString FFfmpegPath;
    QString FSource;
    QString FOutput;
    double FOffset = 0;
    QString FPixelFormat = QStringLiteral("yuv420p");
    QList<TQualityWindow> FWindows;
    std::function<bool()> FStop;
};

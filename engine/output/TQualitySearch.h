#pragma once

#include "engine/output/TQualityMeasure.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The target-quality mode's search: the highest constant-quality value (the lowest bit rate) whose
// encodes of short samples of the source still reach a target SSIM. Samples are a few seconds
// each, spread over the source, so that a static opening does not speak for a busy middle.
//
// SSIM is taken on the scale -10·log10(1 - SSIM), along which it falls close to a straight line as
// the quality value rises; each step interpolates on it from the values tried so far, so a search
// ends after a handful of sample encodes rather than a bisection's worth.
class TQualitySearch final
{
public:
    // The encoder's options for one sample at quality value `quality` (video only, no input or
    // output names): the options of the whole file's pass with its quality value replaced.
    using TVideoOptions = std::function<QStringList(int quality)>;

    // The whole ffmpeg argument list of one sample: `seconds` of the source from `start`, encoded
    // at `quality` into `encoded`.
    using TSampleArgs =
        std::function<QStringList(int quality, double start, double seconds, const QString& encoded)>;

    struct TResult
    {
        bool Found = false; // false: Error says why no value could be chosen
        QString Error;
        int Quality = 0;
        double Predicted = 0; // the samples' SSIM at Quality
        int Encodes = 0;      // sample sets encoded and measured
    };

    TQualitySearch(const QString& ffmpegPath, const QString& source, double sourceSeconds,
                   TVideoOptions options);
    // Samples of the part of the source from `start` for `seconds`, each encoded by `args`.
    TQualitySearch(const QString& ffmpegPath, const QString& source, double start, double seconds,
                   TSampleArgs args);

    // The range of the encoder's quality values, lowest first; a higher value spends fewer bits.
    void SetRange(int lowest, int highest);
    // The pixel format the samples are compared with the source in (TQualityMeasure).
    void SetPixelFormat(const QString& format) { FPixelFormat = format; }
    // Asked between sample encodes: true ends the search without a result.
    void SetStopCheck(std::function<bool()> stop) { FStop = std::move(stop); }

    // Searches for the value for `target` (0 to 1). Blocks the calling thread.
    TResult Find(double target);

    // The value to try once more after the whole file, converted at `tried`, measured
    // `measured` where `target` was wanted; a lower value (more bits) than `tried`.
    int Corrected(int tried, double measured, double target) const;

    // SSIM on the scale the search interpolates on.
    static double Decibels(double ssim);

    // Where the samples lie in a source of `seconds`.
    static QList<TQualityWindow> Samples(double seconds);

private:
    struct TSampleReading
    {
        QString Error; // empty: Reading holds the sample's figures
        TQualityReading Reading;
    };

    double SampleSsim(int quality, QString* error);
    TSampleReading EncodeAndMeasure(const QStringList& args, const QString& encoded, double offset,
                                    double length) const;
    double Slope() const;

    QString FFfmpegPath;
    QString FSource;
    double FStart = 0;
    double FSeconds;
    TSampleArgs FArgs;
    QString FPixelFormat = QStringLiteral("yuv420p");
    int FLowest = 0;
    int FHighest = 51;
    std::function<bool()> FStop;
    QMap<int, double> FTried; // quality value -> the samples' SSIM
};

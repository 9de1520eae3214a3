/*
 * Gathers the figures of a finished output and turns them into text lines. Of fills in what the
 * file lets it read, and Lines then takes a negative size, duration, bit rate or quality as not
 * found, printing "?" in its place or leaving out the line that needs it.
 */
#include "engine/session/TOutputFigures.h"

#include "engine/output/TQualityMeasure.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFileInfo>

namespace {

QString secondsText(double seconds)
{
    return seconds < 0 ? QStringLiteral("?") : QString::number(seconds, 'f', 3);
}

QString ssimText(double ssim)
{
    return QString::number(ssim, 'f', 4);
}

} // namespace

TOutputFigures TOutputFigures::Of(const QString& output, double expectedSeconds,
                                  const TQualityReading& reading)
{
    TOutputFigures figures;
    figures.ExpectedSeconds = expectedSeconds;
    figures.Reading = reading;
    const QFileInfo file(output);
    // The expected duration and the reading are set before this exit, so a missing file keeps them
    // while its other figures stay -1.
    if (output.isEmpty() || !file.isFile())
        return figures;
    figures.Bytes = file.size();
    figures.MeasuredSeconds = TOutputCheck::ReadDuration(output);
    // A duration of zero or less leaves the rate at -1 and is not divided by; 3,000,000 bytes over
    // 12 s give 2000 kbit/s.
    if (figures.MeasuredSeconds > 0)
        figures.KbitPerSecond = double(figures.Bytes) * 8 / 1000 / figures.MeasuredSeconds;
    return figures;
}

QStringList TOutputFigures::Lines() const
{
    // Without a comparison, the row reads as it always has.
    if (!Reading.Measured && Quality < 0)
        return {};
    QStringList lines;
    if (Bytes >= 0)
        lines << FormatText(
            LoadResString(rsOutputFigures),
            {secondsText(MeasuredSeconds), secondsText(ExpectedSeconds),
             Reading.Measured ? QString::number(Reading.Frames) : QStringLiteral("?"), QString::number(Bytes),
             KbitPerSecond < 0 ? QStringLiteral("?") : QString::number(KbitPerSecond, 'f', 0)});
    // Of leaves Quality at -1, so this line appears only once a caller has set it.
    if (Quality >= 0)
        lines << FormatText(LoadResString(rsTargetFigures), {QString::number(Quality), ssimText(Predicted)});
    if (Reading.Measured)
        lines << FormatText(LoadResString(rsQualityFigures),
                            {ssimText(Reading.SsimAverage), ssimText(Reading.SsimMin),
                             TQualityMeasure::TimeText(Reading.SsimMinAt),
                             QString::number(Reading.PsnrAverage, 'f', 2)});
    return lines;
}

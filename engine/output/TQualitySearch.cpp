#include "engine/output/TQualitySearch.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace {

constexpr double SampleSeconds = 2;
constexpr int MostSamples = 8;
// A sample every this many seconds of source, within the bounds above.
constexpr double SecondsPerSample = 40;
// Enough steps for interpolation to settle next to the target; each costs one set of samples.
constexpr int MostEncodes = 6;
// What one quality step is worth on the decibel scale before two values have been tried: about
// what x264 and x265 show on ordinary video.
constexpr double FirstSlope = -0.35;
// How close above the target, in quality steps, a value may lie for the search to settle on it.
constexpr double NearEnoughSteps = 0.75;
// An identical picture has no finite figure on the decibel scale.
constexpr double MostDecibels = 60;

QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}

// Waits for a sample's encode; false when `stop` asked for the end meanwhile (ffmpeg is ended).
bool waitForEncode(QProcess& ffmpeg, const std::function<bool()>& stop)
{
    while (!ffmpeg.waitForFinished(50)) {
        if (ffmpeg.state() == QProcess::NotRunning)
            return true;
        if (stop && stop()) {
            ffmpeg.kill();
            ffmpeg.waitForFinished(-1);
            return false;
        }
    }
    return true;
}

} // namespace

TQualitySearch::TQualitySearch(const QString& ffmpegPath, const QString& source, double sourceSeconds,
                               TVideoOptions options)
    : FFfmpegPath(ffmpegPath), FSource(source), FSeconds(sourceSeconds)
{
    FArgs = [options = std::move(options), source](int quality, double start, double length,
                                                   const QString& encoded) {
        return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                           QStringLiteral("-loglevel"),    QStringLiteral("error"),
                           QStringLiteral("-ss"),          seconds(start),
                           QStringLiteral("-t"),           seconds(length),
                           QStringLiteral("-i"),           QStringLiteral("file:") + source} +
               options(quality) +
               QStringList{QStringLiteral("-an"), QStringLiteral("-sn"), QStringLiteral("-dn"),
                           QStringLiteral("-y"), QStringLiteral("file:") + encoded};
    };
}

TQualitySearch::TQualitySearch(const QString& ffmpegPath, const QString& source, double start, double seconds,
                               TSampleArgs args)
    : FFfmpegPath(ffmpegPath), FSource(source), FStart(start), FSeconds(seconds), FArgs(std::move(args))
{
}

void TQualitySearch::SetRange(int lowest, int highest)
{
    FLowest = std::min(lowest, highest);
    FHighest = std::max(lowest, highest);
}

double TQualitySearch::Decibels(double ssim)
{
    return ssim >= 1 ? MostDecibels : std::min(MostDecibels, -10 * std::log10(1 - ssim));
}

QList<TQualityWindow> TQualitySearch::Samples(double seconds)
{
    const int count = std::clamp(int(std::lround(seconds / SecondsPerSample)), 2, MostSamples);
    if (seconds <= count * SampleSeconds * 2)
        return {TQualityWindow{0, std::max(0.0, seconds)}};
    QList<TQualityWindow> samples;
    const double spacing = seconds / count;
    for (int i = 0; i < count; ++i)
        samples.append({spacing * (i + 0.5) - SampleSeconds / 2, SampleSeconds});
    return samples;
}

TQualitySearch::TSampleReading TQualitySearch::EncodeAndMeasure(const QStringList& args,
                                                                const QString& encoded, double offset,
                                                                double length) const
{
    TSampleReading result;
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(FFfmpegPath, args);
    if (!waitForEncode(ffmpeg, FStop)) {
        result.Error = LoadResString(rsQualityStopped);
        return result;
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        const QString said = QString::fromUtf8(ffmpeg.readAll()).trimmed().section(QLatin1Char('\n'), -1);
        result.Error = said.isEmpty() ? ffmpeg.errorString() : said;
        return result;
    }
    TQualityMeasure measure(FFfmpegPath, FSource, encoded);
    measure.SetSourceOffset(offset);
    measure.SetPixelFormat(FPixelFormat);
    measure.SetStopCheck(FStop);
    result.Reading = measure.Measure(TQualityMode::full, length);
    if (!result.Reading.Measured)
        result.Error = result.Reading.Error;
    return result;
}

double TQualitySearch::SampleSsim(int quality, QString* error)
{
    if (const auto known = FTried.constFind(quality); known != FTried.cend())
        return *known;
    if (FStop && FStop()) {
        *error = LoadResString(rsQualityStopped);
        return -1;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = folder.errorString();
        return -1;
    }
    // A short sample keeps neither the encoder's threads nor the comparison's busy for long: the
    // samples of one value run side by side, which costs a set little more than its longest sample.
    std::vector<std::future<TSampleReading>> running;
    int index = 0;
    for (const TQualityWindow& sample : Samples(FSeconds)) {
        const QString encoded = folder.filePath(QStringLiteral("sample-%1.mkv").arg(index++));
        const double offset = FStart + sample.Start;
        QStringList args = FArgs(quality, offset, sample.Length, encoded);
        if (args.isEmpty()) {
            *error = LoadResString(rsEncodeFailed);
            break;
        }
        running.push_back(std::async(std::launch::async,
                                     [this, args = std::move(args), encoded, offset, length = sample.Length] {
                                         return EncodeAndMeasure(args, encoded, offset, length);
                                     }));
    }
    double sum = 0;
    qint64 frames = 0;
    for (std::future<TSampleReading>& task : running) {
        const TSampleReading sample = task.get();
        if (!sample.Error.isEmpty()) {
            if (error->isEmpty())
                *error = sample.Error;
            continue;
        }
        sum += sample.Reading.SsimAverage * double(sample.Reading.Frames);
        frames += sample.Reading.Frames;
    }
    if (!error->isEmpty())
        return -1;
    if (frames == 0) {
        *error = LoadResString(rsQualityNoFrames);
        return -1;
    }
    const double ssim = sum / double(frames);
    FTried.insert(quality, ssim);
    return ssim;
}

double TQualitySearch::Slope() const
{
    if (FTried.size() < 2)
        return FirstSlope;
    // The two values tried that lie furthest apart tell the slope least disturbed by noise.
    const double rise = Decibels(FTried.last()) - Decibels(FTried.first());
    const double run = double(FTried.lastKey() - FTried.firstKey());
    const double slope = rise / run;
    return slope < 0 ? slope : FirstSlope; // quality that rose with the value is noise
}

TQualitySearch::TResult TQualitySearch::Find(double target)
{
    TResult result;
    const double wanted = Decibels(target);
    int quality = (FLowest + FHighest) / 2;
    for (int step = 0; step < MostEncodes; ++step) {
        QString error;
        const double ssim = SampleSsim(quality, &error);
        if (ssim < 0) {
            result.Error = FormatText(LoadResString(rsQualityNotMeasured), {error});
            return result;
        }
        // The best value known to reach the target, and the first one known to miss it.
        int good = FLowest - 1;
        int bad = FHighest + 1;
        for (auto it = FTried.cbegin(); it != FTried.cend(); ++it) {
            if (it.value() >= target)
                good = std::max(good, it.key());
            else
                bad = std::min(bad, it.key());
        }
        if (good + 1 >= bad || good == FHighest || bad == FLowest)
            break;
        // A value that reaches the target by less than most of a step leaves the next one up short of
        // it: trying that would cost a set of samples for nothing.
        if (good >= FLowest && Decibels(FTried.value(good)) - wanted < -Slope() * NearEnoughSteps)
            break;
        int next = quality + int(std::lround((wanted - Decibels(ssim)) / Slope()));
        next = std::clamp(next, good + 1, bad - 1);
        if (FTried.contains(next))
            next = (good + bad) / 2;
        if (FTried.contains(next))
            break;
        quality = next;
    }
    // No value tried reaching the target: the one that spends most bits comes closest.
    int chosen = FTried.firstKey();
    for (auto it = FTried.cbegin(); it != FTried.cend(); ++it) {
        if (it.value() >= target)
            chosen = std::max(chosen, it.key());
    }
    result.Found = true;
    result.Encodes = int(FTried.size());
    result.Quality = chosen;
    result.Predicted = FTried.value(chosen);
    return result;
}

int TQualitySearch::Corrected(int tried, double measured, double target) const
{
    const double missing = Decibels(target) - Decibels(measured);
    const int steps = std::max(1, int(std::ceil(missing / -Slope())));
    return std::max(FLowest, tried - steps);
}

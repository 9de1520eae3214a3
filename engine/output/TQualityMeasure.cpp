#include "engine/output/TQualityMeasure.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

// A window shorter than this says little: a few frames either side of a keyframe.
constexpr double WindowSeconds = 2;
// Past this many windows, they grow instead: each is an ffmpeg of its own that seeks and decodes
// from the keyframe before it.
constexpr int MostWindows = 30;
constexpr double SampledShare = 0.1;
// However slow the disk, a window's comparison ends within this bound per second compared.
constexpr int MillisecondsPerSecond = 60000;

QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}

// The value of "key=value" in a line of the metadata filter's output, or a negative number.
double valueOf(const QByteArray& line, const QByteArray& key)
{
    if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != '=')
        return -1;
    bool ok = false;
    const double value = line.sliced(key.size() + 1).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : -1;
}

} // namespace

TQualityMeasure::TQualityMeasure(const QString& ffmpegPath, const QString& source, const QString& output)
    : FFfmpegPath(ffmpegPath), FSource(source), FOutput(output)
{
}

QList<TQualityWindow> TQualityMeasure::Windows(TQualityMode mode, double duration)
{
    if (mode == TQualityMode::off || duration <= 0)
        return {};
    const double sampled = duration * SampledShare;
    const int count = std::clamp(int(std::ceil(sampled / WindowSeconds)), 1, MostWindows);
    const double length = std::max(WindowSeconds, sampled / count);
    // Windows that would cover most of the file anyway save nothing over comparing all of it.
    if (mode == TQualityMode::full || count * length * 2 > duration)
        return {TQualityWindow{0, duration}};
    QList<TQualityWindow> windows;
    const double spacing = duration / count;
    for (int i = 0; i < count; ++i)
        windows.append({spacing * (i + 0.5) - length / 2, length});
    return windows;
}

QString TQualityMeasure::KeyframeArgs(const QList<TQualityWindow>& windows)
{
    if (windows.size() < 2 && (windows.isEmpty() || windows.first().Start <= 0))
        return {};
    // A keyframe a little before the window's start: the output's seek to the start then lands on
    // it whatever the frame rate, and only the frames between are decoded for nothing. A keyframe
    // after the start would send the seek to the one before it.
    constexpr double Lead = 0.1;
    QStringList times;
    for (const TQualityWindow& window : windows)
        times << seconds(std::max(0.0, window.Start - Lead));
    return QStringLiteral("-force_key_frames ") + times.join(u',');
}

QStringList TQualityMeasure::Arguments(const TQualityWindow& window, const QString& statsName) const
{
    // Both pictures start at 0 whatever the containers' first times, so that frame meets frame.
    const QString graph = QStringLiteral("[1:v:0][0:v:0]scale2ref=flags=bicubic[ref][dist];"
                                         "[dist]setpts=PTS-STARTPTS,format=%1[d];"
                                         "[ref]setpts=PTS-STARTPTS,format=%1,split[r1][r2];"
                                         "[d][r1]ssim[m];[m][r2]psnr[m2];[m2]metadata=mode=print:file=%2")
                              .arg(FPixelFormat, statsName);
    // The protocol prefix keeps a name such as "a:b.mp4" from being read as a protocol "a".
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-nostats"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-ss"),
            seconds(window.Start),
            QStringLiteral("-t"),
            seconds(window.Length),
            QStringLiteral("-i"),
            QStringLiteral("file:") + FOutput,
            QStringLiteral("-ss"),
            seconds(FOffset + window.Start),
            QStringLiteral("-t"),
            seconds(window.Length),
            QStringLiteral("-i"),
            QStringLiteral("file:") + FSource,
            QStringLiteral("-filter_complex"),
            graph,
            QStringLiteral("-an"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

bool TQualityMeasure::AddFrames(const QByteArray& stats, double windowStart, TQualityReading& reading,
                                double& squaredErrorSum)
{
    double frameTime = -1;
    const qint64 before = reading.Frames;
    for (const QByteArray& line : stats.split('\n')) {
        if (line.startsWith("frame:")) {
            const qsizetype at = line.indexOf("pts_time:");
            frameTime = at < 0 ? -1 : line.sliced(at + 9).trimmed().toDouble();
            continue;
        }
        if (const double ssim = valueOf(line, QByteArrayLiteral("lavfi.ssim.All")); ssim >= 0) {
            if (reading.Frames == 0 || ssim < reading.SsimMin) {
                reading.SsimMin = ssim;
                reading.SsimMinAt = windowStart + std::max(0.0, frameTime);
            }
            reading.SsimAverage += ssim; // a sum until Finish()
            ++reading.Frames;
        } else if (const double mse = valueOf(line, QByteArrayLiteral("lavfi.psnr.mse_avg")); mse >= 0) {
            squaredErrorSum += mse;
        }
    }
    return reading.Frames > before;
}

TQualityReading TQualityMeasure::Measure(TQualityMode mode, double duration) const
{
    TQualityReading reading;
    double squaredErrorSum = 0;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        reading.Error = FormatText(LoadResString(rsQualityNotMeasured), {folder.errorString()});
        return reading;
    }
    const QString statsName = QStringLiteral("frames.txt");
    const QList<TQualityWindow> windows =
        mode == TQualityMode::sampled && !FWindows.isEmpty() ? FWindows : Windows(mode, duration);
    for (const TQualityWindow& window : windows) {
        QFile::remove(folder.filePath(statsName));
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(folder.path());
        ffmpeg.setStandardInputFile(QProcess::nullDevice());
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(FFfmpegPath, Arguments(window, statsName));
        const qint64 bound = qint64(std::max(1.0, window.Length) * MillisecondsPerSecond);
        qint64 waited = 0;
        while (!ffmpeg.waitForFinished(50)) {
            waited += 50;
            if (ffmpeg.state() == QProcess::NotRunning)
                break;
            if ((FStop && FStop()) || waited > bound) {
                ffmpeg.kill();
                ffmpeg.waitForFinished(-1);
                reading.Error = LoadResString(rsQualityStopped);
                return reading;
            }
        }
        if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
            const QString said = QString::fromUtf8(ffmpeg.readAll()).trimmed().section(QLatin1Char('\n'), -1);
            reading.Error = FormatText(LoadResString(rsQualityNotMeasured),
                                       {said.isEmpty() ? ffmpeg.errorString() : said});
            return reading;
        }
        QFile stats(folder.filePath(statsName));
        if (!stats.open(QIODevice::ReadOnly)) {
            reading.Error = FormatText(LoadResString(rsQualityNotMeasured), {stats.errorString()});
            return reading;
        }
        AddFrames(stats.readAll(), window.Start, reading, squaredErrorSum);
    }
    return Finish(reading, squaredErrorSum);
}

TQualityReading TQualityMeasure::Finish(TQualityReading reading, double squaredErrorSum) const
{
    if (reading.Frames == 0) {
        reading.Error = FormatText(LoadResString(rsQualityNotMeasured), {LoadResString(rsQualityNoFrames)});
        return reading;
    }
    reading.SsimAverage /= double(reading.Frames);
    const double meanSquaredError = squaredErrorSum / double(reading.Frames);
    const double peak = PixelMax();
    reading.PsnrAverage = meanSquaredError <= 0 ? TQualityReading::MaxPsnr
                                                : std::min(TQualityReading::MaxPsnr,
                                                           10 * std::log10(peak * peak / meanSquaredError));
    reading.Measured = true;
    return reading;
}

int TQualityMeasure::PixelMax() const
{
    // ffmpeg's psnr filter gives the squared error in the format's own steps.
    if (FPixelFormat.contains(QStringLiteral("12")))
        return 4095;
    if (FPixelFormat.contains(QStringLiteral("10")))
        return 1023;
    return 255;
}

QString TQualityMeasure::TimeText(double seconds)
{
    const qint64 whole = qint64(std::max(0.0, seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

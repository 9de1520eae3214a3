/*
 * Finds out whether a video encoder can really run here by trying it, not by trusting a list.
 * DeviceProblem goes from the cheap test to the costly one: it opens the device file, then has
 * ffmpeg encode one generated frame and throw the result away. Availability first looks for the
 * encoder in the names that FfmpegEncoders parsed, then applies the same device tests to a
 * hardware row. DeviceName supplies the path for all of them, so a node set for tests replaces the
 * real one throughout.
 */
#include "engine/ffmpeg/TDeviceCheck.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A probe that hangs (a driver that never answers) is given up after this long.
constexpr int ProbeTimeoutMs = 20000;

// ffmpeg applies options by position: the device arguments come before the input, the filter and
// encoder after it.
QStringList probeArguments(const TVideoEncoderRow& row)
{
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                        QStringLiteral("error")};
    args << row.DeviceArgs.split(u' ', Qt::SkipEmptyParts);
    // At 25 frames a second, 0.04 seconds is exactly one frame (25 × 0.04 = 1), so no source file
    // is needed.
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("color=c=black:s=256x256:r=25:d=0.04") << QStringLiteral("-frames:v")
         << QStringLiteral("1");
    if (!row.UploadFilter.isEmpty())
        args << QStringLiteral("-vf") << row.UploadFilter;
    args << QStringLiteral("-c:v") << row.Encoder << QStringLiteral("-f") << QStringLiteral("null")
         << QStringLiteral("-");
    return args;
}

} // namespace

QString& TDeviceCheck::TestNode(TEncoderDevice device)
{
    // One slot per value up to qsv; an enumerator placed after it would index past the end unless
    // the size follows.
    static QString nodes[int(TEncoderDevice::qsv) + 1];
    return nodes[int(device)];
}

void TDeviceCheck::UseDeviceNodeForTests(TEncoderDevice device, const QString& path)
{
    TestNode(device) = path;
}

QString TDeviceCheck::DeviceName(const TVideoEncoderRow& row)
{
    if (const QString& node = TestNode(row.Device); !node.isEmpty())
        return node;
    switch (row.Device) {
    case TEncoderDevice::vaapi:
    case TEncoderDevice::qsv:
        return QStringLiteral("/dev/dri/renderD128");
    case TEncoderDevice::nvenc:
        return QStringLiteral("/dev/nvidia0");
    case TEncoderDevice::none:
        break;
    }
    return {};
}

QString TDeviceCheck::DeviceFileProblem(const QString& device)
{
    if (!QFileInfo::exists(device))
        return FormatText(LoadResString(rsEncoderNoDevice), {device});
    // Opening for reading and writing also catches a device that exists but that this user may not
    // use.
    QFile file(device);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return file.errorString();
    return {};
}

QString TDeviceCheck::DeviceProblem(const TVideoEncoderRow& row, const QString& ffmpegPath)
{
    if (!row.IsHardware())
        return {};
    const QString device = DeviceName(row);
    QString why = DeviceFileProblem(device);
    if (why.isEmpty()) {
        QProcess probe;
        // ffmpeg writes its errors to stderr; merged, they are what readAll returns below.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(ffmpegPath, probeArguments(row));
        // False also when the program could not be started, not only after the timeout.
        if (!probe.waitForFinished(ProbeTimeoutMs)) {
            probe.kill();
            probe.waitForFinished();
            why = probe.errorString();
        } else if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            // Of several lines only the last is kept: "a\nb" gives "b".
            why = QString::fromLocal8Bit(probe.readAll()).trimmed().section(u'\n', -1);
        }
    }
    if (why.isEmpty())
        return {};
    return FormatText(LoadResString(rsDeviceUnusable), {device, row.Caption, why});
}

QStringList TDeviceCheck::FfmpegEncoders(const QString& ffmpegPath)
{
    QProcess ffmpeg;
    ffmpeg.start(ffmpegPath, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    if (!ffmpeg.waitForFinished(ProbeTimeoutMs)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return {};
    }
    // " V....D libx264   libx264 H.264 ...": the flags, then the name.
    static const QRegularExpression line(QStringLiteral("^ [VAS][.A-Z]{5} (\\S+)"));
    QStringList encoders;
    for (const QString& text : QString::fromLocal8Bit(ffmpeg.readAllStandardOutput()).split(u'\n')) {
        if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
            encoders << match.captured(1);
    }
    return encoders;
}

// `encoders` is passed in so that one listing can serve many rows; an empty list makes every row
// but a copy unavailable. A hardware row starts a trial encode here, which can block for up to
// ProbeTimeoutMs.
QString TDeviceCheck::Availability(const TVideoEncoderRow& row, const QString& ffmpegPath,
                                   const QStringList& encoders)
{
    if (!row.IsCopy() && !encoders.contains(row.Encoder))
        return FormatText(LoadResString(rsEncoderNotInFfmpeg), {row.Encoder});
    if (row.IsHardware()) {
        const QString device = DeviceName(row);
        if (!DeviceFileProblem(device).isEmpty())
            return FormatText(LoadResString(rsEncoderNoDevice), {device});
        if (!DeviceProblem(row, ffmpegPath).isEmpty())
            return FormatText(LoadResString(rsEncoderNoDevice), {device});
    }
    return LoadResString(rsEncoderAvailable);
}

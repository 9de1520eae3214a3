#include "engine/TOutputCheck.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ProbeTimeoutMs = 30000;

// What probeDuration gives when ffprobe cannot be started at all.
constexpr double NotProbed = -2;

// The duration ffprobe reads from the container of `path`, or a negative value: NotProbed when
// there is no ffprobe to run.
double probeDuration(const QString& ffprobe, const QString& path)
{
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("format=duration"), QStringLiteral("-of"),
                          QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    if (!probe.waitForStarted())
        return NotProbed;
    if (!probe.waitForFinished(ProbeTimeoutMs)) {
        probe.kill();
        probe.waitForFinished();
        return -1;
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : -1;
}

} // namespace

double TOutputCheck::ExpectedSeconds(double sourceSeconds) const
{
    const double rest = sourceSeconds > 0 ? std::max(0.0, sourceSeconds - Start) : -1;
    if (Length < 0)
        return rest;
    return rest < 0 ? Length : std::min(Length, rest);
}

bool TOutputCheck::Passes(const QString& ffprobe, double sourceSeconds) const
{
    const QFileInfo info(Output);
    if (!info.isFile() || info.size() <= 0)
        return false;
    const double actual = probeDuration(ffprobe, Output);
    // Without ffprobe nothing more can be told of the file: it is not failed (and removed) for that.
    if (actual == NotProbed)
        return true;
    if (actual < 0)
        return false;
    const double expected = ExpectedSeconds(sourceSeconds);
    if (!CheckLength || expected < 0)
        return true;
    return std::abs(actual - expected) <= std::max(1.0, 0.02 * expected);
}

bool TOutputCheck::PassesForSource(const QString& ffprobe, const QString& source) const
{
    if (!QFileInfo(Output).isFile())
        return false; // no need to read the source
    // A source whose length cannot be read leaves only the trim length to compare with.
    return Passes(ffprobe, std::max(0.0, probeDuration(ffprobe, source)));
}

QString TOutputCheck::FfprobeBeside(const QString& ffmpegPath)
{
    const QFileInfo info(ffmpegPath);
    const QString suffix = info.suffix();
    return info.path() + QStringLiteral("/ffprobe") + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

double TOutputCheck::ReadFfmpegTime(const QString& text, bool* ok)
{
    static const QRegularExpression clock(QStringLiteral("^(-?)(?:(\\d+):)?(\\d+):(\\d+(?:\\.\\d*)?)$"));
    static const QRegularExpression plain(QStringLiteral("^(-?)(\\d+(?:\\.\\d*)?)(s|ms|us)?$"));
    *ok = false;
    const QString t = text.trimmed();
    double seconds = 0;
    bool negative = false;
    if (const QRegularExpressionMatch m = clock.match(t); m.hasMatch()) {
        negative = !m.captured(1).isEmpty();
        seconds = m.captured(2).toDouble() * 3600 + m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
    } else if (const QRegularExpressionMatch p = plain.match(t); p.hasMatch()) {
        negative = !p.captured(1).isEmpty();
        seconds = p.captured(2).toDouble();
        if (p.captured(3) == QStringLiteral("ms"))
            seconds /= 1000;
        else if (p.captured(3) == QStringLiteral("us"))
            seconds /= 1000000;
    } else {
        return 0;
    }
    *ok = true;
    return negative ? -seconds : seconds;
}

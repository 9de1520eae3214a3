// Ten generated 1080p clips converted to HEVC (x265) and to AV1 (SVT-AV1, 10-bit) by taviencoder-cli
// and by HandBrakeCLI, the same encoder at the same preset and constant quality, into Matroska with
// stereo AAC at 128 kbit/s. Both convert one file at a time, pinned to the same processor cores, so
// that each encoder has the same threads; HandBrakeCLI's picture filters (crop detection,
// deinterlacing, comb detection) are switched off, since ours applies none. The rounds alternate
// which program goes first. Reports per codec the wall time of each batch, the ratio ours ÷
// HandBrakeCLI per round as median (min-max), the same of the processor time (user and system, of
// every process each program ran: on a shared machine it tells the work apart from the waiting),
// and whether the outputs are comparable: the mean SSIM
// of ours and theirs against the source within 0.002, the batch's bytes within 3 %.
//
// Run: bench/run.sh bench_codecs             (builds build-bench, then runs this program)
//      build-bench/bench/bench_codecs [ROUNDS] [CLI] [SECONDS] [CORES]
//      (CLI defaults to ../bin/taviencoder-cli; clips of SECONDS seconds, 2 by default; CORES
//      processor cores to pin to, 4 by default)

#include "BenchStats.h"
#include "CliBatchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int ClipCount = 10;
constexpr int MinimumRounds = 3;
constexpr double SsimTolerance = 0.002;
constexpr double SizeTolerance = 0.03;

// One codec both programs have, at settings that ask the encoder for the same thing.
struct TCodecCase
{
    const char* Title;
    const char* OurCodec;     // --video-codec
    int Quality;              // our --quality and HandBrakeCLI's -q: the encoder's crf
    const char* TheirEncoder; // HandBrakeCLI's -e
    const char* TheirPreset;  // the preset our row encodes with, in HandBrakeCLI's words
};

const TCodecCase Cases[] = {
    {"HEVC (x265, medium, crf 28)", "hevc", 28, "x265", "medium"},
    {"AV1 (SVT-AV1 10-bit, preset 8, crf 35)", "av1", 35, "svt_av1_10bit", "8"},
};

// Seconds of a run: wall time, and processor time of it and every process it waited for.
struct TCost
{
    double Wall = 0;
    double Cpu = 0;

    TCost& operator+=(const TCost& other)
    {
        Wall += other.Wall;
        Cpu += other.Cpu;
        return *this;
    }
};

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `program` pinned to the first `cores` processors; stops the benchmark when it fails.
TCost runPinned(const QString& program, const QStringList& args, int cores)
{
    const double cpuBefore = childrenCpuSeconds();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("taskset"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("0-%1").arg(cores - 1), program} + args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        QTextStream(stderr) << process.readAll() << Qt::endl;
        qFatal("%s failed", qPrintable(program));
    }
    return {timer.nsecsElapsed() / 1e9, childrenCpuSeconds() - cpuBefore};
}

// Converts every clip with HandBrakeCLI, one after another, into `outputDir`.
TCost runTheirs(const TCodecCase& codec, const QStringList& clips, const QString& outputDir, int cores)
{
    TCost seconds;
    for (const QString& clip : clips) {
        const QString output = outputDir + u'/' + QFileInfo(clip).completeBaseName() + QStringLiteral(".mkv");
        seconds += runPinned(QStringLiteral("HandBrakeCLI"),
                             {QStringLiteral("-i"),
                              clip,
                              QStringLiteral("-o"),
                              output,
                              QStringLiteral("-f"),
                              QStringLiteral("av_mkv"),
                              QStringLiteral("-e"),
                              QString::fromLatin1(codec.TheirEncoder),
                              QStringLiteral("--encoder-preset"),
                              QString::fromLatin1(codec.TheirPreset),
                              QStringLiteral("-q"),
                              QString::number(codec.Quality),
                              QStringLiteral("--cfr"),
                              QStringLiteral("-r"),
                              QStringLiteral("25"),
                              QStringLiteral("-E"),
                              QStringLiteral("av_aac"),
                              QStringLiteral("-B"),
                              QStringLiteral("128"),
                              QStringLiteral("-6"),
                              QStringLiteral("stereo"),
                              QStringLiteral("--crop-mode"),
                              QStringLiteral("none"),
                              QStringLiteral("--no-deinterlace"),
                              QStringLiteral("--no-decomb"),
                              QStringLiteral("--no-comb-detect"),
                              QStringLiteral("--non-anamorphic")},
                             cores);
    }
    return seconds;
}

QStringList ourOptions(const TCodecCase& codec, const QString& settings)
{
    return {QStringLiteral("--settings"),      settings,
            QStringLiteral("--jobs"),          QStringLiteral("1"),
            QStringLiteral("--video-codec"),   QString::fromLatin1(codec.OurCodec),
            QStringLiteral("--container"),     QStringLiteral("mkv"),
            QStringLiteral("--audio-codec"),   QStringLiteral("aac"),
            QStringLiteral("--audio-bitrate"), QStringLiteral("128"),
            QStringLiteral("--quality"),       QString::number(codec.Quality)};
}

TCost runOurs(const QString& cli, const TCodecCase& codec, const QString& settings, const QStringList& clips,
              int cores)
{
    return runPinned(cli, ourOptions(codec, settings) + clips, cores);
}

// The ffmpeg line ours runs for `clip`, as its dry run prints it.
QString ourLine(const QString& cli, const TCodecCase& codec, const QString& settings, const QString& clip)
{
    QProcess dryRun;
    dryRun.start(cli, ourOptions(codec, settings) + QStringList{QStringLiteral("--dry-run"), clip});
    dryRun.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(dryRun.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u'"'))
            return line;
    }
    return {};
}

// The mean SSIM ("All") of `output` against `source`, as ffmpeg's ssim filter gives it.
double ssimOf(const QString& output, const QString& source)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), output,
                  QStringLiteral("-i"), source, QStringLiteral("-lavfi"),
                  QStringLiteral("[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]ssim"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    ffmpeg.waitForFinished(-1);
    static const QRegularExpression all(QStringLiteral("All:([0-9.]+)"));
    const QRegularExpressionMatch match = all.match(QString::fromLocal8Bit(ffmpeg.readAll()));
    if (!match.hasMatch())
        qFatal("no SSIM for %s", qPrintable(output));
    return match.captured(1).toDouble();
}

struct TBatchQuality
{
    double MeanSsim = 0;
    qint64 Bytes = 0;
};

TBatchQuality qualityOf(const QString& outputDir, const QStringList& clips)
{
    TBatchQuality quality;
    for (const QString& clip : clips) {
        const QString output = outputDir + u'/' + QFileInfo(clip).completeBaseName() + QStringLiteral(".mkv");
        if (!QFileInfo::exists(output))
            qFatal("missing output %s", qPrintable(output));
        quality.MeanSsim += ssimOf(output, clip) / clips.size();
        quality.Bytes += QFileInfo(output).size();
    }
    return quality;
}

void clearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

void measureCodec(QTextStream& out, const QString& cli, const TCodecCase& codec, const QStringList& clips,
                  const QTemporaryDir& work, int rounds, int cores)
{
    const QString ourDir = work.filePath(QStringLiteral("ours"));
    const QString theirDir = work.filePath(QStringLiteral("theirs"));
    const QString settings = CliBatchKit::WriteSettings(work, ourDir, [](JsonValue&) {});
    out << QStringLiteral("%1, ours: %2")
               .arg(QString::fromLatin1(codec.Title), ourLine(cli, codec, settings, clips.first()))
        << Qt::endl;
    std::vector<double> ours, theirs, ratios, ourCpu, theirCpu, cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool ourTurn = (round + turn) % 2 == 0;
            clearFolder(ourTurn ? ourDir : theirDir);
            const TCost cost = ourTurn ? runOurs(cli, codec, settings, clips, cores)
                                       : runTheirs(codec, clips, theirDir, cores);
            (ourTurn ? ours : theirs).push_back(cost.Wall);
            (ourTurn ? ourCpu : theirCpu).push_back(cost.Cpu);
            out << QStringLiteral("%1, round %2 %3: wall %4 s, CPU %5 s")
                       .arg(QString::fromLatin1(codec.Title))
                       .arg(round + 1)
                       .arg(ourTurn ? QStringLiteral("ours  ") : QStringLiteral("theirs"))
                       .arg(cost.Wall, 0, 'f', 2)
                       .arg(cost.Cpu, 0, 'f', 2)
                << Qt::endl;
        }
        ratios.push_back(ours.back() / theirs.back());
        cpuRatios.push_back(ourCpu.back() / theirCpu.back());
    }
    const TBatchQuality ourQuality = qualityOf(ourDir, clips);
    const TBatchQuality theirQuality = qualityOf(theirDir, clips);
    const double sizeGap = double(ourQuality.Bytes) / double(theirQuality.Bytes) - 1;
    const bool comparable = std::abs(ourQuality.MeanSsim - theirQuality.MeanSsim) <= SsimTolerance &&
                            std::abs(sizeGap) <= SizeTolerance;
    using CliBatchKit::Median;
    out << QStringLiteral("%1: %2 clips, %3 rounds, %4 cores")
               .arg(QString::fromLatin1(codec.Title))
               .arg(clips.size())
               .arg(rounds)
               .arg(cores)
        << Qt::endl;
    out << QStringLiteral("  wall ours %1 s, HandBrakeCLI %2 s (medians); ours / HandBrakeCLI per round %3")
               .arg(Median(ours), 0, 'f', 2)
               .arg(Median(theirs), 0, 'f', 2)
               .arg(BenchStats::SpreadText(BenchStats::SpreadOf(ratios), 3))
        << Qt::endl;
    out << QStringLiteral("  CPU ours %1 s, HandBrakeCLI %2 s (medians); ours / HandBrakeCLI per round %3")
               .arg(Median(ourCpu), 0, 'f', 2)
               .arg(Median(theirCpu), 0, 'f', 2)
               .arg(BenchStats::SpreadText(BenchStats::SpreadOf(cpuRatios), 3))
        << Qt::endl;
    out << QStringLiteral("  SSIM ours %1, HandBrakeCLI %2; bytes ours %3, HandBrakeCLI %4 (%5 %); %6")
               .arg(ourQuality.MeanSsim, 0, 'f', 4)
               .arg(theirQuality.MeanSsim, 0, 'f', 4)
               .arg(ourQuality.Bytes)
               .arg(theirQuality.Bytes)
               .arg(100 * sizeGap, 0, 'f', 1)
               .arg(comparable ? QStringLiteral("comparable") : QStringLiteral("NOT comparable"))
        << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = std::max(MinimumRounds, argc > 1 ? atoi(argv[1]) : 0);
    const QString cli = CliBatchKit::CliPath(argc, argv);
    const int seconds = std::max(1, argc > 3 ? atoi(argv[3]) : 2);
    const int cores = std::max(1, argc > 4 ? atoi(argv[4]) : 4);
    if (cli.isEmpty()) {
        out << "taviencoder-cli not found" << Qt::endl;
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("HandBrakeCLI")).isEmpty()) {
        out << "HandBrakeCLI not found (Debian's package handbrake-cli)" << Qt::endl;
        return 1;
    }
    QTemporaryDir work;
    const QStringList clips =
        CliBatchKit::MakeClips(work, ClipCount, seconds, QStringLiteral("testsrc2=size=1920x1080:rate=25"));
    for (const TCodecCase& codec : Cases)
        measureCodec(out, cli, codec, clips, work, rounds, cores);
    return 0;
}

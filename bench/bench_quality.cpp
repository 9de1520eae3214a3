// What the quality check and the target-quality mode cost, on generated 1080p clips of different
// content (one per kind, up to ten). Per clip, in interleaved order: a plain constant-quality x264
// encode at its default preset (with the keyframes the program's pass places for a sampled check),
// the sampled and the full check of that output, and the target mode
// (the search on samples, the whole file at the value found, measured in full, once more at the
// corrected value when it falls short). Reports median (min-max) over the clips of:
//   sampled check ÷ encode (aim <= 0.15), full check ÷ encode (aim <= 0.5),
//   target mode ÷ plain encode (aim <= 1.8), |predicted - measured| SSIM (aim <= 0.003).
//
// Run: bench/run.sh bench_quality                 (builds build-bench, then runs this program)
//      build-bench/bench/bench_quality [CLIPS] [SECONDS] [TARGET]   (defaults 10, 60, 0.97)

#include "BenchStats.h"
#include "engine/output/TQualityMeasure.h"
#include "engine/output/TQualitySearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Kinds of picture, from still to hard: each asks the encoder for a different number of bits.
const char* const Pictures[] = {
    "smptehdbars=size=1920x1080:rate=25",
    "testsrc2=size=1920x1080:rate=25",
    "mandelbrot=size=1920x1080:rate=25",
    "life=size=1920x1080:rate=25:mold=10:ratio=0.5:death_color=#202020:life_color=#e0c080",
    "cellauto=size=1920x1080:rate=25:rule=110",
    "testsrc=size=1920x1080:rate=25",
    "rgbtestsrc=size=1920x1080:rate=25,hue=H=t*20",
    "testsrc2=size=1920x1080:rate=25,noise=alls=30:allf=t",
    "mandelbrot=size=1920x1080:rate=25:start_scale=0.5,noise=alls=10:allf=t",
    "smptehdbars=size=1920x1080:rate=25,rotate=a=t/5",
};

QString ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

bool run(const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpeg(),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QStringList x264(int quality)
{
    return {QStringLiteral("-c:v"),   QStringLiteral("libx264"),  QStringLiteral("-crf"),
            QString::number(quality), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
}

// Seconds that `work` takes.
template <typename Work> double timed(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void print(const char* what, const std::vector<double>& values, double aim)
{
    std::printf("%-34s %s   aim <= %.3f\n", what,
                qPrintable(BenchStats::SpreadText(BenchStats::SpreadOf(values), 4)), aim);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int clips = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 10) : 10;
    const double seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 60;
    const double target = argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 0.97;
    QTemporaryDir folder;
    std::vector<double> sampledShare, fullShare, targetShare, predictionError;
    for (int clip = 0; clip < clips; ++clip) {
        const QString source = folder.filePath(QStringLiteral("source-%1.mkv").arg(clip));
        const QString picture = QString::fromLatin1(Pictures[clip]);
        // Nearly lossless, so that the figures speak of our encode, not of the source's.
        if (!run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  picture + QStringLiteral(",trim=duration=") + QString::number(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-crf"), QStringLiteral("4"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source})) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(picture));
            return 1;
        }
        const QString plain = folder.filePath(QStringLiteral("plain-%1.mp4").arg(clip));
        // As the program's pass for a sampled check: a keyframe just before each window.
        const QStringList keyframes =
            TQualityMeasure::KeyframeArgs(TQualityMeasure::Windows(TQualityMode::sampled, seconds))
                .split(u' ', Qt::SkipEmptyParts);
        const double encode = timed([&] {
            run(QStringList{QStringLiteral("-i"), source} + x264(23) + keyframes + QStringList{plain});
        });
        TQualityMeasure measure(ffmpeg(), source, plain);
        TQualityReading sampled, full;
        const double sampledTime = timed([&] { sampled = measure.Measure(TQualityMode::sampled, seconds); });
        const double fullTime = timed([&] { full = measure.Measure(TQualityMode::full, seconds); });

        TQualitySearch search(ffmpeg(), source, seconds, &x264);
        TQualitySearch::TResult found;
        TQualityReading whole, first;
        int quality = 0;
        const double targetTime = timed([&] {
            found = search.Find(target);
            quality = found.Quality;
            for (int pass = 0; pass < 2; ++pass) {
                const QString output =
                    folder.filePath(QStringLiteral("target-%1-%2.mp4").arg(clip).arg(pass));
                run(QStringList{QStringLiteral("-i"), source} + x264(quality) + QStringList{output});
                whole = TQualityMeasure(ffmpeg(), source, output).Measure(TQualityMode::full, seconds);
                if (pass == 0)
                    first = whole; // what the search predicted
                if (!whole.Measured || whole.SsimAverage >= target)
                    break;
                quality = search.Corrected(quality, whole.SsimAverage, target);
            }
        });
        std::printf("%-40.40s encode %6.1f s  sampled %.4f (%5.1f s)  full %.4f (%5.1f s)  target: crf %d "
                    "(%d sample sets) predicted %.4f measured %.4f at crf %d, %6.1f s\n",
                    qPrintable(picture), encode, sampled.SsimAverage, sampledTime, full.SsimAverage, fullTime,
                    found.Quality, found.Encodes, found.Predicted, whole.SsimAverage, quality, targetTime);
        std::fflush(stdout);
        sampledShare.push_back(sampledTime / encode);
        fullShare.push_back(fullTime / encode);
        targetShare.push_back(targetTime / encode);
        predictionError.push_back(std::abs(found.Predicted - first.SsimAverage));
    }
    print("sampled check / encode", sampledShare, 0.15);
    print("full check / encode", fullShare, 0.5);
    print("target mode / plain encode", targetShare, 1.8);
    print("|predicted - measured| SSIM", predictionError, 0.003);
    return 0;
}

// The same batch of ten generated clips converted by taviencoder-cli with --jobs 1, 2 and 4, the
// three in turn each round (the order rotates); prints the median wall times and the ratios of
// --jobs 2 and --jobs 4 against --jobs 1, with the machine's core count.
//
// Run: bench/run.sh bench_cli_jobs             (builds build-bench, then runs this program)
//      build-bench/bench/bench_cli_jobs [ROUNDS] [CLI]   (CLI defaults to ../bin/taviencoder-cli)

#include "CliBatchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int ClipCount = 10;
constexpr int ClipSeconds = 8;
// The 1 has to stay first: main takes wall[0] as the base of the ratios.
constexpr int JobCounts[] = {1, 2, 4};

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// Returns the wall time of one CLI run in seconds, process start included. Both outputs go to the
// null device, so no time is spent here reading pipes.
double runBatch(const QString& cli, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(cli, args);
    // -1 waits without a time limit, since a batch may be long. The wait also returns false when
    // the CLI could not be started. Any failure ends the benchmark, so the time of a broken batch
    // never enters the medians.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("the batch failed");
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Three rounds by default. A zero, a negative number or text that atoi reads as 0 becomes one
    // round, which keeps the vectors given to Median from being empty.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString cli = CliBatchKit::CliPath(argc, argv);
    if (cli.isEmpty()) {
        out << L("taviencoder-cli not found") << Qt::endl;
        return 1;
    }

    QTemporaryDir work;
    const QString outputDir = work.filePath(L("out"));
    // The clips and the settings are made once, before any timer starts, and every run converts
    // the same ones.
    const QStringList clips =
        CliBatchKit::MakeClips(work, ClipCount, ClipSeconds, L("testsrc2=size=1280x720:rate=25"));
    const QString settingsPath = CliBatchKit::WriteSettings(work, outputDir, [](JsonValue& settings) {
        settings.setMember(L("BitRate"), JsonValue::makeInt(4000));
    });

    // One list of times per entry of JobCounts, under the same index.
    std::vector<double> wall[std::size(JobCounts)];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < int(std::size(JobCounts)); ++turn) {
            // Rotates the starting point so that no job count always runs first: round 0 runs 1,
            // 2, 4, round 1 runs 2, 4, 1 and round 2 runs 4, 1, 2.
            const int which = (round + turn) % int(std::size(JobCounts));
            // Removes the outputs of the previous run, so that each run starts without them; this
            // happens outside the timed part.
            QDir(outputDir).removeRecursively();
            const double seconds = runBatch(cli, QStringList{L("--settings"), settingsPath, L("--jobs"),
                                                             QString::number(JobCounts[which])} +
                                                     clips);
            wall[which].push_back(seconds);
            out << QStringLiteral("round %1 --jobs %2: %3 s")
                       .arg(round + 1)
                       .arg(JobCounts[which])
                       .arg(seconds, 0, 'f', 2)
                << Qt::endl;
        }
    }
    const double one = CliBatchKit::Median(wall[0]);
    out << QStringLiteral("%1 clips of %2 s (1280x720), %3 rounds (medians), %4 cores")
               .arg(ClipCount)
               .arg(ClipSeconds)
               .arg(rounds)
               .arg(QThread::idealThreadCount())
        << Qt::endl;
    // A ratio below 1 means a shorter batch: medians of 20 s for one job and 12 s for two give
    // 0.600. The first line is always 1.000.
    for (int i = 0; i < int(std::size(JobCounts)); ++i) {
        out << QStringLiteral("--jobs %1: wall %2 s, ratio to --jobs 1: %3")
                   .arg(JobCounts[i])
                   .arg(CliBatchKit::Median(wall[i]), 0, 'f', 2)
                   .arg(CliBatchKit::Median(wall[i]) / one, 0, 'f', 3)
            << Qt::endl;
    }
    return 0;
}

// One long file converted by one program confined to three cores, against four programs each
// confined to three cores of its own sharing its parts (--split, --shard k/4): the wall times and
// the speed-up; the joined and the unsplit output's SSIM against the source at the same constant
// quality, and their sizes; and the cost of planning the parts of a file of about 1 GB.
//
// Run: bench/run.sh bench_split                 (builds build-bench, then runs this program)
//      build-bench/bench/bench_split [MINUTES] [CLI]   (2 minutes of 1080p unless told)

#include "CliBatchKit.h"
#include "engine/ffmpeg/TSplitPlan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <vector>

namespace {

constexpr int Programs = 4;
constexpr int CoresEach = 3;

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

void ffmpeg(const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(L("ffmpeg"), QStringList{L("-v"), L("error"), L("-y")} + args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("ffmpeg failed");
}

// taviencoder-cli on cores [first, first + CoresEach), started now.
QProcess* startCli(const QString& cli, int firstCore, const QStringList& args)
{
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(
        L("taskset"),
        QStringList{L("-c"), QStringLiteral("%1-%2").arg(firstCore).arg(firstCore + CoresEach - 1), cli} +
            args);
    return process;
}

void finish(QProcess* process)
{
    if (!process->waitForFinished(-1) || process->exitStatus() != QProcess::NormalExit ||
        process->exitCode() != 0)
        qFatal("a program failed");
    delete process;
}

double averageSsim(const QString& a, const QString& b)
{
    QProcess process;
    process.start(L("ffmpeg"), {L("-i"), a, L("-i"), b, L("-lavfi"), L("ssim"), L("-f"), L("null"), L("-")});
    process.waitForFinished(-1);
    static const QRegularExpression all(L(" All:([0-9.]+)"));
    const QRegularExpressionMatch match = all.match(QString::fromUtf8(process.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The machine's load over the last minute: the times mean little on a machine that is busy already.
QString loadAverage()
{
    QFile file(L("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).section(u' ', 0, 0) : L("?");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const QString cli = CliBatchKit::CliPath(argc, argv);
    if (cli.isEmpty() || QStandardPaths::findExecutable(L("taskset")).isEmpty()) {
        out << L("taviencoder-cli or taskset not found") << Qt::endl;
        return 1;
    }
    QTemporaryDir work;
    const QString source = work.filePath(L("source.mkv"));
    const QString length = QString::number(minutes * 60);
    ffmpeg({L("-f"), L("lavfi"), L("-i"), L("testsrc2=size=1920x1080:rate=25:duration=") + length, L("-f"),
            L("lavfi"), L("-i"), L("sine=frequency=440:duration=") + length, L("-c:v"), L("libx264"),
            L("-preset"), L("veryfast"), L("-g"), L("50"), L("-c:a"), L("flac"), source});
    const QString settings = CliBatchKit::WriteSettings(work, work.filePath(L("unused")), [](JsonValue& s) {
        s.setMember(L("RateMode"), JsonValue::makeInt(1)); // constant quality, as parts are meant to be
    });
    const double partSeconds = minutes * 60.0 / Programs;

    const QString loadBefore = loadAverage();
    QElapsedTimer timer;
    timer.start();
    finish(
        startCli(cli, 0, {L("--settings"), settings, L("--output-dir"), work.filePath(L("whole")), source}));
    const double whole = timer.nsecsElapsed() / 1e9;

    timer.restart();
    std::vector<QProcess*> programs;
    for (int k = 0; k < Programs; ++k)
        programs.push_back(startCli(cli, CoresEach * (k + 1),
                                    {L("--settings"), settings, L("--output-dir"), work.filePath(L("split")),
                                     L("--split"), QString::number(partSeconds), L("--shard"),
                                     QStringLiteral("%1/%2").arg(k).arg(Programs), source}));
    for (QProcess* program : programs)
        finish(program);
    const double split = timer.nsecsElapsed() / 1e9;
    out << QStringLiteral("load average (1 min) before %1, after %2").arg(loadBefore, loadAverage())
        << Qt::endl;

    const QString wholeOutput = work.filePath(L("whole/source.mp4"));
    const QString splitOutput = work.filePath(L("split/source.mp4"));
    out << QStringLiteral("%1 min 1080p, one program on %2 cores: %3 s; %4 programs on %2 cores each: %5 s; "
                          "speed-up %6 (ideal %4)")
               .arg(minutes)
               .arg(CoresEach)
               .arg(whole, 0, 'f', 1)
               .arg(Programs)
               .arg(split, 0, 'f', 1)
               .arg(whole / split, 0, 'f', 2)
        << Qt::endl;
    const double wholeSsim = averageSsim(wholeOutput, source);
    const double splitSsim = averageSsim(splitOutput, source);
    out << QStringLiteral("SSIM against the source: unsplit %1, joined %2 (difference %3); joined against "
                          "unsplit %4; size of the joined %5 % of the unsplit")
               .arg(wholeSsim, 0, 'f', 5)
               .arg(splitSsim, 0, 'f', 5)
               .arg(splitSsim - wholeSsim, 0, 'f', 5)
               .arg(averageSsim(splitOutput, wholeOutput), 0, 'f', 5)
               .arg(100.0 * double(QFileInfo(splitOutput).size()) / double(QFileInfo(wholeOutput).size()), 0,
                    'f', 2)
        << Qt::endl;

    // About 1 GB: the source at a high rate, repeated by copying its packets.
    const QString dense = work.filePath(L("dense.mkv"));
    ffmpeg({L("-f"), L("lavfi"), L("-i"), L("testsrc2=size=1920x1080:rate=25:duration=60"), L("-c:v"),
            L("libx264"), L("-preset"), L("ultrafast"), L("-qp"), L("8"), L("-g"), L("50"), dense});
    const qint64 denseSize = QFileInfo(dense).size();
    const QString big = work.filePath(L("big.mkv"));
    ffmpeg({L("-stream_loop"),
            QString::number(std::max<qint64>(0, (1LL << 30) / std::max<qint64>(1, denseSize))), L("-i"),
            dense, L("-c"), L("copy"), big});
    for (const char* pass : {"first read", "again"}) {
        timer.restart();
        const std::optional<TSplitPlan> plan = TSplitPlan::ForFile(big, 60);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!plan)
            qFatal("the big file cannot be planned");
        out << QStringLiteral("planning %1 MB (%2 frames, %3 parts), %4: %5 s")
                   .arg(QFileInfo(big).size() / 1000000)
                   .arg(plan->Frames)
                   .arg(plan->Parts.size())
                   .arg(L(pass))
                   .arg(seconds, 0, 'f', 3)
            << Qt::endl;
    }
    return 0;
}

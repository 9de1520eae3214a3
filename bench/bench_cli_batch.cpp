// A batch of ten generated clips, converted twice per round: by taviencoder-cli, and by a plain
// shell script that runs the command lines the CLI's --dry-run prints, one after another. Two sets:
// clips of 8 s, and clips of 2 s, where what the CLI does per file besides ffmpeg weighs most.
// Reports per set the wall times, the ratio CLI / script of each round as median (min-max), and the
// CLI's own CPU time beside the CPU time of the ffmpeg processes it ran. The rounds (at least five)
// alternate the order.
//
// Run: bench/run.sh bench_cli_batch            (builds build-bench, then runs this program)
//      build-bench/bench/bench_cli_batch [ROUNDS] [CLI]   (CLI defaults to ../bin/taviencoder-cli)

#include "BenchStats.h"
#include "CliBatchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int ClipCount = 10;
constexpr int ClipSetSeconds[] = {8, 2};
constexpr int MinimumRounds = 5;

struct Measure
{
    double wallSeconds = 0;
    double selfCpuSeconds = 0;     // the started process itself
    double childrenCpuSeconds = 0; // everything it waited for (the ffmpeg processes)
};

// Starts `args` with its output discarded and waits for it without reaping first, so that the
// process's own CPU time can still be read apart from its children's.
Measure runMeasured(const QStringList& args, const QString& workDir)
{
    std::vector<QByteArray> storage;
    for (const QString& arg : args)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray dir = workDir.toLocal8Bit();
    if (chdir(dir.constData()) != 0)
        qFatal("cannot enter %s", dir.constData());

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    siginfo_t info{};
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    Measure measure;
    measure.wallSeconds = timer.nsecsElapsed() / 1e9;

    // Fields 14 to 17 of /proc/PID/stat: utime, stime, cutime, cstime, in clock ticks.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double tick = double(sysconf(_SC_CLK_TCK));
        measure.selfCpuSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick;
        measure.childrenCpuSeconds = (fields.at(13).toDouble() + fields.at(14).toDouble()) / tick;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", argv[0]);
    return measure;
}

void clearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Converts a set of ClipCount clips of `clipSeconds` seconds `rounds` times each way and reports it.
void measureSet(QTextStream& out, const QString& cli, int clipSeconds, int rounds)
{
    QTemporaryDir work;
    const QString outputDir = work.filePath(QStringLiteral("out"));
    const QStringList clips =
        CliBatchKit::MakeClips(work, ClipCount, clipSeconds, QStringLiteral("testsrc=size=320x240:rate=25"));
    const QString settingsPath = CliBatchKit::WriteSettings(work, outputDir, [](JsonValue& settings) {
        settings.setMember(QStringLiteral("Resolution"),
                           JsonValue::makeString(QStringLiteral("NTSC 720x480")));
        settings.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(1500));
    });

    // The script: the dry run's command lines as they stand, in order.
    QProcess dryRun;
    dryRun.start(cli, QStringList{QStringLiteral("--dry-run"), QStringLiteral("--settings"), settingsPath} +
                          clips);
    dryRun.waitForFinished();
    QStringList script{QStringLiteral("set -e")};
    for (const QString& line : QString::fromUtf8(dryRun.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u'"'))
            script << line + QStringLiteral(" </dev/null >/dev/null 2>&1");
    }
    if (script.size() != ClipCount + 1)
        qFatal("unexpected dry-run output");
    const QString scriptPath = work.filePath(QStringLiteral("batch.sh"));
    {
        QFile file(scriptPath);
        file.open(QIODevice::WriteOnly);
        file.write(script.join(u'\n').toUtf8() + '\n');
    }

    std::vector<double> scriptWall, cliWall, cliSelf, cliChildren, scriptChildren, ratios;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool cliTurn = (round + turn) % 2 == 0;
            clearFolder(outputDir);
            const Measure m =
                cliTurn ? runMeasured(QStringList{cli, QStringLiteral("--settings"), settingsPath} + clips,
                                      work.path())
                        : runMeasured({QStringLiteral("/bin/bash"), scriptPath}, work.path());
            if (QDir(outputDir).entryList(QDir::Files).size() != ClipCount)
                qFatal("the batch did not write every output");
            if (cliTurn) {
                cliWall.push_back(m.wallSeconds);
                cliSelf.push_back(m.selfCpuSeconds);
                cliChildren.push_back(m.childrenCpuSeconds);
            } else {
                scriptWall.push_back(m.wallSeconds);
                scriptChildren.push_back(m.childrenCpuSeconds);
            }
            out << QStringLiteral("%1 s clips, round %2 %3: wall %4 s, own CPU %5 s, ffmpeg CPU %6 s")
                       .arg(clipSeconds)
                       .arg(round + 1)
                       .arg(cliTurn ? QStringLiteral("cli   ") : QStringLiteral("script"))
                       .arg(m.wallSeconds, 0, 'f', 3)
                       .arg(m.selfCpuSeconds, 0, 'f', 2)
                       .arg(m.childrenCpuSeconds, 0, 'f', 2)
                << Qt::endl;
        }
        ratios.push_back(cliWall.back() / scriptWall.back());
    }
    using CliBatchKit::Median;
    out << QStringLiteral("%1 clips of %2 s, %3 rounds").arg(ClipCount).arg(clipSeconds).arg(rounds)
        << Qt::endl;
    out << QStringLiteral("  script wall %1 s, cli wall %2 s (medians); cli / script per round %3")
               .arg(Median(scriptWall), 0, 'f', 3)
               .arg(Median(cliWall), 0, 'f', 3)
               .arg(BenchStats::SpreadText(BenchStats::SpreadOf(ratios), 4))
        << Qt::endl;
    out << QStringLiteral("  cli own CPU %1 s (%2 % of its ffmpeg CPU %3 s; script's ffmpeg CPU %4 s)")
               .arg(Median(cliSelf), 0, 'f', 2)
               .arg(100 * Median(cliSelf) / Median(cliChildren), 0, 'f', 2)
               .arg(Median(cliChildren), 0, 'f', 2)
               .arg(Median(scriptChildren), 0, 'f', 2)
        << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = std::max(MinimumRounds, argc > 1 ? atoi(argv[1]) : 0);
    const QString cli = CliBatchKit::CliPath(argc, argv);
    if (cli.isEmpty()) {
        out << "taviencoder-cli not found" << Qt::endl;
        return 1;
    }
    for (const int seconds : ClipSetSeconds)
        measureSet(out, cli, seconds, rounds);
    return 0;
}

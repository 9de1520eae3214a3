// The window program's start against a bare Qt window with a menu (bench/window_start): each is
// started as a program of its own, shows its window and ends once its event loop has run; the time
// from start to end and the peak memory (the kernel's maximum resident set) of each, in turns, and
// the ratios of the medians. Both run on the Qt platform of the environment with a home of their
// own, so the window program finds the same empty settings folder each time.
// Aims: on a display (xcb), both ratios at most 1.15 (ffmpeg's libraries are loaded at the first
// check of a file, not with the program). Offscreen the bare window costs less, as no display is
// connected, so the window program's own share (its settings, Qt Network) weighs more; its icon's
// pictures are read only when a display asks for them.
//
// Run it with bench/run.sh bench_window_start (offscreen), or on a display:
// QT_QPA_PLATFORM=xcb DISPLAY=:N bench/run.sh bench_window_start.

#include "BenchStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

constexpr int Runs = 15;

struct Sample
{
    double Milliseconds = 0;
    double Megabytes = 0;
};

// Runs `program` to its end; false when it cannot be started or ends otherwise than with 0.
bool Measure(const QByteArray& program, Sample* sample)
{
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
    // What Qt says on the way (the offscreen platform's notes) would bury the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    sample->Milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sample->Megabytes = double(usage.ru_maxrss) / 1024; // kilobytes on Linux
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(home.path()));
    std::printf(
        "Qt platform: %s\n",
        qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("(default)")).toLocal8Bit().constData());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/window_start/");
    const QByteArray programs[] = {QFile::encodeName(folder + QStringLiteral("window_program")),
                                   QFile::encodeName(folder + QStringLiteral("bare_window"))};
    std::vector<double> milliseconds[2], megabytes[2];
    for (int run = -1; run < Runs; ++run) { // the first round warms the disk cache and makes the settings
        for (int which = 0; which < 2; ++which) {
            Sample sample;
            if (!Measure(programs[which], &sample)) {
                std::printf("%s did not start and end cleanly\n", programs[which].constData());
                return 1;
            }
            if (run >= 0) {
                milliseconds[which].push_back(sample.Milliseconds);
                megabytes[which].push_back(sample.Megabytes);
            }
        }
    }
    const char* names[] = {"window program", "bare window"};
    for (int which = 0; which < 2; ++which) {
        std::printf("%-14s: start %s ms, peak memory %s MB (median (min-max) of %d)\n", names[which],
                    qPrintable(BenchStats::SpreadText(BenchStats::SpreadOf(milliseconds[which]), 1)),
                    qPrintable(BenchStats::SpreadText(BenchStats::SpreadOf(megabytes[which]), 1)), Runs);
    }
    const auto median = [](const std::vector<double>& values) { return BenchStats::SpreadOf(values).Median; };
    std::printf("ratio start: %.2f (aim <= 1.15)\n", median(milliseconds[0]) / median(milliseconds[1]));
    std::printf("ratio memory: %.2f (aim <= 1.15)\n", median(megabytes[0]) / median(megabytes[1]));
    return 0;
}

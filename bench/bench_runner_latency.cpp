// The ffmpeg runner's cost to the program, with this program itself standing in for ffmpeg:
//
// 1. Latency: from the moment a child writes a progress line to the moment the status text made of
//    it reaches the owner's (user-interface) thread. The child notes when it wrote each line; the
//    owner notes when each "&Enc" text arrives. Median, 99th percentile and maximum.
// 2. CPU: the parent's own processor time while the child works for 10 s, writing progress lines
//    as ffmpeg does (twice a second) and ten and five hundred times as often, against the child's
//    processor time.
//
// Run it with bench/run.sh bench_runner_latency.

#include "engine/ffmpeg/TffmpegEncoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// An ffmpeg-like progress line whose time is `seconds`; with a duration of 100 s its percentage is
// `seconds` too, which tells the lines apart on arrival.
void writeProgress(int seconds)
{
    std::fprintf(
        stdout,
        "frame=%5d fps=25 q=2.0 size=  100kB time=%02d:%02d:%02d.00 bitrate= 100.0kbits/s speed=1x    \r",
        seconds, seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::fflush(stdout);
}

void writeFile(const char* path, const QByteArray& data)
{
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// Child, latency: `lines` progress lines `gapMs` apart; the write times go to `timesFile`.
int childLatency(int lines, int gapMs, const char* timesFile)
{
    std::fprintf(stdout, "  Duration: 00:01:40.00, start: 0.000000, bitrate: 100 kb/s\n");
    std::fflush(stdout);
    std::vector<qint64> written(lines + 1, 0);
    for (int k = 1; k <= lines; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        written[k] = nowNs();
        writeProgress(k);
    }
    std::fprintf(stdout, "\nvideo:100kB audio:10kB subtitle:0kB other streams:0kB muxing overhead: 1%%\n");
    std::fflush(stdout);
    QByteArray text;
    for (int k = 1; k <= lines; ++k)
        text += QByteArray::number(written[k]) + '\n';
    writeFile(timesFile, text);
    return 0;
}

// Child, CPU: busy for `seconds`, a progress line every `gapMs`; its own processor time goes to
// `cpuFile`.
int childCpu(int seconds, int gapMs, const char* cpuFile)
{
    std::fprintf(stdout, "  Duration: 00:01:40.00, start: 0.000000, bitrate: 100 kb/s\n");
    std::fflush(stdout);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    int line = 0;
    volatile double work = 0;
    while (Clock::now() < end) {
        if (Clock::now() >= next) {
            writeProgress(++line % 100 + 1);
            next += std::chrono::milliseconds(gapMs);
        }
        for (int i = 0; i < 2000; ++i)
            work = work + i * 0.5;
    }
    std::fprintf(stdout, "\nvideo:100kB audio:10kB\n");
    std::fflush(stdout);
    writeFile(cpuFile, QByteArray::number(cpuSeconds(), 'f', 4) + ' ' + QByteArray::number(line));
    return 0;
}

// Runs one pass of `encoder` and returns when it has ended.
void runPass(TffmpegEncoder& encoder, const QString& args)
{
    QEventLoop loop;
    QObject::connect(&encoder, &TExtenalAppExecute::OnStopEvent, &loop, &QEventLoop::quit);
    if (!encoder.DoEncode(args, false))
        qFatal("pass refused");
    loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[index];
}

void latency(TffmpegEncoder& encoder, const QString& dir)
{
    constexpr int Lines = 999;
    constexpr int GapMs = 3;
    std::vector<qint64> arrived(Lines + 1, 0);
    const auto connection =
        QObject::connect(&encoder, &TExtenalAppExecute::OnMsgEvent, [&](const QString& msg) {
            const qint64 at = nowNs();
            const qsizetype start = msg.indexOf(QStringLiteral("Encoded")) + 7;
            const qsizetype end = msg.indexOf(u'%');
            const int k = msg.mid(start, end - start).trimmed().toInt();
            if (k >= 1 && k <= Lines && msg.contains(QStringLiteral("elapsed")) && arrived[k] == 0)
                arrived[k] = at;
        });
    const QString timesFile = dir + QStringLiteral("/times");
    runPass(encoder, QStringLiteral("--child-latency %1 %2 \"%3\"").arg(Lines).arg(GapMs).arg(timesFile));
    QObject::disconnect(connection);

    QFile file(timesFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no write times");
    const QList<QByteArray> written = file.readAll().split('\n');
    std::vector<double> ms;
    for (int k = 1; k <= Lines && k <= written.size(); ++k) {
        if (arrived[k] != 0)
            ms.push_back(double(arrived[k] - written[k - 1].toLongLong()) / 1e6);
    }
    if (ms.empty())
        qFatal("no progress text arrived");
    std::printf(
        "latency, child writes a progress line -> status text on the owner's thread (%zu of %d lines):\n",
        ms.size(), Lines);
    std::printf("  median %.3f ms   99th percentile %.3f ms   max %.3f ms\n", percentile(ms, 50),
                percentile(ms, 99), *std::max_element(ms.begin(), ms.end()));
}

void cpu(TffmpegEncoder& encoder, const QString& dir, int gapMs)
{
    constexpr int Seconds = 10;
    int messages = 0;
    const auto connection = QObject::connect(&encoder, &TExtenalAppExecute::OnMsgEvent, [&] { ++messages; });
    const QString cpuFile = dir + QStringLiteral("/cpu");
    const double before = cpuSeconds();
    runPass(encoder, QStringLiteral("--child-cpu %1 %2 \"%3\"").arg(Seconds).arg(gapMs).arg(cpuFile));
    const double parent = cpuSeconds() - before;
    QObject::disconnect(connection);

    QFile file(cpuFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no child time");
    const QList<QByteArray> fields = file.readAll().split(' ');
    const double child = fields.value(0).toDouble();
    std::printf("cpu, child busy for %d s with a progress line every %d ms (%s lines, %d status texts):\n",
                Seconds, gapMs, fields.value(1).constData(), messages);
    std::printf("  parent %.1f ms   child %.0f ms   parent/child %.3f %%\n", parent * 1000, child * 1000,
                child > 0 ? parent / child * 100 : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child-latency") == 0)
        return childLatency(atoi(argv[2]), atoi(argv[3]), argv[4]);
    if (argc == 5 && qstrcmp(argv[1], "--child-cpu") == 0)
        return childCpu(atoi(argv[2]), atoi(argv[3]), argv[4]);

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TffmpegEncoder encoder(QCoreApplication::applicationFilePath());
    latency(encoder, dir.path());
    for (int gapMs : {500, 50, 1})
        cpu(encoder, dir.path(), gapMs);
    return 0;
}

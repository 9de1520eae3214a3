// The settings store at scale: loading databases of 10, 1,000 and 100,000 settings-like records,
// timed against Python's json.load of the same file (Debian's /usr/bin/python3, run by this
// program), and the peak memory of one load (in a child process of its own) against the file's size;
// then the save of 10,000 records. Prints one line per size.
//
// bench_dbscale [--peak FILE]   (--peak: load FILE once and print the growth of the peak RSS)

#include "SettingsDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the upper of the two middle values for an even count: of the 20 save times, the one at
// index 10 after sorting. `values` must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A kB figure of /proc/self/status, in bytes.
qint64 statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // `key` includes the colon. For "VmRSS:", a line with 12345 kB leaves "12345 kB" after the key
    // and the padding are cut; the first word times 1024 gives 12641280. A key that is not found
    // gives 0.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Runs in the child that childPeak starts. The store is built before the baseline is read, so only
// the load counts as growth. Standard output must carry nothing but the one number, because the
// parent converts all of it.
int peakOfOneLoad(const QString& fileName)
{
    auto db = settingsStore(fileName);
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // the peak starts again from here
    }
    // Read after the reset and right before the load: a peak left from program start could
    // otherwise exceed what the load itself needs.
    const qint64 before = statusBytes("VmRSS:");
    db->Load();
    const qint64 peak = statusBytes("VmHWM:");
    std::printf("%lld\n", static_cast<long long>(db->DbIsOpen() ? peak - before : -1));
    return 0;
}

// Median time of `runs` loads into the same store. The open check comes after the time is taken,
// so it is not part of the figure.
double loadSeconds(const QString& fileName, int runs)
{
    auto db = settingsStore(fileName);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        db->Load();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        if (!db->DbIsOpen())
            qFatal("not loaded");
    }
    return median(times);
}

// The script times itself around open and json.load, so starting the interpreter does not count.
// It prints the median in seconds, picked at the same index as median() does. Latin-1 maps each
// byte to one character, so decoding cannot fail.
double pythonSeconds(const QString& fileName, int runs)
{
    static const char script[] = "import json, sys, time\n"
                                 "path, runs = sys.argv[1], int(sys.argv[2])\n"
                                 "times = []\n"
                                 "for _ in range(runs):\n"
                                 "    start = time.perf_counter()\n"
                                 "    with open(path, encoding='latin-1') as f:\n"
                                 "        json.load(f)\n"
                                 "    times.append(time.perf_counter() - start)\n"
                                 "times.sort()\n"
                                 "print(times[len(times) // 2])\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), fileName, QString::number(runs)});
    // The limit is in milliseconds, ten minutes for all runs together.
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        qFatal("python3 failed");
    return python.readAllStandardOutput().trimmed().toDouble();
}

// Starts this same program again with --peak. A fresh process keeps the documents and earlier
// loads of the parent out of the measured memory.
qint64 childPeak(const QString& fileName)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), fileName});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        qFatal("peak child failed");
    return child.readAllStandardOutput().trimmed().toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Comes before everything else in main, so that the child only loads the given file and does
    // not start the whole benchmark again.
    if (argc == 3 && qstrcmp(argv[1], "--peak") == 0)
        return peakOfOneLoad(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    std::printf("%9s %12s %11s %11s %9s %11s %9s\n", "records", "file bytes", "load ms", "python ms",
                "÷ python", "peak MiB", "÷ file");
    for (const int records : {10, 1000, 100000}) {
        const QString fileName = dir.filePath(QStringLiteral("db%1.TaviencConfig").arg(records));
        const QByteArray text = settingsDocument(records).toDbText();
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write the database");
        // Flushes what QFile still buffers; the store, Python and the child all open the file by
        // name next.
        file.close();

        // The small databases load quickly and get 200 runs for a steady median; the one of
        // 100,000 records gets 7 to keep the total time bounded.
        const int runs = records <= 1000 ? 200 : 7;
        const double ours = loadSeconds(fileName, runs);
        const double python = pythonSeconds(fileName, runs);
        const qint64 peak = childPeak(fileName);
        // Seconds become milliseconds and bytes MiB. A load of 0.5 s against 0.4 s in Python
        // prints 1.25, so below 1 the store is faster; a growth of 50 MiB for a file of 25 MiB
        // prints 2.00.
        std::printf("%9d %12lld %11.3f %11.3f %9.2f %11.1f %9.2f\n", records,
                    static_cast<long long>(text.size()), ours * 1e3, python * 1e3, ours / python,
                    double(peak) / (1 << 20), double(peak) / double(text.size()));
    }

    // Saving: each record change writes the whole document.
    const QString fileName = dir.filePath(QStringLiteral("save.TaviencConfig"));
    auto db = settingsStore(fileName);
    // Nothing has been written under this name yet. The records come from memory instead: the
    // generated collection is set directly in the store's document, so no save runs before the
    // timed ones.
    db->Load();
    const JsonValue big = settingsDocument(10000);
    db->Document().setMember(QStringLiteral("Options"), big.member(QStringLiteral("Options")));
    std::vector<double> times;
    // All 20 saves write the same unchanged document to the same file, so from the second on they
    // replace an existing one.
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        db->Save();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::printf("save of 10000 records: %.3f ms\n", median(times) * 1e3);
    return 0;
}

// ffmpeg's container library is loaded by the first read of a file, not with the program: a program
// that links the engine starts without it, and the first reads, from several threads at once, load
// it once and all read right.

#include "engine/output/TAvFormatLibrary.h"
#include "engine/output/TOutputCheck.h"
#include "tests/engine/EncodeTestKit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <thread>

namespace {

// The ffmpeg libraries mapped into this process, as the kernel lists them.
QStringList MappedFfmpegLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps cannot be read")};
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        const QString name = path.section(QLatin1Char('/'), -1);
        if (line.contains('/') &&
            (name.startsWith(QStringLiteral("libavformat.so")) ||
             name.startsWith(QStringLiteral("libavutil.so"))) &&
            !libraries.contains(name))
            libraries << name;
    }
    return libraries;
}

} // namespace

class TestAvFormatLibrary : public QObject
{
    Q_OBJECT

private slots:
    void notLoadedAtStart();
    void firstReadsLoadIt();
};

void TestAvFormatLibrary::notLoadedAtStart()
{
    QCOMPARE(MappedFfmpegLibraries(), QStringList());
}

void TestAvFormatLibrary::firstReadsLoadIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("clip.m2t"));
    QVERIFY(EncodeTestKit::MakeClip(clip, 2));

    std::array<double, 4> read{};
    {
        std::array<std::jthread, read.size()> readers;
        for (std::size_t i = 0; i < readers.size(); ++i)
            readers[i] = std::jthread([&read, &clip, i] { read[i] = TOutputCheck::ReadDuration(clip); });
    }
    for (const double seconds : read)
        QVERIFY2(qAbs(seconds - 2) < 0.2, qPrintable(QString::number(seconds)));
    QVERIFY(TAvFormatLibrary::Get());
    const QStringList mapped = MappedFfmpegLibraries();
    QCOMPARE(mapped.size(), 2);
    QVERIFY2(mapped.join(QLatin1Char(' '))
                 .contains(QStringLiteral("libavformat.so.%1").arg(LIBAVFORMAT_VERSION_MAJOR)),
             qPrintable(mapped.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestAvFormatLibrary)
#include "test_TAvFormatLibrary.moc"

// The output check when ffmpeg's container library cannot be loaded: no written file can be read,
// so every file fails with the one text that names the library (not as an incomplete output), and
// each failure leaves nothing behind.
//
// The dynamic loader takes LD_LIBRARY_PATH once, when a process starts, and an empty file of the
// library's name found there ends its search: a copy of taviencoder-cli started with such a folder
// cannot load the library. The copy's ffmpeg (the one below the program's folder) is a script that
// starts the real ffmpeg without that folder, since ffmpeg itself links the library.

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "tests/app/CliTestKit.h"
#include "tests/engine/EncodeTestKit.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

extern "C" {
#include <libavformat/version.h>
}

using namespace CliTestKit;
using namespace EncodeTestKit;

class TestOutputCheckWithoutLibrary : public QObject, private TCliWork
{
    Q_OBJECT

    // A copy of the program in the work folder, with its ffmpeg beside it; empty when it cannot.
    QString copyProgram()
    {
        const QString program = work(QStringLiteral("bin/taviencoder-cli"));
        const QString ffmpeg = work(QStringLiteral("bin/ffmpeg/bin/ffmpeg"));
        if (!QDir().mkpath(QFileInfo(ffmpeg).path()) || !QFile::copy(Cli, program) ||
            !WriteFile(ffmpeg, "#!/bin/sh\nunset LD_LIBRARY_PATH\nexec '" + QFile::encodeName(Ffmpeg()) +
                                   "' \"$@\"\n") ||
            !QFile::setPermissions(ffmpeg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return {};
        return program;
    }

private slots:
    void initTestCase() { QVERIFY2(makeClips(1, 1), qPrintable(Cli)); }
    void init() { QVERIFY(makeWork()); }
    void cleanup() { FWork.reset(); }

    void everyFileFailsAlikeAndLeavesNothing_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("library loads") << false; // the copy converts: the set-up is not to blame
        QTest::newRow("library missing") << true;
    }

    void everyFileFailsAlikeAndLeavesNothing()
    {
        QFETCH(bool, hidden);
        const QString program = copyProgram();
        QVERIFY(!program.isEmpty());
        const QString a = CopyClip(FClip, work(QStringLiteral("a.mkv")));
        const QString b = CopyClip(FClip, work(QStringLiteral("b.mkv")));
        QVERIFY(QDir().mkpath(work(QStringLiteral("out"))));
        const QByteArray earlier = "an earlier output";
        QVERIFY(WriteFile(work(QStringLiteral("out/a.mp4")), earlier));
        const QString library = QStringLiteral("libavformat.so.%1").arg(LIBAVFORMAT_VERSION_MAJOR);
        QVERIFY(QDir().mkpath(work(QStringLiteral("lib"))));
        QVERIFY(WriteFile(work(QStringLiteral("lib/")) + library, {}));

        QProcess process;
        QProcessEnvironment environment = cliEnvironment();
        if (hidden)
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), work(QStringLiteral("lib")));
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, {QStringLiteral("--settings"), FSettings, a, b});
        QVERIFY(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());

        if (!hidden) {
            QVERIFY2(process.exitCode() == 0, qPrintable(out + err));
            QCOMPARE(OutputEntries(work(QStringLiteral("out"))),
                     (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
            QVERIFY(ReadFile(work(QStringLiteral("out/a.mp4"))) != earlier);
            return;
        }
        const QString failed = FormatText(LoadResString(rsOutputCheckNoLibrary),
                                          {QStringLiteral("libavformat %1").arg(LIBAVFORMAT_VERSION_MAJOR)});
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("1. ") + a + QStringLiteral(": ") + failed,
                              QStringLiteral("2. ") + b + QStringLiteral(": ") + failed}));
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("a.mp4")});
        QCOMPARE(ReadFile(work(QStringLiteral("out/a.mp4"))), earlier);
    }
};

QTEST_GUILESS_MAIN(TestOutputCheckWithoutLibrary)
#include "test_output_check_without_library.moc"

// The jobs of a hardware encoder at once on one device: never more than "HardwareJobs", however many
// files the run converts at once, and the others wait their turn and end done.
//
// Test doubles, since this machine has no graphics device (nor do the machines CI runs on): the
// render node is a plain file of the test (TDeviceCheck::UseDeviceNodeForTests), and ffmpeg is a
// script in front of the real one that takes the VAAPI encoder's arguments off the line and encodes
// with libx264 instead, so that the real passes, the output check and the session's bookkeeping all
// run. The script notes how many encodes it has going at once, and holds each one until as many as
// the bound allow are going, so that a bound that let more through would be seen.

#include "EncodeTestKit.h"
#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/session/TEncodeSession.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace EncodeTestKit;

namespace {

// The script in front of the real ffmpeg, with its first arguments set.
const char* const WrapperText = "#!/bin/sh\nexec \"%1\" \"%2\" \"%3\" \"%4\" %5 %6 \"$@\"\n";

} // namespace

class TestHardwareJobs : public QObject
{
    Q_OBJECT

    QTemporaryDir FWork;
    QString FClip;
    QString FMarks;
    int FRuns = 0;

    QString work(const QString& name) const { return FWork.filePath(name); }

    // The fake ffmpeg for a bound of `bound` and a run of `files` files.
    QString fakeFfmpeg(int bound, int files) const
    {
        const QString path = FMarks + QStringLiteral(".ffmpeg");
        const QByteArray text = QString::fromLatin1(WrapperText)
                                    .arg(QStringLiteral("/bin/bash"), QStringLiteral(TAVI_FAKE_DEVICE_FFMPEG),
                                         Ffmpeg(), FMarks, QString::number(bound), QString::number(files))
                                    .toUtf8();
        if (!WriteFile(path, text) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot write the fake ffmpeg");
        return path;
    }

    // How many encodes were going as each of them began.
    QList<int> atOnce() const
    {
        QList<int> counts;
        for (const QByteArray& line : ReadFile(FMarks + QStringLiteral("/at-once")).split('\n')) {
            if (!line.isEmpty())
                counts << line.toInt();
        }
        return counts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FWork.isValid());
        QVERIFY(!Ffmpeg().isEmpty());
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("state"))));
        FClip = work(QStringLiteral("clip.m2t"));
        QVERIFY(MakeClip(FClip, 1));
        const QString node = work(QStringLiteral("renderD128"));
        QVERIFY(WriteFile(node, {}));
        TDeviceCheck::UseDeviceNodeForTests(TEncoderDevice::vaapi, node);
    }

    void cleanupTestCase() { TDeviceCheck::UseDeviceNodeForTests(TEncoderDevice::vaapi, {}); }

    void boundPerDevice_data()
    {
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("files");
        QTest::newRow("one at a time of four at once") << 1 << 4 << 3;
        QTest::newRow("two of four at once") << 2 << 4 << 5;
        QTest::newRow("the default, two") << 0 << 3 << 4;
    }

    void boundPerDevice()
    {
        QFETCH(int, bound);
        QFETCH(int, jobs);
        QFETCH(int, files);
        const int expected = bound == 0 ? 2 : bound;
        const QString name = QStringLiteral("run%1").arg(++FRuns);
        FMarks = work(name);
        QVERIFY(QDir().mkpath(FMarks));
        const QString outputDir = work(name + QStringLiteral("-out"));

        JsonValue settings = FastSettings(outputDir);
        settings.setMember(QStringLiteral("VideoCodec"), JsonValue::makeString(QStringLiteral("h264-vaapi")));
        settings.setMember(QStringLiteral("Container"), JsonValue::makeString(QStringLiteral("mkv")));
        if (bound > 0)
            settings.setMember(QStringLiteral("HardwareJobs"), JsonValue::makeInt(bound));
        TDbFile store;
        OpenStore(store, FMarks, settings);
        TEncodeSession session(&store, fakeFfmpeg(expected, files));
        session.SetJobs(jobs);
        QSignalSpy refused(&session, &TEncodeSession::RunRefused);
        QSignalSpy finished(&session, &TEncodeSession::JobFinished);
        QStringList sources;
        for (int i = 0; i < files; ++i)
            sources << CopyClip(FClip, work(name + QStringLiteral("-%1.m2t").arg(i)));
        const QList<TJobId> ids = session.AddFiles(sources);
        QVERIFY(QTest::qWaitFor([&] { return !session.Running(); }, 300000));

        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toStringList().join(u'\n')));
        for (const TJobId id : ids) {
            const TJobOutcome& outcome = session.Job(id)->Outcome;
            QVERIFY2(outcome.Result == TJobResult::ok, qPrintable(outcome.ErrorText + outcome.FfmpegOutput));
        }
        QCOMPARE(finished.size(), files);
        const QList<int> counts = atOnce();
        QCOMPARE(counts.size(), files); // each file encoded once: none failed and was tried again
        QCOMPARE(*std::max_element(counts.begin(), counts.end()), expected);
    }
};

QTEST_GUILESS_MAIN(TestHardwareJobs)
#include "test_hardware_jobs.moc"

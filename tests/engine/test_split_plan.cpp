// The plan of a long source's parts: cut at its own keyframes nearest each multiple of the parts'
// length, read from generated clips; and its JSON, which another program may have planted.

#include "engine/ffmpeg/TSplitPlan.h"
#include "engine/ffmpeg/TVideoPackets.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// `seconds` of a moving picture at 25 frames/s with a keyframe every `gop` frames (none of the
// encoder's own choosing) and reordered frames, whose packets' times do not come in order.
bool makeClip(const QString& path, double seconds, int gop)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=64x48:rate=25:duration=%1").arg(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-bf"), QStringLiteral("2"),
                  QStringLiteral("-x264-params"),
                  QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0").arg(gop), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

} // namespace

class TestSplitPlan : public QObject
{
    Q_OBJECT

private slots:
    void cutsAtNearestKeyframes_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("gop");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QList<double>>("starts");

        // Keyframes at every multiple: cut exactly there.
        QTest::newRow("keyframes on the multiples") << 30.0 << 25 << 10.0 << QList<double>{0, 10, 20};
        // Keyframes every 3 s: 9 is nearer 10 than 12; 21 nearer 20 than 18.
        QTest::newRow("keyframes between") << 30.0 << 75 << 10.0 << QList<double>{0, 9, 21};
        // Twice the length or less: converted whole.
        QTest::newRow("exactly twice") << 20.0 << 25 << 10.0 << QList<double>{};
        QTest::newRow("shorter") << 12.0 << 25 << 10.0 << QList<double>{};
        // A tail shorter than half a part joins the part before it.
        QTest::newRow("short tail in the last part") << 34.0 << 25 << 10.0 << QList<double>{0, 10, 20};
        QTest::newRow("tail of its own") << 36.0 << 25 << 10.0 << QList<double>{0, 10, 20, 30};
        // Keyframes farther apart than a part: a multiple whose nearest keyframe is taken already
        // adds no part.
        QTest::newRow("sparse keyframes") << 40.0 << 500 << 4.0 << QList<double>{0, 20};
        // A single keyframe: nothing to cut at.
        QTest::newRow("one keyframe") << 30.0 << 1000 << 10.0 << QList<double>{};
    }

    void cutsAtNearestKeyframes()
    {
        QFETCH(double, length);
        QFETCH(int, gop);
        QFETCH(double, seconds);
        QFETCH(QList<double>, starts);
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(makeClip(clip, length, gop));

        const std::optional<TSplitPlan> plan = TSplitPlan::ForFile(clip, seconds);
        QVERIFY(plan);
        QCOMPARE(plan->Frames, qint64(std::lround(length * 25)));
        QList<double> got;
        qint64 frames = 0;
        for (const TSplitPlan::TPart& part : plan->Parts) {
            got << std::round(part.Start * 1000) / 1000;
            frames += part.Frames;
            // A part holds its range's frames: 25 a second.
            QCOMPARE(part.Frames, qint64(std::lround(part.Length * 25)));
        }
        QCOMPARE(got, starts);
        if (plan->IsSplit()) {
            QCOMPARE(frames, plan->Frames);
            QCOMPARE(plan->Parts.last().Start + plan->Parts.last().Length, plan->Duration);
        }
        // The same bytes give the same plan, whoever reads them, and it survives its JSON.
        QCOMPARE(TSplitPlan::ForFile(clip, seconds), plan);
        const std::optional<TSplitPlan> back =
            TSplitPlan::FromJson(JsonValue::parse(plan->ToJson().toJsonText().toUtf8()));
        QVERIFY(back);
        QCOMPARE(*back, *plan);
    }

    // The texts handed to ffmpeg never round up past a frame's time: rounding up a start would
    // drop the keyframe at it, rounding up a length would take the next part's first frame.
    void timesRoundDown()
    {
        TSplitPlan::TPart part;
        part.Start = 9.96;
        part.Length = 10.0399995;
        QCOMPARE(part.StartText(), QStringLiteral("9.960000"));
        QCOMPARE(part.LengthText(), QStringLiteral("10.039999"));
        part.Start = 1.0 / 3;
        QCOMPARE(part.StartText(), QStringLiteral("0.333333"));
    }

    void notMedia()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.mpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!TSplitPlan::ForFile(path, 10));
        QVERIFY(!TSplitPlan::ForFile(dir.filePath(QStringLiteral("missing.mpg")), 10));
    }

    void hostileJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray part = R"({"Start":0,"Length":10,"Frames":250})";
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("no seconds") << QByteArray(R"({"Duration":20,"Frames":500,"Parts":[]})");
        QTest::newRow("negative seconds")
            << QByteArray(R"({"Seconds":-1,"Duration":20,"Frames":0,"Parts":[]})");
        QTest::newRow("seconds as text")
            << QByteArray(R"({"Seconds":"10","Duration":20,"Frames":0,"Parts":[]})");
        QTest::newRow("fractional frames")
            << QByteArray(R"({"Seconds":10,"Duration":20,"Frames":2.5,"Parts":[]})");
        QTest::newRow("huge duration")
            << QByteArray(R"({"Seconds":10,"Duration":1e300,"Frames":0,"Parts":[]})");
        QTest::newRow("parts not a list")
            << QByteArray(R"({"Seconds":10,"Duration":20,"Frames":0,"Parts":{}})");
        QTest::newRow("gap between parts")
            << QByteArray(R"({"Seconds":10,"Duration":30,"Frames":500,"Parts":[)" + part +
                          R"(,{"Start":11,"Length":19,"Frames":250}]})");
        QTest::newRow("overlap") << QByteArray(R"({"Seconds":10,"Duration":30,"Frames":500,"Parts":[)" +
                                               part + R"(,{"Start":5,"Length":25,"Frames":250}]})");
        QTest::newRow("empty part") << QByteArray(R"({"Seconds":10,"Duration":30,"Frames":250,"Parts":[)" +
                                                  part + R"(,{"Start":10,"Length":0,"Frames":0}]})");
        QTest::newRow("frames do not add up")
            << QByteArray(R"({"Seconds":10,"Duration":20,"Frames":900,"Parts":[)" + part +
                          R"(,{"Start":10,"Length":10,"Frames":250}]})");
    }

    void hostileJson()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!TSplitPlan::FromJson(JsonValue::parse(json), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSplitPlan)
#include "test_split_plan.moc"

// The built command lines run through the real ffmpeg: it must accept them and write what the
// settings ask for. The clip is generated interlaced, top field first, like the camera streams the
// program is made for, with a file name and folders that need quoting.

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/settings/OptionDefaults.h"
#include "platform/CommandLine.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both programs are named by absolute path, so the search path of the machine plays no part, and
// initTestCase stops the whole run if either of them can't be executed.
const QString Ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
const QString Ffprobe = QStringLiteral("/usr/bin/ffprobe");

// Check `finished` before `exitCode`: after a timeout or a failed start the exit code says nothing
// about the command.
struct RunResult
{
    bool finished = false;
    int exitCode = -1;
    QString log;
};

// Blocks until the program ends, for two minutes at most. An empty `workingDir` leaves the child
// in the folder of the test itself.
RunResult run(const QString& program, const QStringList& args, const QString& workingDir = {})
{
    QProcess process;
    // ffmpeg writes its log to standard error, so both channels are merged and `log` holds
    // everything the program printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With no input to read, ffmpeg can't sit waiting for an answer or take keystrokes from the
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, args);
    RunResult result;
    // This is false after a timeout, but also when the program could not be started.
    result.finished = process.waitForFinished(120000);
    if (!result.finished)
        process.kill();
    result.exitCode = process.exitCode();
    result.log = QString::fromUtf8(process.readAll());
    return result;
}

// Runs ffmpeg the way the runner does: the program path in quotes, a blank, the argument text, and
// the whole line split by the command-line rules.
RunResult runArgumentText(const QString& argumentText, const QString& workingDir)
{
    // The program path is there only so that the split sees a whole command line. It comes back as
    // the first element, which mid(1) drops, because QProcess takes the program separately.
    const QStringList line = SplitCommandLine(u'"' + Ffmpeg + QStringLiteral("\" ") + argumentText);
    return run(Ffmpeg, line.mid(1), workingDir);
}

// Asks ffprobe for streams, container and programs as JSON. The log level is held at errors
// because run() merges both channels, and any other message would spoil the JSON. Text that
// doesn't parse gives an empty object, whose fields read as empty strings and zeros, so the
// comparisons in the tests fail instead of crashing.
QJsonObject probe(const QString& file)
{
    const RunResult result =
        run(Ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                      QStringLiteral("-show_format"), QStringLiteral("-show_programs"), QStringLiteral("-of"),
                      QStringLiteral("json"), file});
    return QJsonDocument::fromJson(result.log.toUtf8()).object();
}

// Returns the first video stream, wherever it stands among the others, or an empty object if there
// is none.
QJsonObject videoStream(const QJsonObject& info)
{
    for (const QJsonValue stream : info.value(u"streams").toArray()) {
        if (stream.toObject().value(u"codec_type").toString() == u"video")
            return stream.toObject();
    }
    return {};
}

// An MP4 carries the tag in its file tags, a transport stream in its program's service description.
QString serviceProvider(const QJsonObject& info)
{
    const QString inFormat =
        info.value(u"format").toObject().value(u"tags").toObject().value(u"service_provider").toString();
    if (!inFormat.isEmpty())
        return inFormat;
    // The first program with a tag that isn't empty decides. An empty result means that neither
    // place carries the tag.
    for (const QJsonValue program : info.value(u"programs").toArray()) {
        const QString tag =
            program.toObject().value(u"tags").toObject().value(u"service_provider").toString();
        if (!tag.isEmpty())
            return tag;
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first, and calls a
// test once per row of the function with the same name plus `_data`. A helper such as loudestPeak
// has to stay out of the slots section, or it would be taken for a test.
class TestFfmpegCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void encode_data();
    void encode();
    void measureVolume();
    void sourceSize_data();
    void sourceSize();

private:
    // The max_volume of `file` as the measuring run reports it.
    double loudestPeak(const QString& file) const;

    // Holds the clips, the output and the working folder, and deletes them all when the test
    // object goes.
    QTemporaryDir m_dir;
    QString m_source;
    QString m_outputDir;
    // ffmpeg is started in this folder, which has to stay empty: a file found here means that a
    // command wrote somewhere other than its output path.
    QString m_workingDir;
};

// Builds the folders and the clip that the other tests share; if a check fails here, Qt Test runs
// none of them. In the clip, `setfield` only marks the frames as top field first, while the `ilme`
// and `ildct` flags make the encoder code them as interlaced. The two `aevalsrc` expressions are
// the left and right channels, each a 440 Hz sine, since 880*PI*t is 2*PI*440*t.
void TestFfmpegCommands::initTestCase()
{
    QVERIFY2(QFileInfo(Ffmpeg).isExecutable() && QFileInfo(Ffprobe).isExecutable(),
             "ffmpeg and ffprobe are needed");
    QVERIFY(m_dir.isValid());
    const QDir root(m_dir.path());
    QVERIFY(root.mkpath(QStringLiteral("src dir")) && root.mkpath(QStringLiteral("out 100%s")) &&
            root.mkpath(QStringLiteral("ffmpeg/bin")));
    // The blanks, quotes and percent signs are deliberate: they reach ffmpeg intact only if
    // quoting, splitting and filling in the template all leave the path as it is.
    m_source = root.filePath(QStringLiteral("src dir/clip \"one\" 50%.m2t"));
    m_outputDir = root.filePath(QStringLiteral("out 100%s/"));
    m_workingDir = root.filePath(QStringLiteral("ffmpeg/bin"));

    // Two seconds of interlaced video, top field first, with a stereo tone.
    const RunResult made = run(
        Ffmpeg, QStringList{QStringLiteral("-v"),
                            QStringLiteral("error"),
                            QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=320x240:rate=25:duration=2"),
                            QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            QStringLiteral("aevalsrc=0.125*sin(880*PI*t)|0.125*sin(880*PI*t):s=48000:d=2"),
                            QStringLiteral("-vf"),
                            QStringLiteral("setfield=tff"),
                            QStringLiteral("-flags"),
                            QStringLiteral("+ilme+ildct"),
                            QStringLiteral("-top"),
                            QStringLiteral("1"),
                            QStringLiteral("-c:v"),
                            QStringLiteral("mpeg2video"),
                            QStringLiteral("-c:a"),
                            QStringLiteral("mp2"),
                            QStringLiteral("-f"),
                            QStringLiteral("mpegts"),
                            QStringLiteral("-y"),
                            m_source});
    QVERIFY2(made.finished && made.exitCode == 0, qPrintable(made.log));
    // "tt" means top field coded and shown first. The interlaced rows of encode would prove little
    // if the clip itself were not interlaced.
    QCOMPARE(videoStream(probe(m_source)).value(u"field_order").toString(), QStringLiteral("tt"));
}

void TestFfmpegCommands::encode_data()
{
    // `settings` holds only what a row changes, and FillOptionDefaults supplies the rest.
    // `maxVolume` is the peak in dB handed to the command builder, 0 for no gain. `inLog` lists
    // pieces of text that the ffmpeg log has to contain.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<double>("maxVolume");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("fieldOrder");
    QTest::addColumn<QString>("frameRate");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("inLog");

    // The log texts come from the line in which x264 lists its settings. The blanks around a value
    // keep 10000 from matching inside a longer number. The expected buffer is 0.126 of the bit
    // rate: 10000 gives 1260 here, and 1500 gives 189 in the next row.
    QTest::newRow("H.264, defaults") << QByteArray("{}") << 0.0 << QStringLiteral("h264") << 1920 << 1080
                                     << QStringLiteral("progressive") << QStringLiteral("25/1") << 2.0
                                     << QStringList{QStringLiteral("interlaced=0"), QStringLiteral("rc=cbr"),
                                                    QStringLiteral(" bitrate=10000 "),
                                                    QStringLiteral("vbv_bufsize=1260 ")};
    // "50I" counts fields, so the expected rate is 25 frames a second. The plain literals are fine
    // in QString columns, as Qt Test converts them.
    QTest::newRow("H.264, interlaced NTSC")
        << QByteArray(R"({"Resolution":"NTSC 720x480","BitRate":1500,"FrameRate":"50I","AspectRatio":"4:3"})")
        << 0.0 << "h264" << 720 << 480 << "tt" << QStringLiteral("25/1") << 2.0
        << QStringList{QStringLiteral("interlaced=tff"), QStringLiteral("rc=cbr"),
                       QStringLiteral(" bitrate=1500 "), QStringLiteral("vbv_bufsize=189 ")};
    // One second is cut from the two-second clip, starting at 0.5. The peak of -6.4 is made up,
    // not measured: it asks for a gain of 6.4 dB, which lifts the real peak of about -18.1 to
    // about -11.7, well below clipping.
    QTest::newRow("H.264, 30P, rotated, trimmed, with gain, extension kept")
        << QByteArray(R"({"Resolution":"NTSC 720x480","BitRate":1500,"FrameRate":"30P","Rotate":2,)"
                      R"("Start":"0.5","Duration":"1","KeepExt":true})")
        << -6.4 << "h264" << 720 << 480 << "progressive" << QStringLiteral("30000/1001") << 1.0
        << QStringList{QStringLiteral("rc=cbr"), QStringLiteral(" bitrate=1500 ")};
    // x264 takes no part in this row, so the log is only searched for the encoder's name.
    QTest::newRow("MPEG-2, interlaced PAL")
        << QByteArray(
               R"({"VFormat":1,"Resolution":"PAL 720x576","BitRate":6000,"FrameRate":"50I","AspectRatio":"4:3"})")
        << 0.0 << "mpeg2video" << 720 << 576 << "tt" << QStringLiteral("25/1") << 2.0
        << QStringList{QStringLiteral("mpeg2video")};
}

void TestFfmpegCommands::encode()
{
    QFETCH(QByteArray, settings);
    QFETCH(double, maxVolume);
    QFETCH(QString, codec);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, fieldOrder);
    QFETCH(QString, frameRate);
    QFETCH(double, duration);
    QFETCH(QStringList, inLog);

    JsonValue options = JsonValue::parse(settings);
    FillOptionDefaults(options);
    // The template has to be built before the output path, because `isMp4` is handed from the one
    // call to the other.
    bool isMp4 = false;
    const QString commandTemplate = BuildCommandTemplate(options, isMp4);
    const QString output =
        OutputFilePath(m_source, m_outputDir, options.member(QStringLiteral("KeepExt")).asBool(), isMp4);
    QVERIFY(!OutputWouldReplaceSource(m_source, output));
    // All rows write into the same folder. Files from earlier rows have to go first, or the check
    // for exactly one output file below would fail.
    QDir outputDir(m_outputDir);
    for (const QString& name : outputDir.entryList(QDir::Files))
        QVERIFY(outputDir.remove(name));

    const RunResult result =
        runArgumentText(BuildFileCommand(commandTemplate, m_source, maxVolume, output), m_workingDir);
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.log));
    for (const QString& text : inLog)
        QVERIFY2(result.log.contains(text),
                 qPrintable(text + QStringLiteral(" not in the log:\n") + result.log));
    // ffmpeg wrote exactly one file, the one asked for, and nothing into its working folder.
    QVERIFY2(QDir(m_workingDir).isEmpty(),
             qPrintable(QDir(m_workingDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
    QCOMPARE(QDir(m_outputDir).entryList(QDir::Files), QStringList{QFileInfo(output).fileName()});

    const QJsonObject info = probe(output);
    const QJsonObject video = videoStream(info);
    QCOMPARE(video.value(u"codec_name").toString(), codec);
    QCOMPARE(video.value(u"width").toInt(), width);
    QCOMPARE(video.value(u"height").toInt(), height);
    QCOMPARE(video.value(u"field_order").toString(), fieldOrder);
    QCOMPARE(video.value(u"r_frame_rate").toString(), frameRate);
    QCOMPARE(serviceProvider(info), QStringLiteral("Corvane"));
    // ffprobe gives the duration as a JSON string, hence the detour through toString(). The
    // tolerance of 0.2 seconds is five frames at 25 frames a second.
    const double seconds = info.value(u"format").toObject().value(u"duration").toString().toDouble();
    QVERIFY2(qAbs(seconds - duration) < 0.2, qPrintable(QString::number(seconds)));
    // A peak of -6.4 has to make the output 6.4 dB louder than the source, so the sum of both is
    // near zero. If either measurement fails, the NaN makes the comparison false and the test
    // fails too.
    if (maxVolume != 0) {
        const double raisedBy = loudestPeak(output) - loudestPeak(m_source);
        QVERIFY2(qAbs(raisedBy + maxVolume) < 0.5, qPrintable(QString::number(raisedBy)));
    }
}

void TestFfmpegCommands::measureVolume()
{
    const double peak = loudestPeak(m_source);
    // The tone is generated at an eighth of full scale, -18.06 dB.
    QVERIFY2(qAbs(peak + 18.1) < 0.5, qPrintable(QString::number(peak)));
    // Measuring must leave no file behind.
    QVERIFY(QDir(m_workingDir).isEmpty());
}

// The source size keeps a 640 × 360 picture whatever the format; the aspect ratio is still the
// setting's, and the constant quality replaces the bit rate in x264's own account of its settings.
void TestFfmpegCommands::sourceSize_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QStringList>("inLog");
    QTest::addColumn<QStringList>("notInLog");

    QTest::newRow("H.264, bit rate")
        << QByteArray(R"({"Resolution":"Source","BitRate":1500,"AspectRatio":"4:3"})")
        << QStringLiteral("h264") << QStringList{QStringLiteral("rc=cbr"), QStringLiteral(" bitrate=1500 ")}
        << QStringList{QStringLiteral("crf=")};
    // x264 prints the quality with one decimal, so 30 appears as 30.0. The texts that must be
    // absent show that neither the constant bit rate nor its buffer limits remain in force.
    QTest::newRow("H.264, constant quality")
        << QByteArray(R"({"Resolution":"Source","RateMode":1,"Quality":30,"AspectRatio":"4:3"})")
        << QStringLiteral("h264") << QStringList{QStringLiteral("rc=crf"), QStringLiteral(" crf=30.0 ")}
        << QStringList{QStringLiteral("rc=cbr"), QStringLiteral("vbv_maxrate="),
                       QStringLiteral("vbv_bufsize=")};
    // With both lists empty, this row rests on the codec, the picture size and the aspect ratio.
    QTest::newRow("MPEG-2")
        << QByteArray(R"({"VFormat":1,"Resolution":"Source","BitRate":3000,"AspectRatio":"4:3"})")
        << QStringLiteral("mpeg2video") << QStringList{} << QStringList{};
}

void TestFfmpegCommands::sourceSize()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, codec);
    QFETCH(QStringList, inLog);
    QFETCH(QStringList, notInLog);

    const QString source = QDir(m_dir.path()).filePath(QStringLiteral("src dir/wide 640.m2t"));
    // The first row creates this clip and the later ones reuse it. It has no sound, so the built
    // commands also have to work without an audio stream.
    if (!QFileInfo::exists(source)) {
        const RunResult made =
            run(Ffmpeg,
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                 QStringLiteral("-i"), QStringLiteral("testsrc=size=640x360:rate=25:duration=1"),
                 QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-f"),
                 QStringLiteral("mpegts"), QStringLiteral("-y"), source});
        QVERIFY2(made.finished && made.exitCode == 0, qPrintable(made.log));
    }
    JsonValue options = JsonValue::parse(settings);
    FillOptionDefaults(options);
    bool isMp4 = false;
    const QString commandTemplate = BuildCommandTemplate(options, isMp4);
    // The blanks on both sides make this match the size option alone, not longer options that
    // begin with the same letter.
    QVERIFY2(!commandTemplate.contains(QStringLiteral(" -s ")), qPrintable(commandTemplate));
    const QString output = OutputFilePath(source, m_outputDir, false, isMp4);
    const RunResult result =
        runArgumentText(BuildFileCommand(commandTemplate, source, 0, output), m_workingDir);
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.log));
    for (const QString& text : inLog)
        QVERIFY2(result.log.contains(text),
                 qPrintable(text + QStringLiteral(" not in the log:\n") + result.log));
    for (const QString& text : notInLog)
        QVERIFY2(!result.log.contains(text),
                 qPrintable(text + QStringLiteral(" in the log:\n") + result.log));

    const QJsonObject video = videoStream(probe(output));
    QCOMPARE(video.value(u"codec_name").toString(), codec);
    QCOMPARE(video.value(u"width").toInt(), 640);
    QCOMPARE(video.value(u"height").toInt(), 360);
    // A 640 × 360 picture with square pixels would be 16:9. To be shown as 4:3 it needs pixels
    // three quarters as wide as they are high, so this proves that the setting reached the file
    // without scaling the picture.
    QCOMPARE(video.value(u"display_aspect_ratio").toString(), QStringLiteral("4:3"));
}

// Returns NaN if the run fails or reports no peak. Any comparison with NaN is false, so the
// callers' tolerance checks fail without a separate error path.
double TestFfmpegCommands::loudestPeak(const QString& file) const
{
    const RunResult result = runArgumentText(VolumeDetectArgs(file), m_workingDir);
    if (!result.finished || result.exitCode != 0)
        return qQNaN();
    const qsizetype at = result.log.indexOf(QStringLiteral("max_volume:"));
    if (at < 0)
        return qQNaN();
    // The 11 is the length of "max_volume:". From "max_volume: -18.1 dB" the trimmed rest starts
    // with "-18.1 dB", and the text before its first blank gives -18.1.
    const QString rest = result.log.mid(at + 11).trimmed();
    return rest.left(rest.indexOf(u' ')).toDouble();
}

// No application object is needed, because run() waits for each process itself and doesn't depend
// on an event loop.
QTEST_APPLESS_MAIN(TestFfmpegCommands)
#include "test_ffmpeg_commands.moc"

// Real encodes of short generated clips with every encoder row this machine's ffmpeg has, in each
// container the row may go into, checked with ffprobe; the audio tracks kept by choice and
// language, subtitles, chapters and metadata; HDR10 kept into the 10-bit encoders and refused into
// an 8-bit one; and a hardware encoder whose device is missing failing the run before any pass.

#include "EncodeTestKit.h"
#include "engine/ffmpeg/IDebugLogSink.h"
#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/output/TProcessJournal.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "recordstore/TDbFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace EncodeTestKit;

namespace {

// Searches the PATH and returns an empty string when nothing is found; initTestCase stops the run
// in that case.
QString ffprobe()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

// Runs a program to its end and tells whether it finished within two minutes, without a crash and
// with exit code 0. Standard input is the null device, so a child that reads it, as ffmpeg does
// for its keys, cannot wait on the terminal.
bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // When the caller wants the output, only the error channel goes through to the test's own;
    // standard output has to stay in the process to be read below.
    process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    process.start(program, args);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    // Filled after a failure too, so callers go by the return value or cope with partial output.
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

// ffprobe's view of `file`: its format, streams and chapters, and the side data of the first
// video frame.
QJsonObject probe(const QString& file)
{
    QByteArray json;
    // A file that ffprobe cannot read gives an empty object, in which the helpers below find no
    // streams.
    if (!run(ffprobe(),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
              QStringLiteral("-show_streams"), QStringLiteral("-show_chapters"), QStringLiteral("-of"),
              QStringLiteral("json"), file},
             &json))
        return {};
    QJsonObject info = QJsonDocument::fromJson(json).object();
    QByteArray frames;
    // The interval `%+#1` stops after one packet, so the clip is not decoded to its end. The
    // result is not checked: a failure leaves `frames` empty and ends in an empty first frame
    // below.
    run(ffprobe(),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("v:0"), QStringLiteral("-read_intervals"), QStringLiteral("%+#1"),
         QStringLiteral("-show_frames"), QStringLiteral("-of"), QStringLiteral("json"), file},
        &frames);
    const QJsonArray list =
        QJsonDocument::fromJson(frames).object().value(QStringLiteral("frames")).toArray();
    // Stored beside ffprobe's own sections under a key of this test, so that one object carries
    // all that the checks need.
    info.insert(QStringLiteral("first_frame"), list.isEmpty() ? QJsonObject() : list.first().toObject());
    return info;
}

// Keeps ffprobe's order of streams, on which the tests that compare lists of languages and codecs
// rely.
QList<QJsonObject> streamsOf(const QJsonObject& info, const QString& type)
{
    QList<QJsonObject> streams;
    for (const QJsonValue& value : info.value(QStringLiteral("streams")).toArray()) {
        if (value.toObject().value(QStringLiteral("codec_type")).toString() == type)
            streams << value.toObject();
    }
    return streams;
}

// A stream without a language tag adds an empty string, so the list has one entry per stream and a
// missing tag fails the comparison.
QStringList languagesOf(const QList<QJsonObject>& streams)
{
    QStringList languages;
    for (const QJsonObject& stream : streams)
        languages
            << stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
    return languages;
}

QStringList codecsOf(const QList<QJsonObject>& streams)
{
    QStringList codecs;
    for (const QJsonObject& stream : streams)
        codecs << stream.value(QStringLiteral("codec_name")).toString();
    return codecs;
}

// Empty when the first frame could not be read, which the HDR checks then report as missing side
// data.
QStringList sideDataOf(const QJsonObject& info)
{
    QStringList types;
    for (const QJsonValue& side : info.value(QStringLiteral("first_frame"))
                                      .toObject()
                                      .value(QStringLiteral("side_data_list"))
                                      .toArray())
        types << side.toObject().value(QStringLiteral("side_data_type")).toString();
    return types;
}

// The program's log windows as the session sees them (they are widgets of app/, which the engine's
// tests do not build): every line of every window, in order.
class TRecordingLogSink final : public IDebugLogSink
{
public:
    QStringList Lines;
    // Owns the objects handed out as window handles; they live until the sink is destroyed.
    std::vector<std::unique_ptr<QObject>> Windows;

    // Each call makes a new plain QObject, which serves only as a handle; the title is not
    // recorded.
    QObject* OpenDebugLog(const QString&) override { return Windows.emplace_back(new QObject).get(); }
    // One call may bring several lines, so the text is split and a test can look for a whole line
    // in the list.
    void AddDebugLines(QObject*, const QString& lines) override { Lines += lines.split(u'\n'); }
    // Leaves the handle alive, so a pointer to a closed window stays valid as long as the sink
    // does.
    void CloseDebugLog(QObject*) override {}
};

// Turns a test's short JSON record into settings for a run. The output folder and the resolution
// replace whatever the record says.
JsonValue settingsFrom(const QByteArray& json, const QString& outputDir)
{
    JsonValue settings = JsonValue::parse(json);
    Q_ASSERT(settings.isObject());
    // The source's own small size and a low quality keep each encode to a fraction of a second.
    settings.setMember(QStringLiteral("OutputDir"), JsonValue::makeString(outputDir));
    settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("Source")));
    // Rate mode and quality go in as a pair: a record that names its own RateMode keeps its
    // quality as well, while one that gives only Quality has it replaced by 40.
    if (!settings.hasMember(QStringLiteral("RateMode"))) {
        settings.setMember(QStringLiteral("RateMode"), JsonValue::makeInt(1));
        settings.setMember(QStringLiteral("Quality"), JsonValue::makeInt(40));
    }
    return settings;
}

} // namespace

// Runs the engine's session against the real ffmpeg. The two source clips are made once in
// initTestCase, and init gives each data row an empty work folder that cleanup removes. Most tests
// pass a clip and a JSON record to convert, which opens a store, runs one job and returns its
// outcome; they then read the output back with ffprobe, or check that no pass started and no file
// exists.
class TestCodecs : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips;
    // Held by pointer so that it can be replaced for each row; the clips' folder above stays for
    // the whole run.
    std::unique_ptr<QTemporaryDir> FWork;
    QString FTracks; // three audio tracks (eng, rus, deu), two subtitle tracks, two chapters
    QString FHdr;    // HEVC 10-bit HDR10 with its mastering display and light levels
    // What this ffmpeg reports as its encoders, asked once; rows whose encoder is not among them
    // are skipped.
    QStringList FEncoders;

    // Usable only between init and cleanup, as FWork is null outside them.
    QString work(const QString& name) const { return FWork->filePath(name); }

    // Converts `source` with the settings `json`; the job's outcome, and the output's path.
    TJobOutcome convert(const QString& source, const QByteArray& json, QString* output = nullptr,
                        QStringList* refusals = nullptr, int* passes = nullptr)
    {
        // The session works on a pointer to the store, so the store is declared first and
        // destroyed last.
        TDbFile store;
        OpenStore(store, FWork->path(), settingsFrom(json, work(QStringLiteral("out"))));
        TEncodeSession session(&store, Ffmpeg());
        QSignalSpy finished(&session, &TEncodeSession::JobFinished);
        // The spies are attached before the file is added, so a refusal or a pass signalled during
        // AddFiles is counted too.
        QSignalSpy refused(&session, &TEncodeSession::RunRefused);
        QSignalSpy started(&session, &TEncodeSession::PassStarted);
        const TJobId id = session.AddFiles({source}).first();
        // Spins the event loop until the session stops. After two minutes it gives up with a
        // default outcome and leaves the caller's variables as they were, which is why the tests
        // start `passes` at -1: a timeout cannot look like "no pass started".
        if (!QTest::qWaitFor([&] { return !session.Running(); }, 120000))
            return {};
        const TEncodeJob* job = session.Job(id);
        // A job that was refused may have no output path yet. The path is then worked out from its
        // settings, so that the test can check that nothing was written there.
        if (output)
            *output = job->Output.isEmpty() ? job->Settings->OutputFor(source) : job->Output;
        // The first argument of the first signal; the list stays untouched when no run was
        // refused.
        if (refusals && !refused.isEmpty())
            *refusals = refused.first().first().toStringList();
        if (passes)
            *passes = int(started.size());
        return job->Outcome;
    }

private slots:
    // A failed check here makes Qt Test skip the remaining tests, so missing tools show up as one
    // failure and not as dozens.
    void initTestCase()
    {
        QVERIFY(!Ffmpeg().isEmpty());
        QVERIFY(!ffprobe().isEmpty());
        FEncoders = TDeviceCheck::FfmpegEncoders(Ffmpeg());
        QVERIFY(FEncoders.contains(QStringLiteral("libx264")));
        const QString srt = FClips.filePath(QStringLiteral("a.srt"));
        // One cue from 0 to 0.5 seconds; the same file is used for both subtitle tracks, which
        // differ only in their language tag.
        QVERIFY(WriteFile(srt, "1\n00:00:00,000 --> 00:00:00,500\nHello\n\n"));
        const QString chapters = FClips.filePath(QStringLiteral("chapters.txt"));
        // With a time base of 1/1000 the marks are milliseconds: chapter One covers 0 to 500, Two
        // 500 to 1000, together the length of the clip. The title at the top becomes the title of
        // the file.
        QVERIFY(WriteFile(chapters,
                          ";FFMETADATA1\ntitle=Tracks\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\n"
                          "title=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n"));
        FTracks = FClips.filePath(QStringLiteral("tracks.mkv"));
        QStringList args = {QStringLiteral("-v"),
                            QStringLiteral("error"),
                            QStringLiteral("-y"),
                            QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=160x120:rate=25:duration=1")};
        // The order of the inputs matters for the maps below: the picture is input 0 and the three
        // tones are 1 to 3.
        for (const char* tone : {"sine=f=440:d=1", "sine=f=660:d=1", "sine=f=880:d=1"})
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QString::fromLatin1(tone);
        // Inputs 4 and 5 are the subtitles and 6 is the chapter file.
        args << QStringLiteral("-i") << srt << QStringLiteral("-i") << srt << QStringLiteral("-i")
             << chapters;
        // Without explicit maps ffmpeg would pick one stream of each kind, and the clip would lose
        // two of its audio tracks and a subtitle track.
        for (const char* map : {"0", "1", "2", "3", "4", "5"})
            args << QStringLiteral("-map") << QString::fromLatin1(map);
        // Input 6 has no streams to map; it gives only its title and chapters.
        args << QStringLiteral("-map_metadata") << QStringLiteral("6") << QStringLiteral("-map_chapters")
             << QStringLiteral("6");
        // Stream specifiers count within the output, by kind: `a:1` is the second audio track,
        // made from input 2. The language tests rely on this order of eng, rus, deu.
        const char* languages[][2] = {
            {"a:0", "eng"}, {"a:1", "rus"}, {"a:2", "deu"}, {"s:0", "eng"}, {"s:1", "rus"}};
        for (const auto& [stream, language] : languages)
            args << QStringLiteral("-metadata:s:") + QString::fromLatin1(stream)
                 << QStringLiteral("language=") + QString::fromLatin1(language);
        // These codecs are part of what the tests expect: copying this clip must give h264, aac
        // and subrip, and the refusals name them.
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-c:a") << QStringLiteral("aac")
             << QStringLiteral("-c:s") << QStringLiteral("srt") << FTracks;
        QVERIFY(run(Ffmpeg(), args));

        FHdr = FClips.filePath(QStringLiteral("hdr.mkv"));
        // The picture is an ordinary test pattern; the colour tags and the x265 parameters are
        // what mark it as HDR10. The last parameter, `max-cll=1000,400`, is read back in hdrKept
        // as max_content 1000 and max_average 400. The clip has no audio.
        QVERIFY(run(Ffmpeg(), {QStringLiteral("-v"),
                               QStringLiteral("error"),
                               QStringLiteral("-y"),
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("testsrc=size=160x120:rate=25:duration=1.2"),
                               QStringLiteral("-c:v"),
                               QStringLiteral("libx265"),
                               QStringLiteral("-pix_fmt"),
                               QStringLiteral("yuv420p10le"),
                               QStringLiteral("-color_primaries"),
                               QStringLiteral("bt2020"),
                               QStringLiteral("-color_trc"),
                               QStringLiteral("smpte2084"),
                               QStringLiteral("-colorspace"),
                               QStringLiteral("bt2020nc"),
                               QStringLiteral("-x265-params"),
                               QStringLiteral(
                                   "log-level=error:hdr10=1:repeat-headers=1:master-display=G(13250,34500)"
                                   "B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400"),
                               FHdr}));
    }

    // Qt Test calls this before each data row, so no row finds the store or the output of another.
    void init()
    {
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
        // Points the user's state folder into the work folder, before a session exists, so that
        // anything the engine keeps there stays out of the real one and goes away with the row.
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("state"))));
    }

    // Deletes the folder with all it holds, after a failed row as well.
    void cleanup() { FWork.reset(); }

    // The rows come from the engine's own encoder table, so a new encoder or container is tested
    // without a change here.
    void everyRowInEveryContainer_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("container");
        for (const TVideoEncoderRow& row : VideoEncoderTable()) {
            if (row.IsHardware())
                continue; // this machine has no device: see hardwareDeviceMissing
            for (const QString& container : row.Containers) {
                if (row.IsCopy() && container == u"webm")
                    continue; // the clip's H.264: refusedBySourceStreams
                QTest::addRow("%s in %s", qPrintable(row.Name), qPrintable(container))
                    << row.Name << container;
            }
        }
    }

    void everyRowInEveryContainer()
    {
        QFETCH(QString, row);
        QFETCH(QString, container);
        // The lookup is not checked for null because the name was taken from the same table.
        const TVideoEncoderRow& encoder = *FindVideoEncoder(row);
        // Copying needs no encoder. For the others a missing one skips the row and does not fail
        // it, as builds of ffmpeg differ in what they contain.
        if (!encoder.IsCopy() && !FEncoders.contains(encoder.Encoder))
            QSKIP("this ffmpeg lacks the encoder");
        // WebM does not take AAC, so its rows ask for Opus.
        const QString audio = container == u"webm" ? QStringLiteral("opus") : QStringLiteral("aac");
        QString output;
        const TJobOutcome outcome =
            convert(FTracks,
                    QStringLiteral(R"({"VideoCodec":"%1","Container":"%2","AudioCodec":"%3"})")
                        .arg(row, container, audio)
                        .toUtf8(),
                    &output);
        QVERIFY2(outcome.Result == TJobResult::ok, qPrintable(outcome.ErrorText + outcome.FfmpegOutput));
        const QJsonObject info = probe(output);
        const QString format =
            info.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")).toString();
        // ffprobe names a format by the list of names its demuxer goes by, such as
        // `matroska,webm`, so only a part of that list is compared.
        const QString expectedFormat = container == u"mp4"    ? QStringLiteral("mov,mp4")
                                       : container == u"ts"   ? QStringLiteral("mpegts")
                                       : container == u"webm" ? QStringLiteral("webm")
                                                              : QStringLiteral("matroska");
        // For WebM the expected name stands second in that list, so the comparison with the start
        // fails and the search within the text finds it.
        QVERIFY2(format.startsWith(expectedFormat) || format.contains(expectedFormat), qPrintable(format));
        const QList<QJsonObject> video = streamsOf(info, QStringLiteral("video"));
        QCOMPARE(video.size(), 1);
        // A copied stream must still be the clip's H.264; an encoded one must have the codec that
        // the table promises.
        QCOMPARE(video.first().value(QStringLiteral("codec_name")).toString(),
                 encoder.IsCopy() ? QStringLiteral("h264") : encoder.Codec);
        if (encoder.BitDepth == 10)
            QCOMPARE(video.first().value(QStringLiteral("pix_fmt")).toString(),
                     QStringLiteral("yuv420p10le"));
        // The clip has three audio tracks, but the record names no choice: one track is kept, and
        // the check below shows that subtitles are left out unless asked for.
        QCOMPARE(codecsOf(streamsOf(info, QStringLiteral("audio"))), QStringList{audio});
        QVERIFY(streamsOf(info, QStringLiteral("subtitle")).isEmpty());
    }

    void audioTracksAndChapters_data()
    {
        // The plain literals in the rows fit this QString column, because Qt Test turns a `const
        // char*` into a QString.
        QTest::addColumn<QString>("tracks");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("first") << "first" << QStringList{QStringLiteral("eng")} << QStringList();
        QTest::newRow("all") << "all"
                             << QStringList{QStringLiteral("eng"), QStringLiteral("rus"),
                                            QStringLiteral("deu")}
                             << QStringList();
        // The clip holds eng before rus, so this row shows that the order of the list decides and
        // not that of the source.
        QTest::newRow("rus,eng in that order")
            << "rus,eng" << QStringList{QStringLiteral("rus"), QStringLiteral("eng")} << QStringList();
        // The missing fra is passed over without a note, as deu was found; a note comes only when
        // nothing in the list matches.
        QTest::newRow("one of the list") << "fra,deu" << QStringList{QStringLiteral("deu")} << QStringList();
        QTest::newRow("none of the list: the first")
            << "fra,ita" << QStringList{QStringLiteral("eng")}
            << QStringList{QStringLiteral("No audio track in fra,ita: the first track is kept.")};
    }

    void audioTracksAndChapters()
    {
        QFETCH(QString, tracks);
        QFETCH(QStringList, languages);
        QFETCH(QStringList, notes);
        QString output;
        const TJobOutcome outcome =
            convert(FTracks,
                    QStringLiteral(R"({"VideoCodec":"copy","Container":"mkv","AudioTracks":"%1"})")
                        .arg(tracks)
                        .toUtf8(),
                    &output);
        QVERIFY2(outcome.Result == TJobResult::ok, qPrintable(outcome.ErrorText + outcome.FfmpegOutput));
        const QJsonObject info = probe(output);
        QCOMPARE(languagesOf(streamsOf(info, QStringLiteral("audio"))), languages);
        QCOMPARE(outcome.Notes, notes);
        // The two chapters and the title below were written into the clip by initTestCase and must
        // come through whatever tracks are chosen.
        QCOMPARE(info.value(QStringLiteral("chapters")).toArray().size(), 2);
        const QJsonObject tags =
            info.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
        QCOMPARE(tags.value(QStringLiteral("title")).toString(), QStringLiteral("Tracks"));
        // Matroska writes its tags' names in capitals.
        QCOMPARE(tags.value(QStringLiteral("SERVICE_PROVIDER")).toString(), QStringLiteral("Corvane"));
    }

    // The dry run, the queue's row and the log window of the pass tell what was kept in place of
    // the languages asked for.
    void languageFallbackIsTold()
    {
        // Sets up the session by hand and not through convert, since the test also needs the plan,
        // a queue and a log sink on the same session.
        TDbFile store;
        // EDebug is set in this record alone: this is the test that reads the log lines.
        OpenStore(store, FWork->path(),
                  settingsFrom(R"({"VideoCodec":"copy","Container":"mkv","AudioTracks":"fra","EDebug":true})",
                               work(QStringLiteral("out"))));
        const QString note = QStringLiteral("No audio track in fra: the first track is kept.");
        TEncodeSession session(&store, Ffmpeg());
        // Asked before any file is added, so the note has to come from looking at the source and
        // not from a finished run.
        const QList<TEncodeSession::TJobPlan> plans = session.Plan({FTracks});
        QCOMPARE(plans.size(), 1);
        QCOMPARE(plans.first().Notes, QStringList{note});

        // The queue is attached before the file is added, so that it can follow the job from its
        // start.
        TEncodeQueue queue(&session);
        TRecordingLogSink logs;
        session.SetDebugLogSink(&logs);
        session.AddFiles({FTracks});
        QVERIFY(QTest::qWaitFor([&] { return !session.Running(); }, 120000));
        // The sink is declared after the session and is destroyed before it, so it is taken off
        // here while both still exist.
        session.SetDebugLogSink(nullptr);
        const QModelIndex status = queue.index(0, TEncodeQueue::ColStatus);
        QCOMPARE(queue.data(status, Qt::DisplayRole).toString(), QStringLiteral("Done"));
        // The tooltip is the status with the note on a line of its own below it.
        QCOMPARE(queue.data(status, Qt::ToolTipRole).toString(), QStringLiteral("Done\n") + note);
        QCOMPARE(queue.data(queue.index(0, TEncodeQueue::ColSource), Qt::ToolTipRole).toString(), FTracks);
        QVERIFY2(logs.Lines.contains(note), qPrintable(logs.Lines.join(u'\n')));
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("codecs");
        QTest::newRow("copy into matroska")
            << "copy"
            << "mkv" << QStringList{QStringLiteral("subrip"), QStringLiteral("subrip")};
        // "copy" keeps the tracks but not always their format: MP4 cannot hold SubRip, so the text
        // is stored as mov_text.
        QTest::newRow("copy into mp4")
            << "copy"
            << "mp4" << QStringList{QStringLiteral("mov_text"), QStringLiteral("mov_text")};
        QTest::newRow("none into matroska") << "none"
                                            << "mkv" << QStringList();
    }

    void subtitles()
    {
        QFETCH(QString, subtitles);
        QFETCH(QString, container);
        QFETCH(QStringList, codecs);
        QString output;
        const TJobOutcome outcome =
            convert(FTracks,
                    QStringLiteral(R"({"VideoCodec":"copy","Container":"%1","Subtitles":"%2"})")
                        .arg(container, subtitles)
                        .toUtf8(),
                    &output);
        QVERIFY2(outcome.Result == TJobResult::ok, qPrintable(outcome.ErrorText + outcome.FfmpegOutput));
        const QList<QJsonObject> streams = streamsOf(probe(output), QStringLiteral("subtitle"));
        QCOMPARE(codecsOf(streams), codecs);
        // With no subtitles there are no languages to compare. The parentheses around the list
        // keep the macro from taking its comma as one between arguments.
        if (!codecs.isEmpty())
            QCOMPARE(languagesOf(streams), (QStringList{QStringLiteral("eng"), QStringLiteral("rus")}));
    }

    // What the source holds decides too: text subtitles cannot go into a transport stream, nor the
    // source's AAC copied into WebM. Refused before any pass, naming both.
    void refusedBySourceStreams_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("text subtitles into ts")
            << QByteArray(R"({"VideoCodec":"copy","Container":"ts","Subtitles":"copy"})")
            << QStringLiteral("subrip cannot be stored in MPEG-TS.");
        // Only the audio is at fault here: the video would be encoded to VP9, which WebM takes.
        QTest::newRow("aac copied into webm")
            << QByteArray(R"({"VideoCodec":"vp9","Container":"webm","AudioCodec":"copy"})")
            << QStringLiteral("aac cannot be stored in WebM.");
        // The combination that everyRowInEveryContainer leaves out.
        QTest::newRow("h264 copied into webm")
            << QByteArray(R"({"VideoCodec":"copy","Container":"webm","AudioCodec":"opus"})")
            << QStringLiteral("h264 cannot be stored in WebM.");
    }

    void refusedBySourceStreams()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, refusal);
        QString output;
        int passes = -1;
        const TJobOutcome outcome = convert(FTracks, record, &output, nullptr, &passes);
        QCOMPARE(outcome.Result, TJobResult::notStarted);
        QCOMPARE(outcome.ErrorText, refusal);
        QCOMPARE(passes, 0);
        // convert gives the path the output would have had, so this looks in the right place
        // although the job never ran.
        QVERIFY(!QFileInfo::exists(output));
    }

    void hdrKept_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("hevc 10-bit") << "hevc10";
        QTest::newRow("av1") << "av1";
    }

    void hdrKept()
    {
        QFETCH(QString, row);
        QString output;
        const TJobOutcome outcome = convert(
            FHdr,
            QStringLiteral(R"({"VideoCodec":"%1","Container":"mkv","AudioCodec":"none"})").arg(row).toUtf8(),
            &output);
        QVERIFY2(outcome.Result == TJobResult::ok, qPrintable(outcome.ErrorText + outcome.FfmpegOutput));
        const QJsonObject info = probe(output);
        // `value(0)` gives an empty object when there is no video stream, so the comparisons below
        // fail with a message and `first()` is not called on an empty list.
        const QJsonObject video = streamsOf(info, QStringLiteral("video")).value(0);
        QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p10le"));
        QCOMPARE(video.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt2020"));
        QCOMPARE(video.value(QStringLiteral("color_transfer")).toString(), QStringLiteral("smpte2084"));
        QCOMPARE(video.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt2020nc"));
        // Read from the first decoded frame, so it shows what a player would find in the video
        // itself.
        const QStringList side = sideDataOf(info);
        QVERIFY2(side.contains(QStringLiteral("Mastering display metadata")), qPrintable(side.join(u',')));
        QVERIFY2(side.contains(QStringLiteral("Content light level metadata")), qPrintable(side.join(u',')));
        for (const QJsonValue& entry : info.value(QStringLiteral("first_frame"))
                                           .toObject()
                                           .value(QStringLiteral("side_data_list"))
                                           .toArray()) {
            const QJsonObject data = entry.toObject();
            // Only the light level entry has this key; that such an entry exists was checked
            // above, so the loop cannot pass by finding none.
            if (data.contains(QStringLiteral("max_content"))) {
                QCOMPARE(data.value(QStringLiteral("max_content")).toInt(), 1000);
                QCOMPARE(data.value(QStringLiteral("max_average")).toInt(), 400);
            }
        }
    }

    // Into an 8-bit encoder the HDR would be lost without a word: refused, the classic H.264
    // settings included.
    void hdrIntoEightBitRefused_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("encoder");
        // An empty record leaves the codec to the defaults, and the expected caption shows that
        // they choose x264.
        QTest::newRow("classic h264") << QByteArray("{}") << QStringLiteral("H.264 (x264)");
        QTest::newRow("hevc 8-bit") << QByteArray(R"({"VideoCodec":"hevc","Container":"mkv"})")
                                    << QStringLiteral("HEVC (x265)");
    }

    void hdrIntoEightBitRefused()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, encoder);
        QString output;
        int passes = -1;
        const TJobOutcome outcome = convert(FHdr, record, &output, nullptr, &passes);
        QCOMPARE(outcome.Result, TJobResult::notStarted);
        QCOMPARE(outcome.ErrorText,
                 QStringLiteral("The source is HDR video (smpte2084): %1 would lose it. Choose HEVC "
                                "10-bit or AV1.")
                     .arg(encoder));
        // The refusal has to come before ffmpeg is started, not after a pass whose result is then
        // thrown away.
        QCOMPARE(passes, 0);
        QVERIFY(!QFileInfo::exists(output));
    }

    // This machine has neither a render node nor an NVIDIA card: every hardware row fails its run at
    // once, naming the device, with no pass started and nothing written.
    void hardwareDeviceMissing_data()
    {
        QTest::addColumn<QString>("row");
        for (const TVideoEncoderRow& row : VideoEncoderTable()) {
            if (row.IsHardware())
                QTest::newRow(qPrintable(row.Name)) << row.Name;
        }
    }

    void hardwareDeviceMissing()
    {
        QFETCH(QString, row);
        const TVideoEncoderRow& encoder = *FindVideoEncoder(row);
        const QString device = TDeviceCheck::DeviceName(encoder);
        // With the device present the run would not be refused for this reason, so the row has
        // nothing to check.
        if (QFileInfo::exists(device))
            QSKIP("this machine has the device");
        QString output;
        QStringList refusals;
        int passes = -1;
        const TJobOutcome outcome = convert(
            FTracks, QStringLiteral(R"({"VideoCodec":"%1"})").arg(row).toUtf8(), &output, &refusals, &passes);
        // `%1` stands twice in the text and arg() fills both places with the device; `%2` is the
        // encoder's caption.
        const QString expected =
            QStringLiteral("The device %1 for %2 cannot be used: no device %1").arg(device, encoder.Caption);
        // The same sentence must arrive twice: once in the signal that refuses the whole run, as
        // its only entry, and once as the error of the job.
        QCOMPARE(refusals, QStringList{expected});
        QCOMPARE(outcome.Result, TJobResult::notStarted);
        QCOMPARE(outcome.ErrorText, expected);
        QCOMPARE(passes, 0);
        QVERIFY(!QFileInfo::exists(output));
    }
};

// Creates a QCoreApplication, whose event loop the waiting in convert needs, but no GUI, so the
// test runs without a display.
QTEST_GUILESS_MAIN(TestCodecs)
#include "test_codecs.moc"

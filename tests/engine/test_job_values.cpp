// Jobs as values: a job's own part of its source and output, jobs that wait for others, the facts
// of one source found once, the code each ending carries and what a batch makes of it, and the
// order of a long queue as jobs end and are cleared. Real ffmpeg on generated clips.

#include "engine/batch/TJobVerdict.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TEncodeSession.h"
#include "recordstore/TDbCollectionItem.h"
#include "tests/ProcessTestKit.h"
#include "tests/engine/EncodeTestKit.h"
#include "tests/mongowire/MongoPeerKit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace EncodeTestKit;

// Drives TEncodeSession from the outside: most tests build TJobSpec values, hand them to AddJobs,
// let the event loop run until Running() is false, and then read states, outcomes and output files
// back by job id. The two source clips are made once and shared, while each test function and data
// row gets a fresh work folder and settings store, so output names can recur. Where a test must
// act in the middle of a run, a filter slows the pass to real time and the test first waits for
// the encoding state. The verdict and JSON tests need no session and work on plain values.
Q_DECLARE_METATYPE(TJobCode)
Q_DECLARE_METATYPE(TRunReport::Result)

namespace {

// Frames of the video of `file` and their rate, as ffprobe counts them (decoding every frame).
bool CountFrames(const QString& file, int* frames, double* rate)
{
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames,avg_frame_rate"), QStringLiteral("-of"),
                 QStringLiteral("json"), file});
    // waitForFinished is also false when ffprobe could not be started. Each false return leaves
    // frames and rate untouched, so callers must check the result before using them.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return false;
    // A missing stream comes out as an empty object here; its rate text then splits into one part,
    // and the size check below returns false.
    const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                   .object()
                                   .value(QStringLiteral("streams"))[0]
                                   .toObject();
    // The rate is text in the form of a fraction: "25/1" gives 25 / 1 = 25 frames/s, while "0/0"
    // is turned away before the division.
    const QStringList fraction = stream.value(QStringLiteral("avg_frame_rate")).toString().split(u'/');
    if (fraction.size() != 2 || fraction[1].toDouble() == 0)
        return false;
    *frames = stream.value(QStringLiteral("nb_read_frames")).toString().toInt();
    *rate = fraction[0].toDouble() / fraction[1].toDouble();
    return true;
}

} // namespace

// Runs the event loop while it waits, which the session needs to hear from its processes. As a
// macro it fails at the line of the test that used it and returns from that test, which a helper
// function could not do.
#define WAIT_IDLE(session) QTRY_VERIFY_WITH_TIMEOUT(!(session)->Running(), 60000)

// The members fall into two lifetimes: FClips and the clips in it last for the whole run, FWork
// and FStore for one test. Sessions are locals of the tests, so they are gone before cleanup()
// drops the store they were given.
class TestJobValues : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips;
    QString FClip; // 4 s at 25 frames/s, tone peaking at -6.4 dB
    QString FLong; // 20 s, for passes slowed to real time
    std::unique_ptr<QTemporaryDir> FWork;
    // Sessions get a plain pointer to this store, so it must not be replaced while one of them is
    // alive.
    std::unique_ptr<TDbFile> FStore;

    QString work(const QString& name) const { return FWork->filePath(name); }
    // "out/" must stay the folder that useSettings() gives as the output folder, or the checks
    // look in the wrong place.
    QString output(const QString& name) const { return FWork->filePath(QStringLiteral("out/") + name); }

    // Replaces the store that init() made with one opened on the fast settings, after `change` has
    // edited them. Call it before newSession(), which takes whatever store is current at that
    // moment.
    void useSettings(const std::function<void(JsonValue&)>& change = {})
    {
        JsonValue settings = FastSettings(work(QStringLiteral("out")));
        if (change)
            change(settings);
        // The assignment destroys the earlier store before OpenStore opens the same folder again,
        // so the two are never open on it together.
        FStore = std::make_unique<TDbFile>();
        OpenStore(*FStore, FWork->path(), settings);
    }

    std::unique_ptr<TEncodeSession> newSession()
    {
        return std::make_unique<TEncodeSession>(FStore.get(), Ffmpeg());
    }

    // With no output given, the settings decide the name: clip.mkv ends up as out/clip.mp4.
    static TJobSpec jobFor(const QString& file, const QString& output = {})
    {
        TJobSpec params = TJobSpec::ForFile(file);
        params.Output = output;
        return params;
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so an empty ffmpeg path
        // gives one failure here instead of one for each test.
        QVERIFY(!Ffmpeg().isEmpty());
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        FLong = FClips.filePath(QStringLiteral("long.mkv"));
        QVERIFY(MakeClip(FClip, 4));
        QVERIFY(MakeClip(FLong, 20));
    }

    // Qt Test calls this before each test function and before each row of its data, so rows do not
    // see each other's outputs or settings.
    void init()
    {
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
        // Set before any session exists, so that what is kept under the state directory goes into
        // this test's folder and is not carried over to the next test or mixed with the user's
        // own.
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("state"))));
        useSettings();
    }

    void cleanup()
    {
        // The store goes first, while its folder still exists; destroying FWork deletes the folder
        // with everything in it. Qt Test runs this after a failed test too.
        FStore.reset();
        FWork.reset();
    }

    void aJobConvertsJustItsPartOfTheSource_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<double>("seconds");
        QTest::newRow("start and length") << "1"
                                          << "2" << 2.0;
        // Shorter than the settings' 2.5 s, so a job that wrongly kept the settings' trim would be
        // seen.
        QTest::newRow("length alone") << ""
                                      << "1.5" << 1.5;
        // The clip is 4 s long, so starting at 3 s leaves 1 s.
        QTest::newRow("start alone: to the end") << "00:00:03"
                                                 << "" << 1.0;
        QTest::newRow("no range: the settings' trim") << ""
                                                      << "" << 2.5;
    }

    void aJobConvertsJustItsPartOfTheSource()
    {
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(double, seconds);
        // The settings trim to 2.5 s; a job's own range stands in their place.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Duration"), JsonValue::makeString(QStringLiteral("2.5")));
        });
        auto session = newSession();
        TJobSpec part = jobFor(FClip, output(QStringLiteral("part.mp4")));
        // In the last row both texts are empty, which counts as no range and leaves the settings'
        // trim in force.
        part.Range = {start, length};
        const QList<TJobId> ids = session->AddJobs({part});
        WAIT_IDLE(session);
        const TEncodeJob* job = session->Job(ids[0]);
        QCOMPARE(job->Outcome.Code, TJobCode::done);
        QCOMPARE(job->Output, output(QStringLiteral("part.mp4")));
        int frames = 0;
        double rate = 0;
        // With an output at 25 frames/s, the row of 2 s expects 50 frames and passes with 48 to
        // 52; the settings' 2.5 s would give about 62 and fail.
        QVERIFY(CountFrames(job->Output, &frames, &rate));
        // The source's frames in the range, at the output's rate; a frame either way at the cuts.
        QVERIFY2(qAbs(frames - seconds * rate) <= 2,
                 qPrintable(QStringLiteral("%1 frames at %2/s").arg(frames).arg(rate)));
    }

    void jobsOfOneSourceMeasureItOnce()
    {
        useSettings(
            [](JsonValue& s) { s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true)); });
        auto session = newSession();
        session->SetJobs(2); // side by side, the second job still waits for the first one's measuring
        int measuring = 0;
        // Adds 1 each time any job enters the measuring state, so the count covers all jobs of the
        // session, including the one added later.
        connect(session.get(), &TEncodeSession::JobStateChanged, this,
                [&](TJobId, TJobState state) { measuring += state == TJobState::measuring; });
        TJobSpec first = jobFor(FClip, output(QStringLiteral("first.mp4")));
        TJobSpec second = jobFor(FClip, output(QStringLiteral("second.mp4")));
        // Another range and another output, but the same source: the measurement belongs to the
        // source, so this job must not bring a second one.
        second.Range = {QStringLiteral("1"), QStringLiteral("1")};
        const QList<TJobId> ids = session->AddJobs({first, second});
        WAIT_IDLE(session);
        QCOMPARE(measuring, 1);
        for (const TJobId id : ids)
            QCOMPARE(session->Job(id)->Outcome.Code, TJobCode::done);
        // The gain lifts the peak to 0 dB: the clip peaks at -6.4 dB, hence 6.4 dB.
        QVERIFY(session->Encoder()->CommandLine().contains(QStringLiteral("volume=6.4dB")));
        // A gain known beforehand (measured elsewhere) spares the measuring pass.
        TJobSpec known = jobFor(FClip, output(QStringLiteral("known.mp4")));
        known.Facts = std::make_shared<TSourceFacts>();
        known.Facts->Measured = true;
        // Deliberately not the clip's real peak of -6.4 dB: volume=3dB on the command line below
        // can only come from this value.
        known.Facts->MaxVolume = -3;
        session->AddJobs({known});
        WAIT_IDLE(session);
        QCOMPARE(measuring, 1);
        QVERIFY(session->Encoder()->CommandLine().contains(QStringLiteral("volume=3dB")));
    }

    void aJobStartsOnlyAfterTheJobsItWaitsFor()
    {
        auto session = newSession();
        // Room for all three jobs at once, so that only After can hold the last one back.
        session->SetJobs(3);
        QList<TJobId> finished;
        TJobId startedAfter = 0;
        const QList<TJobId> ids = session->AddJobs(
            {jobFor(FClip, output(QStringLiteral("a.mp4"))), jobFor(FClip, output(QStringLiteral("b.mp4")))});
        TJobSpec last = jobFor(FClip, output(QStringLiteral("c.mp4")));
        last.After = ids;
        connect(session.get(), &TEncodeSession::JobFinished, this, [&](TJobId id) { finished << id; });
        // The id is known only once AddJobs returns. Had the last job started inside that call,
        // the handler would not have matched it, startedAfter would have stayed 0 and the check
        // below would fail.
        TJobId lastId = 0;
        connect(session.get(), &TEncodeSession::JobStarted, this, [&](TJobId id) {
            if (id == lastId)
                startedAfter = TJobId(finished.size());
        });
        lastId = session->AddJobs({last}).value(0);
        WAIT_IDLE(session);
        QCOMPARE(startedAfter, TJobId(2)); // both others had ended first
        QCOMPARE(finished.size(), 3);
        QCOMPARE(session->Job(lastId)->Outcome.Code, TJobCode::done);
        // One that is done and cleared away still counts as done.
        QCOMPARE(session->ClearFinished(), 3);
        TJobSpec late = jobFor(FClip, output(QStringLiteral("d.mp4")));
        // This job has left the session's list, yet it must not be taken for one the session never
        // had, which would end the new job with predecessorMissing.
        late.After = {ids[0]};
        const TJobId lateId = session->AddJobs({late}).value(0);
        WAIT_IDLE(session);
        QCOMPARE(session->Job(lateId)->Outcome.Code, TJobCode::done);
    }

    void aJobWhosePredecessorDidNotEndDoneEndsNotStarted_data()
    {
        QTest::addColumn<QString>("predecessor");
        QTest::addColumn<TJobCode>("code");
        QTest::newRow("failed") << "failed" << TJobCode::predecessorFailed;
        QTest::newRow("cancelled") << "cancelled" << TJobCode::predecessorCancelled;
        QTest::newRow("not in the session") << "missing" << TJobCode::predecessorMissing;
    }

    void aJobWhosePredecessorDidNotEndDoneEndsNotStarted()
    {
        QFETCH(QString, predecessor);
        QFETCH(TJobCode, code);
        // Keeps the 20 s clip encoding long enough for the cancelled row to stop it in the middle
        // of its pass.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        // Stays in use for the "missing" row: a new session has handed out no such id.
        TJobId first = 9999;
        if (predecessor == QStringLiteral("failed")) {
            QVERIFY(WriteFile(work(QStringLiteral("broken.mkv")), "not a video"));
            first = session->AddJobs({jobFor(work(QStringLiteral("broken.mkv")))}).value(0);
        } else if (predecessor == QStringLiteral("cancelled")) {
            first = session->AddJobs({jobFor(FLong)}).value(0);
            // EncoderOf is asked first, so the job's state counts only once it has an encoder.
            // Waiting for it makes sure that the cancel below hits a running job and not a queued
            // one.
            QTRY_VERIFY_WITH_TIMEOUT(
                session->EncoderOf(first) && session->Job(first)->State == TJobState::encoding, 30000);
        }
        TJobSpec waiting = jobFor(FClip, output(QStringLiteral("waiting.mp4")));
        waiting.After = {first};
        QSignalSpy started(session.get(), &TEncodeSession::PassStarted);
        const TJobId id = session->AddJobs({waiting}).value(0);
        // Cancelled only now, after the second job was queued, so the cancellation has to reach a
        // job that is already waiting.
        if (predecessor == QStringLiteral("cancelled"))
            QVERIFY(session->Cancel(first));
        WAIT_IDLE(session);
        const TEncodeJob* job = session->Job(id);
        QCOMPARE(job->State, TJobState::failed);
        QCOMPARE(job->Outcome.Code, code);
        // The state says failed, but the result tells apart a job that never began; its invalid
        // start time and the absent output file below bear that out.
        QCOMPARE(job->Outcome.Result, TJobResult::notStarted);
        QVERIFY(!job->Outcome.ErrorText.isEmpty());
        QVERIFY(!job->Outcome.Started.isValid());
        QVERIFY(!QFile::exists(output(QStringLiteral("waiting.mp4"))));
    }

    void settingsSavedDuringARunApplyToTheJobsStartedAfter_data()
    {
        QTest::addColumn<bool>("anotherProgram");
        QTest::newRow("saved by another program") << true;
        QTest::newRow("saved through the session's own store") << false;
    }

    void settingsSavedDuringARunApplyToTheJobsStartedAfter()
    {
        QFETCH(bool, anotherProgram);
        const auto slowed = [](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        };
        useSettings(slowed);
        auto session = newSession();
        // The short clip runs first, slowed to about 4 s, which leaves time to save new settings
        // while the second job still waits.
        const QList<TJobId> ids = session->AddJobs({jobFor(FClip), jobFor(FLong)});
        // The first job must have taken its settings before they change, or the test would not
        // show that a running job keeps them.
        QTRY_VERIFY_WITH_TIMEOUT(session->Job(ids[0])->State == TJobState::encoding, 30000);
        JsonValue changed = FastSettings(work(QStringLiteral("later")));
        slowed(changed);
        // A second store opened on the same folder plays the other program; the session's own
        // store is not told of the change.
        TDbFile other;
        if (anotherProgram)
            OpenStore(other, FWork->path(), changed);
        else
            FStore->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("Options"), changed);
        QTRY_VERIFY_WITH_TIMEOUT(session->Job(ids[1])->State == TJobState::encoding, 30000);
        // The second job's settings are fixed once it encodes, so there is no need to sit through
        // 20 s of slowed video.
        session->Abort();
        // The running job kept the settings it started with; the next one took the saved ones.
        QCOMPARE(session->Job(ids[0])->Output, output(QStringLiteral("clip.mp4")));
        // The folder was saved as "later" without a slash; the job's settings hold it with one at
        // the end.
        QCOMPARE(session->Job(ids[1])->Settings->OutputDir, work(QStringLiteral("later/")));
    }

    // Jobs of one source and preset wait behind the one that writes their output, so a scheduling
    // pass looks at every one of them. On MongoDB each read of the store is a round trip to the
    // server (the peer stands in for one, which cannot run here, and counts the queries).
    void aSchedulingPassReadsTheStoreAFewTimesHoweverManyJobsWait()
    {
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        JsonValue settings = FastSettings(work(QStringLiteral("out")));
        settings.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        const QByteArray value = settings.toDbText().replace('\n', ' '); // one line of Python
        QVERIFY(MongoPeerKit::PutDocument(peer, QStringLiteral("TaviEncoder.Options"),
                                          "{'_ID': 'Options', 'Value': " + value + ", 'Cntr': 1}"));
        // The preset the jobs name below. It carries the same slowed settings, so the first job is
        // still encoding while the reads are counted.
        QVERIFY(MongoPeerKit::PutDocument(peer, QStringLiteral("TaviEncoder.Presets"),
                                          "{'_ID': 'p1', 'Value': " + value + ", 'Cntr': 1}"));
        // Declared after the peer and before the session, so that destruction runs in the order
        // session, store, peer and neither loses what it talks to.
        TDbFile store;
        ConfigureSettingsStore(store);
        store.SetUseMongoDb(true);
        store.Sethost(QStringLiteral("127.0.0.1"));
        store.Setport(peer.Port());
        store.Load();
        QVERIFY(store.DbIsOpen());
        TEncodeSession session(&store, Ffmpeg());
        TJobSpec params = jobFor(FLong);
        params.Preset = QStringLiteral("p1");
        // Ten thousand copies of one spec name one source and one preset and so one output; only
        // the first can run.
        const QList<TJobId> ids = session.AddJobs(QList<TJobSpec>(10000, params));
        QTRY_VERIFY_WITH_TIMEOUT(session.Job(ids[0])->State == TJobState::encoding, 30000);
        for (int pass = 0; pass < 2; ++pass) {
            const int before = peer.Reads();
            // The bound goes to 2 and then 3, so each call has a free place and must look for a
            // job to fill it.
            session.SetJobs(2 + pass); // a scheduling pass over every waiting job
            const int reads = peer.Reads() - before;
            // One read per waiting job would come to nearly 10000. The lower limit shows that the
            // call did make a pass that read the store, without which a count of 0 would prove
            // nothing.
            QVERIFY2(reads >= 1 && reads <= 3,
                     qPrintable(QString::number(reads))); // the settings, the preset
        }
        // Places were free for up to three jobs, but the others would write the same output and so
        // stay waiting.
        QCOMPARE(session.RunningJobs(), QList<TJobId>{ids[0]});
        QCOMPARE(session.Job(ids[1])->State, TJobState::waiting);
        session.Abort();
    }

    // A job's own choice of streams stands in for the settings' for that job alone; a choice that
    // cannot be made fails that job before any pass.
    void aJobsOwnStreamsStandInForTheSettings()
    {
        auto session = newSession();
        TJobSpec mkv = jobFor(FClip);
        // Names the container alone; whatever a job's streams leave out still comes from the
        // settings.
        mkv.Streams = JsonValue::parse(QByteArray(R"({"Container": "mkv"})"));
        TJobSpec impossible = jobFor(FClip, output(QStringLiteral("impossible.webm")));
        // WebM cannot hold H.264 video, so this choice has no possible output.
        impossible.Streams = JsonValue::parse(QByteArray(R"({"VideoCodec": "h264", "Container": "webm"})"));
        // The third job brings no streams of its own and must still end as an MP4, which shows
        // that the choices before it did not stick to the session.
        const QList<TJobId> ids =
            session->AddJobs({mkv, impossible, jobFor(FClip, output(QStringLiteral("plain.mp4")))});
        WAIT_IDLE(session);
        QCOMPARE(session->Job(ids[0])->Outcome.Code, TJobCode::done);
        QCOMPARE(session->Job(ids[0])->Output, output(QStringLiteral("clip.mkv")));
        QCOMPARE(session->Job(ids[1])->Outcome.Code, TJobCode::impossibleSettings);
        QCOMPARE(session->Job(ids[2])->Outcome.Code, TJobCode::done);
        // The whole folder is compared, so a leftover of the impossible job would show up as well.
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))),
                 QStringList({QStringLiteral("clip.mkv"), QStringLiteral("plain.mp4")}));
        // The name clip.mkv alone does not prove the container, so ffprobe reads the format from
        // the file itself.
        QProcess probe;
        probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("format=format_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                     output(QStringLiteral("clip.mkv"))});
        QVERIFY(probe.waitForFinished(60000));
        QVERIFY(probe.readAllStandardOutput().contains("matroska"));
    }

    void eachCodeMeansOneExitStatusAndReportResult_data()
    {
        // TJobCode and the report result can be columns because of the Q_DECLARE_METATYPE lines at
        // the top; a new enum column needs one too.
        QTest::addColumn<TJobCode>("code");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<TRunReport::Result>("result");
        using R = TRunReport::Result;
        QTest::newRow("done") << TJobCode::done << 0 << R::done;
        // A skipped file is no error for the exit status: it gives 0 like a done one, and only the
        // report tells them apart.
        QTest::newRow("skipped") << TJobCode::skipped << 0 << R::skipped;
        QTest::newRow("claimed") << TJobCode::claimed << 1 << R::claimed;
        QTest::newRow("cancelled") << TJobCode::cancelled << 1 << R::cancelled;
        // Reports the same result as cancelled, although the codes differ.
        QTest::newRow("aborted") << TJobCode::aborted << 1 << R::cancelled;
        QTest::newRow("pass failed") << TJobCode::passFailed << 1 << R::failed;
        QTest::newRow("name not text") << TJobCode::nameNotText << 1 << R::failed;
        QTest::newRow("outside kept folders") << TJobCode::outsideKeptFolders << 1 << R::failed;
        QTest::newRow("would replace source") << TJobCode::wouldReplaceSource << 1 << R::failed;
        QTest::newRow("other source's output") << TJobCode::otherSourcesOutput << 1 << R::failed;
        QTest::newRow("preset unreadable") << TJobCode::presetUnreadable << 1 << R::failed;
        QTest::newRow("impossible settings") << TJobCode::impossibleSettings << 1 << R::failed;
        QTest::newRow("no ffmpeg") << TJobCode::ffmpegMissing << 1 << R::failed;
        QTest::newRow("streams unusable") << TJobCode::streamsUnusable << 1 << R::failed;
        QTest::newRow("device unusable") << TJobCode::deviceUnusable << 1 << R::failed;
        QTest::newRow("claim failed") << TJobCode::claimFailed << 1 << R::failed;
        QTest::newRow("guard failed") << TJobCode::guardFailed << 1 << R::failed;
        QTest::newRow("start failed") << TJobCode::startFailed << 1 << R::failed;
        QTest::newRow("predecessor failed") << TJobCode::predecessorFailed << 1 << R::failed;
        // Unlike a job that was itself cancelled, one left behind by a cancelled predecessor is
        // reported as failed.
        QTest::newRow("predecessor cancelled") << TJobCode::predecessorCancelled << 1 << R::failed;
        QTest::newRow("predecessor missing") << TJobCode::predecessorMissing << 1 << R::failed;
    }

    void eachCodeMeansOneExitStatusAndReportResult()
    {
        QFETCH(TJobCode, code);
        QFETCH(int, exitCode);
        QFETCH(TRunReport::Result, result);
        const TJobVerdict verdict = TJobVerdict::Of(code);
        QCOMPARE(verdict.ExitCode, exitCode);
        QCOMPARE(verdict.Report, result);
    }

    void theEndingsCarryTheirCodes()
    {
        QVERIFY(WriteFile(work(QStringLiteral("broken.mkv")), "not a video"));
        auto session = newSession();
        // The third job's source is never written to disk: it must be refused because the first
        // job, of another source, has claimed same.mp4. The fourth names its own source as its
        // output.
        const QList<TJobId> ids = session->AddJobs(
            {jobFor(FClip, output(QStringLiteral("same.mp4"))), jobFor(work(QStringLiteral("broken.mkv"))),
             jobFor(work(QStringLiteral("other.mkv")), output(QStringLiteral("same.mp4"))),
             jobFor(FClip, FClip)});
        WAIT_IDLE(session);
        const QList<TJobCode> expected{TJobCode::done, TJobCode::passFailed, TJobCode::otherSourcesOutput,
                                       TJobCode::wouldReplaceSource};
        for (int i = 0; i < ids.size(); ++i) {
            const TJobOutcome& outcome = session->Job(ids[i])->Outcome;
            QCOMPARE(outcome.Code, expected[i]);
            // Holds for the refused jobs too, so a sum over a batch needs no special case for
            // them.
            QVERIFY(outcome.Seconds() >= 0);
        }
        QCOMPARE(session->Job(ids[0])->Outcome.Output, output(QStringLiteral("same.mp4")));
        // This job named no output and failed, yet its outcome still carries the name worked out
        // from the settings.
        QCOMPARE(session->Job(ids[1])->Outcome.Output, output(QStringLiteral("broken.mp4")));
    }

    void abortCanEndEveryJobWithItsOutcome()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        QList<TJobOutcome> outcomes;
        connect(session.get(), &TEncodeSession::JobFinished, this,
                [&](TJobId, const TJobOutcome& outcome) { outcomes << outcome; });
        const QList<TJobId> ids = session->AddJobs({jobFor(FLong), jobFor(FClip)});
        // At this point one job is encoding and the other still waits, so the abort has to end one
        // of each kind.
        QTRY_VERIFY_WITH_TIMEOUT(session->Job(ids[0])->State == TJobState::encoding, 30000);
        session->Abort(TEncodeSession::TAbortEnd::finished);
        // Checked straight after Abort, with no event loop in between: the ffmpeg process must be
        // gone by the time the call returns.
        QVERIFY(ProcessTestKit::ChildProcessIds().isEmpty());
        // The waiting job is reported as well; with this way of aborting, a listener hears one
        // JobFinished for each job.
        QCOMPARE(outcomes.size(), 2);
        for (const TJobOutcome& outcome : outcomes) {
            QCOMPARE(outcome.Code, TJobCode::aborted);
            QCOMPARE(outcome.Result, TJobResult::cancelled);
        }
        QVERIFY(outcomes[0].Started.isValid());
        QCOMPARE(outcomes[0].Output, output(QStringLiteral("long.mp4")));
        // The second job never began, so it has an outcome but no start time.
        QVERIFY(!outcomes[1].Started.isValid());
        QCOMPARE(session->Job(ids[1])->State, TJobState::cancelled);
        QVERIFY(!QFile::exists(output(QStringLiteral("long.mp4")))); // the partial output went
        QVERIFY(!session->Running());
    }

    void aSpecKeepsItsSourceBytesThroughJson_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::newRow("text") << QByteArray("/videos/a clip.mkv");
        // These bytes are not valid UTF-8, so a trip through QString would lose them. In the
        // literal a hex escape takes in every hex digit that follows, so keep a character that is
        // not one right after it.
        QTest::newRow("not UTF-8") << QByteArray("/videos/caf\xe9\xff.mkv");
    }

    void aSpecKeepsItsSourceBytesThroughJson()
    {
        QFETCH(QByteArray, source);
        TJobSpec params;
        params.Source = source;
        params.Preset = QStringLiteral("12");
        params.Range = {QStringLiteral("00:01:00"), QStringLiteral("30")};
        params.Output = QStringLiteral("/out/part.mp4");
        params.After = {3, 4};
        params.Facts = std::make_shared<TSourceFacts>();
        params.Facts->Measured = true;
        params.Facts->MaxVolume = -6.5;
        QString error;
        // Goes through JSON text and not just the value tree, so that escaping and number
        // formatting are tested as well.
        const std::optional<TJobSpec> back =
            TJobSpec::FromJson(JsonValue::parse(params.ToJson().toJsonText()), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->Source, source);
        QCOMPARE(back->SourceIsText(), params.SourceIsText());
        QCOMPARE(back->Preset, params.Preset);
        QVERIFY(back->Range == params.Range);
        QCOMPARE(back->Output, params.Output);
        QCOMPARE(back->After, params.After);
        QVERIFY(back->Facts && back->Facts->Measured);
        QCOMPARE(back->Facts->MaxVolume, -6.5);
    }

    void aJobNotOfThatFormIsRefused_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not an object") << "[]";
        QTest::newRow("no source") << "{\"Preset\": \"1\"}";
        // Each form would do alone; together they are refused, so there is no question of which
        // one wins.
        QTest::newRow("both source forms") << "{\"Source\": \"a\", \"SourceBytes\": \"YQ==\"}";
        // The doubled backslash leaves the escape for the JSON parser, which turns it into a real
        // NUL. A file path cannot contain one.
        QTest::newRow("NUL in the source") << "{\"Source\": \"a\\u0000b\"}";
        QTest::newRow("bytes not base64") << "{\"SourceBytes\": \"*\"}";
        QTest::newRow("a start not text") << "{\"Source\": \"a\", \"Start\": 5}";
        QTest::newRow("after not ids") << "{\"Source\": \"a\", \"After\": [\"x\"]}";
        QTest::newRow("after not positive") << "{\"Source\": \"a\", \"After\": [0]}";
        QTest::newRow("streams not an object") << "{\"Source\": \"a\", \"Streams\": \"mkv\"}";
        // Streams choose streams: no job handed over slips other options (ffmpeg's own) in with them.
        QTest::newRow("streams with another setting")
            << "{\"Source\": \"a\", \"Streams\": {\"Container\": \"mkv\", \"Filters\": \"-y\"}}";
    }

    // A refusal takes two things: an empty optional and a text that says why.
    void aJobNotOfThatFormIsRefused()
    {
        QFETCH(QString, json);
        QString error;
        QVERIFY(!TJobSpec::FromJson(JsonValue::parse(json), &error));
        QVERIFY(!error.isEmpty());
    }

    // Done and failed jobs in turn: each run of done jobs goes in a signal of its own, and every
    // signal finds the order as it tells it.
    void clearingFinishedJobsKeepsTheRestInOrder()
    {
        auto session = newSession();
        TEncodeQueue queue(session.get());
        QList<TJobSpec> wanted;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("%1.mp4").arg(i);
            // Jobs 2 and 5 have a source that does not exist and fail, which gives the order done,
            // done, failed, done, done, failed.
            wanted << (i % 3 == 2 ? jobFor(work(QStringLiteral("missing.mkv")), output(name))
                                  : jobFor(FClip, output(name)));
        }
        const QList<TJobId> ids = session->AddJobs(wanted);
        WAIT_IDLE(session);
        QList<int> removedAt;
        // The signal comes before the removal, so JobAt(first) still finds the jobs about to go.
        // The job just before a run must be a failed one that stays.
        connect(session.get(), &TEncodeSession::JobsAboutToBeRemoved, this, [&](int first, int count) {
            removedAt << first;
            for (int i = first; i < first + count; ++i)
                QCOMPARE(session->JobAt(i).State, TJobState::done);
            if (first > 0)
                QCOMPARE(session->JobAt(first - 1).State, TJobState::failed);
        });
        QCOMPARE(session->ClearFinished(), 4);
        // The first run is removed at 0. That leaves failed, done, done, failed, so the second
        // run, once at 3, now begins at 1; positions are those at the time of each signal.
        QCOMPARE(removedAt, (QList<int>{0, 1}));
        QCOMPARE(session->Count(), 2);
        QCOMPARE(session->JobAt(0).Id, ids[2]);
        QCOMPARE(session->JobAt(1).Id, ids[5]);
        // The lookup by id must follow the removals: this job stood at 5 and is now at 1.
        QCOMPARE(session->IndexOf(ids[5]), 1);
        QCOMPARE(queue.rowCount(), 2);
        // A retried job is found again though the search for waiting jobs had passed it.
        QFile::copy(FClip, work(QStringLiteral("missing.mkv")));
        // The source that was missing has just been put in place, so this time the job can
        // succeed.
        QVERIFY(session->Retry(ids[2]));
        WAIT_IDLE(session);
        QCOMPARE(session->Job(ids[2])->Outcome.Code, TJobCode::done);
    }
};

// Starts a QCoreApplication, which gives the tests their event loop without needing a display. The
// .moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestJobValues)
#include "test_job_values.moc"

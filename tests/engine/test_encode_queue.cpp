// The encode queue without a window: rows, runs and passes through the real ffmpeg on generated
// clips, the statuses it writes, and what it leaves in the output folder.

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/output/TOutputClaim.h"
#include "engine/output/TProcessJournal.h"
#include "engine/output/TSetAsideJournal.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TKeptQueue.h"
#include "engine/settings/PresetStore.h"
#include "platform/FileMoves.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "tests/ProcessTestKit.h"
#include "tests/engine/EncodeTestKit.h"
#include "tests/recordstore/RecordingNotifier.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace EncodeTestKit;
using namespace ProcessTestKit;

namespace {

// Status() returns a finished row's text with its marker in front, and this is that whole string.
// The text a view gets through data() has no marker, so a test that reads data() compares with
// plain "Done" instead.
const QString Done = MarkerDone + QStringLiteral("Done");

} // namespace

// Lets the event loop run until the session has nothing left to do, for at most 60 s. When the
// time runs out, the QTRY macros fail the test and by default return from the function they stand
// in. Use this directly in a test body: inside a lambda or helper the caller would carry on.
#define WAIT_IDLE(session) QTRY_VERIFY_WITH_TIMEOUT(!(session)->Running(), 60000)

// Drives real encoding sessions and checks them through the table model placed on top. A typical
// test changes the settings, makes a session on FStore, puts a TEncodeQueue on that session, adds
// files and lets the event loop carry the passes. FClips is shared by all tests, while init()
// gives each test its own folder and store. Tests that must act during a pass set the filter "-vf
// realtime", which slows ffmpeg to the clip's own speed. Sessions are declared before the queues
// that point at them, so at the end of a test the queue is destroyed first.
class TestEncodeQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips; // made once: the same clips serve every test
    // The normalisation test depends on this peak: it expects a gain of exactly 6.4 dB in the
    // encoding command.
    QString FClip;        // 2 s, tone peaking at -6.4 dB
    QString FConstant;    // 2 s, constant audio: its maximum equals its mean
    QString FSilentVideo; // 2 s, no audio
    // This is how tests get a failed encode whose output was already written: the pass counts as
    // failed although ffmpeg has made the file. That is the case in which an earlier output has to
    // be put back or a partial one removed.
    QString FShort;       // one picture: ffmpeg writes it but shows no progress time above 0
    QString FLong;        // 20 s, for passes slowed to real time

    // New for each test and each data row, and deleted with everything in it by cleanup(). The
    // output folder, the journals and the settings database all lie inside it.
    std::unique_ptr<QTemporaryDir> FWork;
    // Sessions and keepers get this store as a plain pointer and do not own it. Replace it only
    // while none of them exists, which is why tests call useSettings() before newSession().
    std::unique_ptr<TDbFile> FStore;

    // Only builds the path; nothing is created on disk.
    QString work(const QString& name) const { return FWork->filePath(name); }
    // Points into the folder that useSettings() names as the output folder. The folder itself may
    // not exist yet, so a test that places a file there before the run makes it with mkpath first.
    QString output(const QString& name) const { return FWork->filePath(QStringLiteral("out/") + name); }

    // A copy of `clip` under `name` in the test's folder.
    QString source(const QString& clip, const QString& name) { return CopyClip(clip, work(name)); }

    // Puts a new store in FStore, with the fast test settings after `change` has altered them.
    // init() has already called it without a change, so a test that calls it again replaces that
    // first store. A session made before the call would be left with a pointer to the destroyed
    // one.
    void useSettings(const std::function<void(JsonValue&)>& change = {})
    {
        JsonValue settings = FastSettings(work(QStringLiteral("out")));
        // An empty std::function throws when called, so the default argument has to be tested for.
        if (change)
            change(settings);
        // The assignment destroys the earlier store before OpenStore works in the same folder with
        // the new one.
        FStore = std::make_unique<TDbFile>();
        OpenStore(*FStore, FWork->path(), settings);
    }

    // Has to agree with TProcessJournal::DefaultFolder() under the state folder that init() sets;
    // init() compares the two.
    QString journals() const { return work(QStringLiteral("state/taviencoder")); }

    // The entries of every journal in the user's state folder, as a start would read them.
    QList<JsonValue> journalItems() const
    {
        // Entries are gathered file by file, so with two journals they do not come in the order
        // they were recorded. Callers that compare the whole list sort it first.
        QList<JsonValue> items;
        const QString folder = journals();
        for (const QString& name : FolderEntries(folder)) {
            const JsonValue journal = JsonValue::parse(ReadFile(folder + u'/' + name));
            for (const JsonValue& item : journal.member(QStringLiteral("Items")).items())
                items << item;
        }
        return items;
    }

    // Several sessions may exist at once on the same store; a second one plays the part of another
    // program in the test about claimed outputs.
    std::unique_ptr<TEncodeSession> newSession()
    {
        return std::make_unique<TEncodeSession>(FStore.get(), Ffmpeg());
    }

    // The rows of the jobs a pass runs for, top to bottom.
    static QList<int> runningRows(const TEncodeQueue& queue)
    {
        // The session reports ids, which stay with a job, and RowOf() turns each into the row it
        // has now. The result therefore stays right after rows were moved or removed.
        QList<int> rows;
        for (const TJobId id : queue.Session()->RunningJobs())
            rows << queue.RowOf(id);
        return rows;
    }

private slots:
    // A failure here makes Qt Test skip all the tests, which is wanted: without ffmpeg or one of
    // the clips the later failures would say nothing about the queue.
    void initTestCase()
    {
        QVERIFY(!Ffmpeg().isEmpty());
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        FConstant = FClips.filePath(QStringLiteral("constant.mkv"));
        FSilentVideo = FClips.filePath(QStringLiteral("silent.mkv"));
        FShort = FClips.filePath(QStringLiteral("short.mkv"));
        FLong = FClips.filePath(QStringLiteral("long.mkv"));
        // The audio argument is what tells the clips apart: left out it gives the tone with the
        // known peak, "0.5" the constant signal, and a null string no audio at all.
        QVERIFY(MakeClip(FClip, 2));
        QVERIFY(MakeClip(FConstant, 2, QStringLiteral("0.5")));
        QVERIFY(MakeClip(FSilentVideo, 2, QString()));
        QVERIFY(MakeClip(FShort, 0.04, QString()));
        QVERIFY(MakeClip(FLong, 20));
    }

    // Qt Test calls this before each data row as well, so one row's outputs, journals or kept
    // queue cannot be seen by the next.
    void init()
    {
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
        // The journals go to the test's folder, not the user's.
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("state"))));
        // Confirms that the journals really follow the variable set above before any test starts a
        // pass. If they did not, the tests would write into, and restore from, the user's own
        // state folder.
        QCOMPARE(TProcessJournal::DefaultFolder(), journals());
        useSettings();
    }

    // Runs when the test's local sessions are already gone, so nothing points at the store any
    // more. The store goes before the folder that holds its file.
    void cleanup()
    {
        FStore.reset();
        FWork.reset();
    }

    // Adds three files and then two more while the first set is running. The numbers start again
    // with each set, giving 1, 2, 3, 1, 2, while the rows go on from 0 to 4. A single RunFinished
    // shows that the second set joined the run and did not start another.
    void setsAreNumberedAndJoinTheRunningQueue()
    {
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QSignalSpy finished(queue.get(), &TEncodeQueue::RowFinished);
        QSignalSpy runs(session.get(), &TEncodeSession::RunFinished);
        QCOMPARE(queue->rowCount(), 1); // the empty row the first file fills

        // The first file takes over the empty row counted just above, so five files make five rows
        // and not six.
        session->AddFiles({source(FClip, QStringLiteral("a1.mkv")), source(FClip, QStringLiteral("a2.mkv")),
                           source(FClip, QStringLiteral("a3.mkv"))});
        // AddFiles starts the run itself. The test does not return to the event loop between the
        // two calls, so the second set meets a run that is still going.
        QVERIFY(session->Running());
        session->AddFiles({source(FClip, QStringLiteral("b1.mkv")),
                           source(FClip, QStringLiteral("b2.mkv"))}); // joins the run
        WAIT_IDLE(session);

        QCOMPARE(runs.count(), 1);
        QCOMPARE(queue->rowCount(), 5);
        // With nothing left to do the index stands one past the last row, here 5 for rows 0 to 4.
        QCOMPARE(session->CurrentIndex(), 5);
        const QStringList names{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                                QStringLiteral("b1"), QStringLiteral("b2")};
        const QList<int> numbers{1, 2, 3, 1, 2};
        for (int row = 0; row < 5; ++row) {
            // In a signal spy the first index picks the emission and the second its argument:
            // emission number `row` must carry that same row.
            QCOMPARE(finished.at(row).at(0).toInt(), row); // processed in order
            QCOMPARE(queue->Number(row), numbers.at(row));
            QCOMPARE(queue->Source(row), work(names.at(row) + QStringLiteral(".mkv")));
            QCOMPARE(queue->Status(row), Done);
            QCOMPARE(queue->State(row), TEncodeQueue::qsDone);
            QCOMPARE(queue->Output(row), output(names.at(row) + QStringLiteral(".mp4")));
            QVERIFY(QFileInfo(queue->Output(row)).size() > 0);
            // What a view shows: the number as text and the status without its marker.
            QCOMPARE(queue->data(queue->index(row, TEncodeQueue::ColNumber)).toString(),
                     QString::number(numbers.at(row)));
            QCOMPARE(queue->data(queue->index(row, TEncodeQueue::ColStatus)).toString(),
                     QStringLiteral("Done"));
        }
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))).size(), 5); // nothing set aside is left behind
    }

    // Each job runs with the preset it was added with, read when it starts: a change to the preset
    // after that leaves it, a job still waiting takes the change, one added without keeps the
    // settings record, and one whose preset is gone by then fails saying so.
    void jobsRunWithThePresetTheyWereAddedWith()
    {
        // The preset differs from the settings record in ways the results can show: its outputs go
        // to "phone", the picture keeps the source's size, and the quality appears in the command
        // as crf. Each of these tells later which settings a job used.
        JsonValue preset = FastSettings(work(QStringLiteral("phone")));
        preset.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("Source")));
        preset.setMember(QStringLiteral("RateMode"), JsonValue::makeInt(1));
        preset.setMember(QStringLiteral("Quality"), JsonValue::makeInt(35));
        QString id;
        // The name holds a slash, and the row's tooltip is expected to end with only the part
        // behind it, "Small".
        QCOMPARE(PresetStore::SavePreset(*FStore, QStringLiteral("Phones/Small"), preset, id),
                 PresetStore::TSaveResult::saved);
        QString gone;
        QCOMPARE(PresetStore::SavePreset(*FStore, QStringLiteral("Gone"), preset, gone),
                 PresetStore::TSaveResult::saved);

        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        // One job at a time is essential: the handler below edits the presets when the first job
        // starts, and with more jobs the others could have read them by then.
        session->SetJobs(1);
        bool edited = false;
        // Connected before any file is added, so the first start cannot be missed. It acts on that
        // start alone, raises the quality value to 40 and deletes the second preset. The first job
        // has read its preset already; those after it must find the changed state.
        connect(session.get(), &TEncodeSession::JobStarted, this, [&](TJobId) {
            if (edited)
                return;
            edited = true;
            TDbCollectionItem* presets = FStore->CollectionByName(PresetStore::Collection);
            JsonValue record = presets->GetRecord(id);
            record.setMember(QStringLiteral("Quality"), JsonValue::makeInt(40));
            QVERIFY(presets->UpdateRecord(id, record));
            QVERIFY(presets->DelRecord(gone));
        });
        const QList<TJobId> first = session->AddFiles({source(FClip, QStringLiteral("a.mkv"))}, id);
        session->AddFiles({source(FClip, QStringLiteral("b.mkv"))});
        const QList<TJobId> third = session->AddFiles({source(FClip, QStringLiteral("c.mkv"))}, id);
        const QList<TJobId> fourth = session->AddFiles({source(FClip, QStringLiteral("d.mkv"))}, gone);
        // The tooltip is read before the wait, so it names the preset from the moment the row is
        // added and not only after its job ran.
        QVERIFY(queue->data(queue->index(0, TEncodeQueue::ColSource), Qt::ToolTipRole)
                    .toString()
                    .endsWith(FormatText(LoadResString(rsRowPreset), {QStringLiteral("Small")})));
        WAIT_IDLE(session);

        // Job a read the preset before the edit and keeps 35. Job c carries the same preset id but
        // started after the edit, so its command has 40.
        QVERIFY(session->Job(first.first())->Settings->CommandTemplate.contains(QStringLiteral(":crf=35:")));
        QVERIFY(session->Job(third.first())->Settings->CommandTemplate.contains(QStringLiteral(":crf=40:")));
        QCOMPARE(queue->Status(0), Done);
        QCOMPARE(queue->Status(1), Done);
        QCOMPARE(queue->Status(2), Done);
        // The fourth job was added with an id whose record is deleted by the time it starts. It
        // fails with a text naming that id and does not fall back on the settings record.
        QCOMPARE(session->Job(fourth.first())->State, TJobState::failed);
        QCOMPARE(session->Job(fourth.first())->Outcome.ErrorText,
                 FormatText(LoadResString(rsPresetUnreadable), {gone}));
        // Both preset jobs keep the clip's 160x120, while b, added without a preset, is scaled to
        // the 720x480 of the settings record. The folders differ in the same way.
        QCOMPARE(VideoSize(work(QStringLiteral("phone/a.mp4"))), QSize(160, 120));
        QCOMPARE(VideoSize(output(QStringLiteral("b.mp4"))), QSize(720, 480));
        QCOMPARE(VideoSize(work(QStringLiteral("phone/c.mp4"))), QSize(160, 120));
        QVERIFY(!QFileInfo::exists(output(QStringLiteral("a.mp4"))));
    }

    // A run that has ended is not resumed from its first row: a file added later is the only one
    // encoded.
    void laterFilesStartANewRunAtTheFirstNewRow()
    {
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FClip, QStringLiteral("first.mkv"))});
        WAIT_IDLE(session);
        // With the output gone, encoding row 0 a second time would bring the file back, which the
        // last check would see.
        QVERIFY(QFile::remove(output(QStringLiteral("first.mp4"))));

        // Made after the first run ended, so it counts only what the second run finishes.
        QSignalSpy finished(queue.get(), &TEncodeQueue::RowFinished);
        session->AddFiles({source(FClip, QStringLiteral("second.mkv"))});
        QVERIFY(session->Running());
        WAIT_IDLE(session);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QCOMPARE(queue->Number(1), 1);
        QVERIFY(QFile::exists(output(QStringLiteral("second.mp4"))));
        QVERIFY(!QFile::exists(output(QStringLiteral("first.mp4")))); // the earlier row is not encoded again
    }

    // `volumeArgument` is the exact text expected between the quoted source and "-metadata", its
    // leading blank included. An empty value therefore demands that no volume filter is given at
    // all.
    void normalisationGainsByTheMeasuredPeak_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("volumeArgument");
        QTest::newRow("peak -6.4 dB") << "clip"
                                      << " -af \"volume=6.4dB\"";
        QTest::newRow("maximum equals mean") << "constant"
                                             << "";
    }

    // Runs a measuring and an encoding pass and then checks the second command, which is built
    // from what the first one measured.
    void normalisationGainsByTheMeasuredPeak()
    {
        QFETCH(QString, clip);
        QFETCH(QString, volumeArgument);
        useSettings(
            [](JsonValue& s) { s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true)); });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        const QString path =
            source(clip == QStringLiteral("clip") ? FClip : FConstant, QStringLiteral("n.mkv"));
        session->AddFiles({path});
        WAIT_IDLE(session);
        QCOMPARE(queue->Status(0), Done);
        // The last pass was the encoding pass; the volume argument follows the quoted source.
        const QString command = session->Encoder()->CommandLine();
        // For the tone this looks for: -i "<path>" -af "volume=6.4dB" -metadata. For the constant
        // signal "-metadata" must follow the source directly. arg() with two strings replaces both
        // places in one go, so a percent sign in the path would not be taken for a placeholder.
        QVERIFY2(command.contains(QStringLiteral("-i \"%1\"%2 -metadata").arg(path, volumeArgument)),
                 qPrintable(command));
        // The command line as the command-line front end's dry run prints it.
        const double gain = volumeArgument.isEmpty() ? 0 : -6.4;
        // The value passed has the sign of the measured peak: -6.4 yields volume=6.4dB, and 0
        // yields no filter. Comparing the whole line shows that the run adds nothing of its own to
        // what the setup builds.
        QCOMPARE(command, FullCommandLine(Ffmpeg(), session->Setup().EncodingArgs(
                                                        path, gain, session->Setup().OutputFor(path))));
    }

    // The plan is made first, without starting anything, and the run must then use the same
    // command lines in the same order.
    void theRunStartsTheCommandLinesItsPlanShows()
    {
        // A constant tone's maximum equals its mean: no gain, which the plan cannot know, so the
        // planned lines are the run's exactly.
        useSettings(
            [](JsonValue& s) { s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true)); });
        auto session = newSession();
        const QString path = source(FConstant, QStringLiteral("plan.mkv"));
        const QList<TEncodeSession::TJobPlan> plans = session->Plan({path});
        QCOMPARE(plans.size(), 1);
        QVERIFY(plans[0].Refusal.isEmpty());
        // One line for the measuring pass and one for the encoding pass.
        QCOMPARE(plans[0].CommandLines.size(), 2);
        QStringList started;
        // The command is read at each PassStarted because the encoder holds only the line of its
        // present pass; read after the run, the measuring line would be gone.
        connect(session.get(), &TEncodeSession::PassStarted, this,
                [&] { started << session->Encoder()->CommandLine(); });
        session->AddFiles({path});
        WAIT_IDLE(session);
        QCOMPARE(session->JobAt(0).State, TJobState::done);
        QCOMPARE(session->JobAt(0).Output, plans[0].Output);
        QCOMPARE(started, plans[0].CommandLines);
    }

    // What a front end learns from the signals alone: ids that follow a job wherever it moves, and
    // outcomes that say how each ended.
    void jobsKeepTheirIdsAndEndWithTypedOutcomes()
    {
        // Slowing the passes keeps the first file, 20 s long, running until the test cancels it.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        // The four files of this test end in four different ways: cancelled, failed in ffmpeg,
        // refused before any pass, and encoded. The ids list keeps the order in which they were
        // added, whatever happens to the rows.
        const QString broken = work(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        // A source that already lies in the output folder and ends in ".mp4", so that its output
        // would have its own path.
        const QString inOutput = output(QStringLiteral("same.mp4"));
        QDir().mkpath(work(QStringLiteral("out")));
        QVERIFY(QFile::copy(FClip, inOutput));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QSignalSpy inserted(queue.get(), &QAbstractItemModel::rowsInserted);
        // Filled only from the session's signals; a job that changes state several times leaves
        // its last one here.
        QHash<TJobId, TJobOutcome> outcomes;
        QHash<TJobId, TJobState> states;
        connect(session.get(), &TEncodeSession::JobFinished, this,
                [&](TJobId id, const TJobOutcome& outcome) { outcomes.insert(id, outcome); });
        connect(session.get(), &TEncodeSession::JobStateChanged, this,
                [&](TJobId id, TJobState state) { states.insert(id, state); });
        const QList<TJobId> ids = session->AddFiles({source(FLong, QStringLiteral("first.mkv")), broken,
                                                     inOutput, source(FClip, QStringLiteral("good.mkv"))});
        QCOMPARE(ids.size(), 4);
        QCOMPARE(QSet<TJobId>(ids.begin(), ids.end()).size(), 4);
        // A set fills the empty row and comes as one insertion of the rest.
        QCOMPARE(inserted.count(), 1);
        // The arguments of rowsInserted are the parent, the first and the last row. Row 0 existed
        // and was only filled, so the other three files come as rows 1 to 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 3);
        // Moves the job from row 3 to row 1, which pushes broken to row 2 and same.mp4 to row 3.
        // The ids still find them there.
        QVERIFY(session->MoveTo(ids[3], 1)); // good before broken
        QCOMPARE(session->IndexOf(ids[3]), 1);
        QCOMPARE(queue->RowOf(ids[1]), 2);
        // Cancel() works only on a job with a pass, as the last check of this test shows, so
        // ffmpeg has to be running first.
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);
        QVERIFY(session->Cancel(ids[0]));
        WAIT_IDLE(session);

        QCOMPARE(outcomes.value(ids[0]).Result, TJobResult::cancelled);
        QCOMPARE(states.value(ids[0]), TJobState::cancelled);
        QCOMPARE(outcomes.value(ids[0]).ErrorText, LoadResString(rsEncodeCanceled));
        QCOMPARE(outcomes.value(ids[1]).Result, TJobResult::passFailed);
        QCOMPARE(states.value(ids[1]), TJobState::failed);
        QVERIFY(outcomes.value(ids[1]).FfmpegOutput.contains(QStringLiteral("Invalid data found")));
        QCOMPARE(outcomes.value(ids[2]).Result, TJobResult::notStarted);
        QCOMPARE(outcomes.value(ids[2]).ErrorText, LoadResString(rsOutputWouldReplaceSource));
        // A job refused before its first pass has no start time, which lets a front end tell it
        // from one that ffmpeg failed on.
        QVERIFY(!outcomes.value(ids[2]).Started.isValid());
        QCOMPARE(outcomes.value(ids[3]).Result, TJobResult::ok);
        QVERIFY(outcomes.value(ids[3]).ErrorText.isEmpty());
        QVERIFY(outcomes.value(ids[3]).Started <= outcomes.value(ids[3]).Finished);
        QCOMPARE(session->Job(ids[3])->Output, output(QStringLiteral("good.mp4")));
        // The table shows the same through its markers.
        QCOMPARE(queue->Status(1), Done);
        QCOMPARE(queue->Status(0), MarkerError + LoadResString(rsEncodeCanceled));

        // Removing broken from row 2 moves same.mp4 up from row 3, and the removed id no longer
        // finds a job.
        QVERIFY(session->Remove(ids[1]));
        QVERIFY(!session->Job(ids[1]));
        QCOMPARE(session->IndexOf(ids[2]), 2);
        QVERIFY(!session->Cancel(ids[2])); // no pass runs for it
    }

    // Two files fail in their measuring pass and the third is still encoded. A failed measuring
    // pass is tried a second time before its row is given up.
    void failedPassesMarkTheRowAndTheQueueGoesOn()
    {
        useSettings(
            [](JsonValue& s) { s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true)); });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        const QString unreadable = work(QStringLiteral("unreadable.m2t"));
        QVERIFY(WriteFile(unreadable, "this is no video"));
        // This clip is a good video and would encode without normalisation; here it fails because
        // it has no audio to measure.
        const QString silent = source(FSilentVideo, QStringLiteral("silent.mkv"));
        QSignalSpy passesStarted(session.get(), &TEncodeSession::PassStarted);
        session->AddFiles({unreadable, silent, source(FClip, QStringLiteral("good.mkv"))});
        WAIT_IDLE(session);

        for (int row : {0, 1}) {
            QCOMPARE(queue->State(row), TEncodeQueue::qsError);
            QVERIFY(queue->Status(row).startsWith(MarkerError));
            QVERIFY(queue->Status(row).size() > MarkerError.size());
            QVERIFY(queue->Output(row).isEmpty());
        }
        // ffmpeg's last line names the file, unless it came alone in the last read.
        QVERIFY2(queue->Status(0).contains(QStringLiteral("unreadable.m2t")) ||
                     queue->Status(0) == MarkerError + LoadResString(rsEncodeFailed),
                 qPrintable(queue->Status(0)));
        // The clip without audio fails its measuring pass (two attempts) and is not encoded.
        QVERIFY(!QFile::exists(output(QStringLiteral("silent.mp4"))));
        QVERIFY(!QFile::exists(output(QStringLiteral("unreadable.mp4"))));
        QCOMPARE(queue->Status(2), Done);
        // unreadable: 2 measuring attempts; silent: 2 measuring attempts; good: measuring + encoding.
        QCOMPARE(passesStarted.count(), 6);
    }

    // The refusal has to come before the output is set aside or ffmpeg is started, since either
    // would already touch the source.
    void anOutputThatWouldReplaceItsSourceIsNotEncoded()
    {
        QDir().mkpath(work(QStringLiteral("out")));
        const QString inOutput = output(QStringLiteral("same.mp4"));
        QVERIFY(QFile::copy(FClip, inOutput));
        // Kept so the source can be compared byte for byte after the run, not merely found to
        // exist.
        const QByteArray before = ReadFile(inOutput);
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QSignalSpy passesStarted(session.get(), &TEncodeSession::PassStarted);
        session->AddFiles({inOutput, source(FClip, QStringLiteral("other.mkv"))});
        WAIT_IDLE(session);
        QCOMPARE(queue->Status(0), MarkerError + LoadResString(rsOutputWouldReplaceSource));
        QCOMPARE(ReadFile(inOutput), before);
        QCOMPARE(queue->Status(1), Done);
        // The one pass belongs to other.mkv; the refused file started none.
        QCOMPARE(passesStarted.count(), 1);
    }

    // Covers both forms the folder setting may take in the database: a text and a bare number,
    // where 5 means a folder called "5".
    void aRelativeOutputFolderIsTheCurrentFoldersOne_data()
    {
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("folder");
        QTest::newRow("relative text") << false << "relout";
        QTest::newRow("number, read as its text") << true << "5";
    }

    // The relative folder has to be turned into a full path against the current folder, for the
    // output itself and for putting an earlier output back.
    void aRelativeOutputFolderIsTheCurrentFoldersOne()
    {
        QFETCH(bool, number);
        QFETCH(QString, folder);
        useSettings([&](JsonValue& s) {
            // The text form ends in a slash and the number has none. Both must arrive in the setup
            // as a full path with one slash at its end.
            s.setMember(QStringLiteral("OutputDir"),
                        number ? JsonValue::makeInt(5) : JsonValue::makeString(folder + u'/'));
        });
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FWork->path()));
        // The current folder belongs to the whole process. The guard puts it back on every way
        // out, a failed check included; otherwise the tests that follow would start in a folder
        // that is deleted by then.
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        QDir().mkpath(work(folder));
        // From here on the name hides the member function output(), whose "out" folder plays no
        // part in this test.
        const QString output = work(folder + QStringLiteral("/movie.mp4"));
        QVERIFY(WriteFile(output, "the earlier good output"));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        // The failed pass puts the earlier output back where it was found.
        session->AddFiles(
            {source(FShort, QStringLiteral("movie.mkv")), source(FClip, QStringLiteral("clip.mkv"))});
        WAIT_IDLE(session);
        QCOMPARE(session->Setup().OutputDir, work(folder) + u'/');
        QCOMPARE(queue->State(0), TEncodeQueue::qsError);
        QCOMPARE(ReadFile(output), QByteArray("the earlier good output"));
        QCOMPARE(queue->Status(1), Done);
        QCOMPARE(queue->Output(1), work(folder + QStringLiteral("/clip.mp4")));
        // The full listing proves more than the two contents: nothing set aside and no claim file
        // stays beside them.
        QCOMPARE(FolderEntries(work(folder)),
                 QStringList({QStringLiteral("clip.mp4"), QStringLiteral("movie.mp4")}));
    }

    // Qt turns a file name into text and back, and a byte that is no UTF-8 does not survive the
    // trip. Such a name must be refused, since its text could lead to a different file that really
    // exists.
    void aNameThatIsNotTextReachesNoFile()
    {
        // Two names that read alike: one spelt with a byte that is no UTF-8, one with the
        // replacement character itself.
        const QByteArray folder = QFile::encodeName(FWork->path());
        // The hex escape ends at the dot, which is no hex digit, so the name holds exactly one
        // stray byte.
        const QByteArray lost = folder + "/movie\xff.mkv";
        // QFile cannot spell the bad byte, so the clip is copied under a plain name and then
        // renamed by the system call, which takes the raw bytes.
        QVERIFY(QFile::copy(FClip, QFile::decodeName(folder + "/tmp.mkv")));
        QCOMPARE(::rename((folder + "/tmp.mkv").constData(), lost.constData()), 0);
        // Decoding replaces the stray byte with U+FFFD. Encoded again, this text gives the bytes
        // of that character and so names another file.
        const QString asText = QFile::decodeName(lost);
        QVERIFY(asText.contains(QChar(0xFFFD)));
        // Creates that other file, so a refusal cannot come merely from a file being absent.
        source(FClip, QFileInfo(asText).fileName()); // the file the text names
        QVERIFY(QFile::exists(asText));

        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        // The second source is the same name with a null character appended, the mark for a name
        // that was not text. It has to be refused as well, and Source() shows it without the mark.
        session->AddFiles({asText, asText + QChar(0), source(FClip, QStringLiteral("good.mkv"))});
        WAIT_IDLE(session);
        for (int row : {0, 1}) {
            QCOMPARE(queue->Status(row), MarkerError + LoadResString(rsSourceNameNotText));
            QCOMPARE(queue->Source(row), asText);
        }
        QCOMPARE(queue->Status(2), Done);
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("good.mp4")});
        QCOMPARE(::unlink(lost.constData()), 0); // beyond the reach of QTemporaryDir
    }

    // Success reported by ffmpeg is not enough: the output must also exist when the pass ends.
    void anOutputFolderRemovedDuringThePassFailsTheRow()
    {
        // ffmpeg writes on into the removed file and reports success.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
            s.setMember(QStringLiteral("Duration"), JsonValue::makeString(QStringLiteral("3")));
        });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FLong, QStringLiteral("long.mkv"))});
        // The remaining time shows up once ffmpeg has reported progress, so by then it is writing
        // the output. Removing the folder earlier would test a start that fails instead.
        QTRY_VERIFY_WITH_TIMEOUT(queue->Status(0).contains(QStringLiteral(", remaining ")), 30000);
        QVERIFY(QDir(work(QStringLiteral("out"))).removeRecursively());
        WAIT_IDLE(session);
        QCOMPARE(queue->State(0), TEncodeQueue::qsError);
        // The error names the output that was looked for and not found, while Output() stays empty
        // because the row has no result.
        QCOMPARE(queue->Status(0), MarkerError + FormatText(LoadResString(rsOutputCheckFailed),
                                                            {output(QStringLiteral("long.mp4"))}));
        QVERIFY(queue->Output(0).isEmpty());
    }

    // The third row repeats the failure with a name that leaves no room for anything to be added
    // to it.
    void anEarlierOutputSurvivesAFailedReEncode_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("name");
        // 251 letters and ".mp4" make 255, the usual limit for a file name on Linux. A name for
        // the set-aside file made by lengthening this one could not be created.
        const QString longest(251, u'n'); // with ".mp4", as long as a file name can be
        QTest::newRow("success replaces it") << true << "movie";
        QTest::newRow("failure restores it") << false << "movie";
        QTest::newRow("failure restores it, longest name") << false << longest;
    }

    // The same start, an earlier file at the output's path, is run once with a clip that encodes
    // and otherwise with one whose pass fails after writing.
    void anEarlierOutputSurvivesAFailedReEncode()
    {
        QFETCH(bool, succeeds);
        QFETCH(QString, name);
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlierPath = output(name + QStringLiteral(".mp4"));
        const QByteArray earlier("the earlier good output");
        QVERIFY(WriteFile(earlierPath, earlier));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        // ffmpeg writes the whole short clip, but shows no progress time above 0: a failed pass.
        session->AddFiles({source(succeeds ? FClip : FShort, name + QStringLiteral(".mkv"))});
        WAIT_IDLE(session);
        QCOMPARE(queue->State(0), succeeds ? TEncodeQueue::qsDone : TEncodeQueue::qsError);
        const QByteArray now = ReadFile(earlierPath);
        // The earlier text is 23 bytes long, so a size above 1000 can only be a new video.
        if (succeeds)
            QVERIFY(now.size() > 1000);
        else
            QCOMPARE(now, earlier);
        // Checked for both endings: the set-aside file is gone whether it was dropped after a
        // success or moved back after a failure.
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{name + QStringLiteral(".mp4")});
    }

    // An entry may be acted on only when the process that made it is gone. A live owner will
    // settle it itself, and for another machine's process this one cannot tell.
    void onlyEntriesOfEndedProcessesOfThisMachineAreRestored_data()
    {
        QTest::addColumn<QString>("whose");
        QTest::addColumn<bool>("restored");
        QTest::newRow("an ended process here") << "ended" << true;
        QTest::newRow("a process that still runs") << "running" << false;
        QTest::newRow("another machine") << "elsewhere" << false;
    }

    // Builds by hand what a program leaves behind when it ends in the middle of a pass, then asks
    // for the restoration that a later start would do.
    void onlyEntriesOfEndedProcessesOfThisMachineAreRestored()
    {
        QFETCH(QString, whose);
        QFETCH(bool, restored);
        QDir().mkpath(work(QStringLiteral("out")));
        const QString partial = output(QStringLiteral("movie.mp4"));
        const QString aside = output(QStringLiteral(".tavi-abcdefgh"));
        // The state in mid-pass: unfinished data under the output's name and the good file under
        // its set-aside name. Restoring means moving the second over the first.
        QVERIFY(WriteFile(partial, "partial"));
        QVERIFY(WriteFile(aside, "the earlier good output"));
        QProcess ended; // a real process id that no longer runs
        ended.start(QStringLiteral("/bin/true"), {});
        QVERIFY(ended.waitForFinished());
        const qint64 pid =
            whose == QStringLiteral("ended") ? ended.processId() : QCoreApplication::applicationPid();
        JsonValue item = JsonValue::makeObject();
        item.setMember(QStringLiteral("Output"), JsonValue::makeString(partial));
        item.setMember(QStringLiteral("Aside"), JsonValue::makeString(aside));
        item.setMember(QStringLiteral("Pid"), JsonValue::makeInt(pid));
        // A process id means something only within one boot of one machine, because numbers are
        // used again. The entry therefore carries both beside the id.
        item.setMember(QStringLiteral("Boot"), JsonValue::makeString(CurrentBootId()));
        item.setMember(QStringLiteral("Machine"),
                       JsonValue::makeString(whose == QStringLiteral("elsewhere")
                                                 ? QStringLiteral("elsewhere")
                                                 : QString::fromLatin1(QSysInfo::machineUniqueId())));
        JsonValue items = JsonValue::makeArray();
        items.append(item);
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("Items"), items);
        TDbCollectionItem* options = FStore->CollectionByName(QStringLiteral("Options"));
        // This entry goes into the settings store, in the record "SetAside", and not into a
        // journal file; RestoreUnsettled() is given the store to look in.
        QVERIFY(options->NewOrUpdateRecord(QStringLiteral("SetAside"), record));

        const QStringList back = TSetAsideJournal::RestoreUnsettled(*FStore);
        QCOMPARE(back, restored ? QStringList{partial} : QStringList());
        // The contents show which file now has the output's name. Where nothing was restored, the
        // partial one must still be there, since its owner may be writing it.
        QCOMPARE(ReadFile(partial), QByteArray(restored ? "the earlier good output" : "partial"));
        QCOMPARE(QFileInfo::exists(aside), !restored);
        // A restored entry is taken off the list so that it is not handled twice; one left alone
        // stays for whoever may settle it.
        QCOMPARE(options->GetRecord(QStringLiteral("SetAside")).member(QStringLiteral("Items")).size(),
                 restored ? 0 : 1);
    }

    // Also shows that a journal file disappears with its last entry, so finished programs leave no
    // empty files in the folder.
    void eachProgramKeepsItsEntriesInAJournalOfItsOwn()
    {
        // Two journals in one folder stand for two programs (the command line beside the window):
        // neither writes the other's file, so neither loses the other's entries.
        TProcessJournal window(journals());
        TProcessJournal cli(journals());
        QVERIFY(window.FileName() != cli.FileName());
        // Reads the files again at each call, so it shows what is on disk and not what the two
        // objects remember. Sorting removes the order given by the journals' file names.
        const auto outputs = [this] {
            QStringList all;
            for (const JsonValue& item : journalItems())
                all << item.member(QStringLiteral("Output")).asString();
            all.sort();
            return all;
        };

        QString reason;
        // The second argument is empty because no earlier output was moved away: an entry may
        // record an output alone.
        QVERIFY(window.Record(QStringLiteral("a.mp4"), QString(), &reason));
        QVERIFY(cli.Record(QStringLiteral("b.mp4"), QString(), &reason));
        QVERIFY(window.Record(QStringLiteral("c.mp4"), QString(), &reason));
        QCOMPARE(outputs(),
                 (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}));
        // After this the second journal has no entries, so only the first one's file is expected
        // below.
        cli.Settled(QStringLiteral("b.mp4"));
        window.Settled(QStringLiteral("a.mp4"));
        QCOMPARE(outputs(), QStringList{QStringLiteral("c.mp4")});
        QCOMPARE(FolderEntries(journals()), QStringList{QFileInfo(window.FileName()).fileName()});
    }

    // Should the program die during a pass, the journal is the only trace of where the good file
    // went. The entry therefore has to be on disk before ffmpeg starts and may go only after the
    // file is back.
    void eachSetAsideIsWrittenDownUntilThePassSettles()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlierPath = output(QStringLiteral("long.mp4"));
        QVERIFY(WriteFile(earlierPath, "the earlier good output"));
        // What a program started now would find in the user's state folder.
        const auto journal = [this] { return journalItems(); };
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FLong, QStringLiteral("long.mkv"))});
        // Once a child process exists the entry must already be there; the checks that follow read
        // it at once, with no further waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);
        const QList<JsonValue> items = journal();
        QCOMPARE(items.size(), 1);
        const JsonValue item = items.front();
        QCOMPARE(item.member(QStringLiteral("Output")).asString(), earlierPath);
        const QString aside = item.member(QStringLiteral("Aside")).asString();
        QCOMPARE(QFileInfo(aside).path(), work(QStringLiteral("out")));
        // The six characters of ".tavi-" and eight more make 14, which fits beside even an output
        // whose own name has the full length.
        QCOMPARE(QFileInfo(aside).fileName().size(), 14); // short, whatever the output's name
        QCOMPARE(ReadFile(aside), QByteArray("the earlier good output"));
        // In a journal of this process's own.
        const QStringList files = FolderEntries(journals());
        QCOMPARE(files.size(), 1);
        const JsonValue file = JsonValue::parse(ReadFile(journals() + u'/' + files.front()));
        // The file as a whole names its process, in addition to what each entry holds.
        QCOMPARE(file.member(QStringLiteral("Pid")).asInt(), QCoreApplication::applicationPid());

        // Abort() puts the earlier output back and takes the entry off before it returns; nothing
        // below gives the event loop a turn.
        session->Abort();
        QCOMPARE(journal().size(), 0);
        QCOMPARE(ReadFile(earlierPath), QByteArray("the earlier good output"));
    }

    // With no earlier output there is nothing to put back, so the failed file has to be removed.
    // Left there, it would look like a finished result.
    void aFailedFirstEncodeLeavesNoPartialFile()
    {
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FShort, QStringLiteral("short.mkv"))});
        WAIT_IDLE(session);
        QCOMPARE(queue->State(0), TEncodeQueue::qsError);
        QVERIFY(FolderEntries(work(QStringLiteral("out"))).isEmpty());
    }

    // Two sessions aim at the same output. The second must leave it alone, carry on with its next
    // file and not disturb the first.
    void anOutputAnotherProgramConvertsIsLeftToIt()
    {
        // A second session claims outputs as another program would: through the claim file beside them.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlierPath = output(QStringLiteral("long.mp4"));
        QVERIFY(WriteFile(earlierPath, "the earlier good output"));
        // The local name hides the member function source(), hence the calls through `this` from
        // here on.
        const QString source = this->source(FLong, QStringLiteral("long.mkv"));
        auto other = newSession();
        other->AddFiles({source});
        // ffmpeg runs only after the output has been claimed, so waiting for it makes certain that
        // the second session comes too late.
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);

        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QSignalSpy passesStarted(session.get(), &TEncodeSession::PassStarted);
        QHash<TJobId, TJobOutcome> outcomes;
        connect(session.get(), &TEncodeSession::JobFinished, this,
                [&](TJobId id, const TJobOutcome& outcome) { outcomes.insert(id, outcome); });
        const QList<TJobId> ids =
            session->AddFiles({source, this->source(FClip, QStringLiteral("free.mkv"))});
        WAIT_IDLE(session);
        // A result value of its own lets a front end tell "another program has it" from a failure
        // of ffmpeg, although the job's state is `failed` for both.
        QCOMPARE(outcomes.value(ids[0]).Result, TJobResult::claimed);
        QCOMPARE(session->Job(ids[0])->State, TJobState::failed);
        QCOMPARE(queue->State(0), TEncodeQueue::qsError);
        QCOMPARE(queue->Status(0), MarkerError + LoadResString(rsOutputBeingConverted));
        QCOMPARE(outcomes.value(ids[1]).Result, TJobResult::ok);
        QCOMPARE(queue->Status(1), Done);
        // The one pass is for free.mkv. The claimed job was turned away before ffmpeg started.
        QCOMPARE(passesStarted.count(), 1);
        QVERIFY(other->Running());

        other->Abort(); // the claim goes with the pass: the output is free again, its claim file gone
        QCOMPARE(ReadFile(earlierPath), QByteArray("the earlier good output"));
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("free.mp4"), QStringLiteral("long.mp4")}));
    }

    // A claim file someone else planted (here a link to a file of the user's elsewhere) fails the
    // job, naming the claim file, before any pass; the next file converts.
    void aPlantedClaimFailsItsJobOnly()
    {
        useSettings();
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlierPath = output(QStringLiteral("movie.mp4"));
        QVERIFY(WriteFile(earlierPath, "the earlier good output"));
        const QString victim = work(QStringLiteral("victim.txt"));
        QVERIFY(WriteFile(victim, "the user's own file"));
        const QString claim = TOutputClaim::ClaimPathFor(earlierPath);
        // Opening the claim's path for writing would follow the link into the victim file, whose
        // contents are compared at the end for that reason.
        QVERIFY(QFile::link(victim, claim));
        auto session = newSession();
        QSignalSpy passesStarted(session.get(), &TEncodeSession::PassStarted);
        const QList<TJobId> ids = session->AddFiles(
            {source(FClip, QStringLiteral("movie.mkv")), source(FClip, QStringLiteral("next.mkv"))});
        WAIT_IDLE(session);
        const TJobOutcome outcome = session->Job(ids[0])->Outcome;
        QCOMPARE(session->Job(ids[0])->State, TJobState::failed);
        // The text has to name the claim file, as the user can see from nothing else what stands
        // in the way.
        QVERIFY2(outcome.ErrorText.contains(claim), qPrintable(outcome.ErrorText));
        QCOMPARE(session->Job(ids[1])->State, TJobState::done);
        QCOMPARE(passesStarted.count(), 1);
        QCOMPARE(ReadFile(victim), QByteArray("the user's own file"));
        QCOMPARE(ReadFile(earlierPath), QByteArray("the earlier good output"));
        // The link is left where it was: a claim that the session did not make is not removed by
        // it.
        QVERIFY(QFileInfo(claim).isSymLink());
    }

    // Without a journal entry, a crash during the pass would leave the earlier output under a name
    // nobody knows. The job is therefore refused before the file is moved.
    void aGuardThatCannotBeWrittenDownStartsNoPass()
    {
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlierPath = output(QStringLiteral("movie.mp4"));
        QVERIFY(WriteFile(earlierPath, "the earlier good output"));
        // A file where the journals' folder would be: it cannot be made, whoever runs the test.
        QVERIFY(WriteFile(work(QStringLiteral("blocked")), "a file"));
        // Overrides the folder set by init() and must come before the session is made. The init()
        // of the next test sets it again.
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("blocked"))));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QSignalSpy passesStarted(session.get(), &TEncodeSession::PassStarted);
        const QList<TJobId> ids = session->AddFiles({source(FClip, QStringLiteral("movie.mkv"))});
        WAIT_IDLE(session);
        QCOMPARE(session->Job(ids[0])->Outcome.Result, TJobResult::notStarted);
        QCOMPARE(queue->State(0), TEncodeQueue::qsError);
        // Only the start of the message is compared. The path in it goes on with the journal's own
        // file name, which the test does not know beforehand.
        const QString prefix =
            QStringLiteral("The earlier output cannot be kept safe, so the file is not converted: ") +
            work(QStringLiteral("blocked/taviencoder/"));
        QVERIFY2(queue->Status(0).startsWith(MarkerError + prefix), qPrintable(queue->Status(0)));
        QCOMPARE(passesStarted.count(), 0);
        QCOMPARE(ReadFile(earlierPath), QByteArray("the earlier good output"));
        // The earlier file still has its own name, and neither a claim nor a set-aside file was
        // left by the attempt.
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("movie.mp4")});
    }

    // Abort() has to do all its work before it returns. The checks right after it run without a
    // turn of the event loop, so anything left for later would fail them.
    void abortEndsFfmpegAtOnceAndRestoresTheEarlierOutput()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QDir().mkpath(work(QStringLiteral("out")));
        const QByteArray earlier("the earlier good output");
        QVERIFY(WriteFile(output(QStringLiteral("long.mp4")), earlier));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QSignalSpy status(queue.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy finished(queue.get(), &TEncodeQueue::RowFinished);
        session->AddFiles(
            {source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("next.mkv"))});
        // Progress past the start: ffmpeg is writing the new output.
        QTRY_VERIFY_WITH_TIMEOUT(queue->Status(0).contains(QStringLiteral(", remaining ")), 30000);
        QVERIFY(!ChildProcessIds().isEmpty());

        session->Abort();
        QVERIFY(ChildProcessIds().isEmpty()); // ended and reaped, not left to finish
        QVERIFY(session->Encoder() == nullptr);
        QCOMPARE(ReadFile(output(QStringLiteral("long.mp4"))), earlier);
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("long.mp4")});
        // Taken after the abort, so the pause that follows counts only late arrivals: a progress
        // line or an end-of-process message that was already queued would change it.
        const int changes = status.count();
        QTest::qWait(200); // anything still queued from the stopped pass would arrive now
        QCOMPARE(status.count(), changes);
        // An aborted row is not a finished one. It keeps no result and a later run takes it up
        // again.
        QCOMPARE(finished.count(), 0);
        QVERIFY(!session->Running());
        QCOMPARE(session->QueueState(), TEncodeSession::RunState::aborted);
        // The index stays on the row that was stopped, not on the one after it, and next.mkv has
        // not been started.
        QCOMPARE(session->CurrentIndex(), 0);
        QVERIFY(!QFile::exists(output(QStringLiteral("next.mp4"))));
    }

    // An abort leaves its rows waiting. Adding a file starts a run over everything that has no
    // result, not over the new file alone.
    void filesAddedAfterAnAbortStartANewRun()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles(
            {source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("next.mkv"))});
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);
        session->Abort();
        QCOMPARE(session->QueueState(), TEncodeSession::RunState::aborted);

        // The settings are read again: this run is not slowed to real time.
        FStore->CollectionByName(QStringLiteral("Options"))
            ->UpdateRecord(QStringLiteral("Options"), FastSettings(work(QStringLiteral("out"))));
        // Made after the abort, so the aborted pass is not counted and the total of three below is
        // one encoding pass for each file.
        QSignalSpy started(session.get(), &TEncodeSession::PassStarted);
        session->AddFiles({source(FClip, QStringLiteral("later.mkv"))});
        QVERIFY(session->Running());
        // AddFiles has started the first pass by the time it returns; the encoder that the abort
        // took away is there again.
        QVERIFY(session->Encoder() != nullptr);
        WAIT_IDLE(session);
        QCOMPARE(session->QueueState(), TEncodeSession::RunState::idle);
        // The file the abort ended has no result yet: the new run starts with it.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(queue->Status(row), Done);
        QCOMPARE(started.count(), 3);
    }

    // Row commands while row 0 is being encoded and rows 1 to 3 wait; "to" moves a row to `target`,
    // as a drag in the window does.
    void rowCommandsNeverTouchTheRunningRow_data()
    {
        // `target` is used by "to" alone, and the other commands carry -1 as a filler. In the last
        // "to" row -1 is the real target, one place above the first row, and must be refused.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("order"); // of the rows' files afterwards

        // The first six commands must be refused: they touch the running row, would pass it or the
        // end of the list, or retry a row that has not failed.
        QTest::newRow("remove running") << "remove" << 0 << -1 << false << "long a b c";
        QTest::newRow("move running down") << "down" << 0 << -1 << false << "long a b c";
        QTest::newRow("move past running") << "up" << 1 << -1 << false << "long a b c";
        QTest::newRow("retry running") << "retry" << 0 << -1 << false << "long a b c";
        QTest::newRow("retry waiting") << "retry" << 1 << -1 << false << "long a b c";
        QTest::newRow("move last down") << "down" << 3 << -1 << false << "long a b c";
        QTest::newRow("remove waiting") << "remove" << 1 << -1 << true << "long b c";
        QTest::newRow("move waiting up") << "up" << 2 << -1 << true << "long b a c";
        QTest::newRow("move waiting down") << "down" << 1 << -1 << true << "long b a c";
        // The target is the place the row has after the move. Taking a from row 1 to row 3 turns
        // "long a b c" into "long b c a"; moving c from 3 to 1 gives "long c a b".
        QTest::newRow("to the end") << "to" << 1 << 3 << true << "long b c a";
        QTest::newRow("to just below the running row") << "to" << 3 << 1 << true << "long c a b";
        QTest::newRow("to a neighbour's place") << "to" << 2 << 3 << true << "long a c b";
        // Row 0 is closed from both sides: no row may take the running one's place, and the
        // running row may not leave it.
        QTest::newRow("to the running row's place") << "to" << 3 << 0 << false << "long a b c";
        QTest::newRow("the running row to the end") << "to" << 0 << 3 << false << "long a b c";
        QTest::newRow("to its own place") << "to" << 2 << 2 << false << "long a b c";
        QTest::newRow("to past the last row") << "to" << 1 << 4 << false << "long a b c";
        QTest::newRow("to before the first row") << "to" << 1 << -1 << false << "long a b c";
    }

    // Every case checks the return value and the resulting order together, so a refused command
    // that still moved something would be caught.
    void rowCommandsNeverTouchTheRunningRow()
    {
        QFETCH(QString, command);
        QFETCH(int, row);
        QFETCH(int, target);
        QFETCH(bool, done);
        QFETCH(QString, order);
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("a.mkv")),
                           source(FClip, QStringLiteral("b.mkv")), source(FClip, QStringLiteral("c.mkv"))});
        QVERIFY(session->Running());
        QCOMPARE(session->CurrentIndex(), 0);

        bool result = false;
        // Two commands reach the last branch, and "up" decides the sign: -1 towards the top, +1
        // for "down".
        if (command == QLatin1String("remove"))
            result = queue->RemoveRow(row);
        else if (command == QLatin1String("retry"))
            result = queue->Retry(row);
        else if (command == QLatin1String("to"))
            result = queue->MoveRowTo(row, target);
        else
            result = queue->MoveRow(row, command == QLatin1String("up") ? -1 : 1);
        QCOMPARE(result, done);

        const QStringList added{QStringLiteral("long"), QStringLiteral("a"), QStringLiteral("b"),
                                QStringLiteral("c")};
        QStringList names;
        // Numbers belong to the rows and not to their places. For the order "long b c a" the
        // expected numbers are 1, 3, 4, 2.
        for (int r = 0; r < queue->rowCount(); ++r) {
            names << QFileInfo(queue->Source(r)).baseName();
            QCOMPARE(queue->Number(r), int(added.indexOf(names.last())) + 1); // a row keeps its number
        }
        QCOMPARE(names.join(u' '), order);
        QCOMPARE(session->CurrentIndex(), 0); // still the running row
        QCOMPARE(queue->State(0), TEncodeQueue::qsEncoding);
        // Ends the pass now; otherwise the 20 s clip would still be encoding when the test is
        // over.
        session->Abort();
    }

    // A run picks its next row from the table as it stands at that moment, so moving waiting rows
    // changes the order of encoding even while it goes on.
    void theRunTakesRowsAsTheyStandAndRetriedOnes()
    {
        const QString broken = work(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        // Collects file names and not row numbers, because the rows are moved during the run.
        QStringList finished;
        connect(queue.get(), &TEncodeQueue::RowFinished, this,
                [&](int row) { finished << QFileInfo(queue->Source(row)).baseName(); });
        session->AddFiles({broken, source(FClip, QStringLiteral("a.mkv")),
                           source(FClip, QStringLiteral("b.mkv")), source(FClip, QStringLiteral("c.mkv"))});
        // Row 3 changes places with row 2 while row 0 is in work, so the expected order is broken,
        // a, c, b.
        QVERIFY(queue->MoveRow(3, -1)); // c before b, while the run goes on
        WAIT_IDLE(session);
        QCOMPARE(finished, (QStringList{QStringLiteral("broken"), QStringLiteral("a"), QStringLiteral("c"),
                                        QStringLiteral("b")}));

        // The failed row keeps ffmpeg's whole output, whose cause is above its last line; its
        // status reads whole as a tooltip.
        QCOMPARE(queue->State(0), TEncodeQueue::qsError);
        // The row's one-line status may not show the cause. The log must hold it, and the version
        // line from the very start of ffmpeg's output too.
        QVERIFY2(queue->Log(0).contains(QStringLiteral("Invalid data found")), qPrintable(queue->Log(0)));
        QVERIFY(queue->Log(0).contains(QStringLiteral("ffmpeg version")));
        QCOMPARE(queue->data(queue->index(0, TEncodeQueue::ColStatus), Qt::ToolTipRole).toString(),
                 TEncodeQueue::StatusWithoutMarker(queue->Status(0)));
        QVERIFY(queue->Log(1).isEmpty());
        QVERIFY(!queue->CanRetry(1)); // done rows are not retried

        // Retried when idle: a new run takes it, and only it.
        CopyClip(FClip, broken);
        // Emptied so the comparison below sees only what the new run finishes: the good rows must
        // not be encoded again.
        finished.clear();
        QVERIFY(queue->Retry(0));
        QVERIFY(session->Running());
        WAIT_IDLE(session);
        QCOMPARE(finished, QStringList{QStringLiteral("broken")});
        QCOMPARE(queue->Status(0), Done);
        // A success drops the log of the failed attempt, so the row does not go on showing an old
        // error.
        QVERIFY(queue->Log(0).isEmpty());
        QVERIFY(QFile::exists(output(QStringLiteral("broken.mp4"))));
    }

    // The table has at least one row at all times. Removing the last filled row empties it
    // instead, and the next file fills it.
    void clearingAndRemovingLeaveTheEmptyFirstRow()
    {
        const QString broken = work(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        QVERIFY(!queue->RemoveRow(0)); // the empty first row stays
        session->AddFiles(
            {source(FClip, QStringLiteral("a.mkv")), broken, source(FClip, QStringLiteral("b.mkv"))});
        WAIT_IDLE(session);
        // Counts the two encoded rows. The failed one is not cleared, since the user may still
        // want to retry it.
        QCOMPARE(queue->ClearFinished(), 2);
        QCOMPARE(queue->rowCount(), 1);
        QCOMPARE(queue->Source(0), broken);
        QCOMPARE(queue->Number(0), 2); // numbered as it was added
        QVERIFY(queue->RemoveRow(0));
        QCOMPARE(queue->rowCount(), 1);
        QVERIFY(queue->Source(0).isEmpty());
        QVERIFY(queue->Status(0).isEmpty());

        // The new file begins a new set in the emptied row, so its number is 1 and not a
        // continuation of the earlier set.
        session->AddFiles({source(FClip, QStringLiteral("c.mkv"))}); // fills it again
        WAIT_IDLE(session);
        QCOMPARE(queue->rowCount(), 1);
        QCOMPARE(queue->Number(0), 1);
        QCOMPARE(queue->Status(0), Done);
    }

    // Shows that a place freed by one job is filled at once and that the run ends only with the
    // last job, whichever row that is.
    void twoJobsRunSideBySideAndEachEndsOnItsOwn()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        const QString broken = work(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->SetJobs(2);
        QStringList finished;
        connect(queue.get(), &TEncodeQueue::RowFinished, this,
                [&](int row) { finished << QFileInfo(queue->Source(row)).baseName(); });
        QSignalSpy runs(session.get(), &TEncodeSession::RunFinished);
        // The long clip holds one place for about 20 s. The broken file fails quickly, and its
        // place serves a and then b, about 2 s each, so both end well before the first row.
        session->AddFiles({source(FLong, QStringLiteral("long.mkv")), broken,
                           source(FClip, QStringLiteral("a.mkv")), source(FClip, QStringLiteral("b.mkv"))});
        // Both jobs are running as soon as AddFiles returns; the first is not waited for.
        QCOMPARE(runningRows(*queue), (QList<int>{0, 1}));

        // The failed file frees its job for the next ones while the long one goes on.
        QTRY_VERIFY_WITH_TIMEOUT(queue->State(3) == TEncodeQueue::qsDone, 30000);
        QCOMPARE(finished, (QStringList{QStringLiteral("broken"), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(runningRows(*queue), QList<int>{0});
        QVERIFY(queue->Log(1).contains(QStringLiteral("Invalid data found")));
        // Row 0 is still at work, so the run goes on although every later row has its result.
        QCOMPARE(runs.count(), 0);

        // Cancels through the encoder of that row, which ends this one pass, unlike Abort(), which
        // would stop the run and leave the row waiting.
        queue->EncoderOf(0)->DoCancel();
        WAIT_IDLE(session);
        QCOMPARE(queue->Status(0), MarkerError + LoadResString(rsEncodeCanceled));
        QCOMPARE(runs.count(), 1);
        QCOMPARE(session->CurrentIndex(), 4);
        // No long.mp4: the cancelled pass leaves no partial file behind.
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
    }

    // Three places are free, but only two jobs may start, because two of the sources would write
    // the same output file.
    void abortEndsEveryJobAndTwinOutputsNeverRunTogether()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        // The folder allows a second source called long.mkv. Outputs go to one folder and take the
        // source's base name, so both would become out/long.mp4.
        QVERIFY(QDir().mkpath(work(QStringLiteral("sub"))));
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->SetJobs(3);
        session->AddFiles({source(FLong, QStringLiteral("long.mkv")),
                           source(FLong, QStringLiteral("sub/long.mkv")),
                           source(FLong, QStringLiteral("other.mkv"))});
        QCOMPARE(runningRows(*queue), (QList<int>{0, 2})); // row 1 would write row 0's output
        // Exactly two children also shows that the held-back row has not started a process of its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(ChildProcessIds().size() == 2, 30000);
        // A paused ffmpeg does not work on, so Abort() has to be able to end it in that state too.
        session->SetPause(true);
        QVERIFY(session->Paused());

        session->Abort();
        QVERIFY(ChildProcessIds().isEmpty());
        QVERIFY(!session->Running());
        QCOMPARE(session->QueueState(), TEncodeSession::RunState::aborted);
        QCOMPARE(session->CurrentIndex(), 0);
        // Rows that were running go back to waiting like the one that had not started, so a later
        // run would take all three.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(queue->State(row), TEncodeQueue::qsWaiting);
        QVERIFY(FolderEntries(work(QStringLiteral("out"))).isEmpty());
    }

    // The second row doubles the passes for each file, which changes how much of the whole one
    // encoding pass makes up.
    void wholeQueueProgressCountsEveryPass_data()
    {
        QTest::addColumn<bool>("normalize");
        QTest::newRow("encoding only") << false;
        QTest::newRow("with measuring passes") << true;
    }

    // Checks the progress of the whole queue at its start, inside an encoding pass, during a pause
    // and at the end.
    void wholeQueueProgressCountsEveryPass()
    {
        QFETCH(bool, normalize);
        useSettings([normalize](JsonValue& s) {
            s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(normalize));
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FClip, QStringLiteral("a.mkv")), source(FClip, QStringLiteral("b.mkv"))});
        TEncodeSession::TProgress progress = session->Progress();
        QCOMPARE(progress.Total, 2);
        QCOMPARE(progress.Done, 0);
        // Halfway through the encoding pass of the first file: a quarter of the work; with the
        // measuring passes three eighths. The wait is for the encoding pass, since a measuring pass
        // that ends just after the pause below would change the estimate as any pass's end does.
        QTRY_VERIFY_WITH_TIMEOUT(
            queue->State(0) == TEncodeQueue::qsEncoding && session->Encoder()->PassFraction() >= 0.5, 30000);
        progress = session->Progress();
        // With two files, half of one encoding pass is 0.5 of 2, or 25 %. With measuring, the
        // queue has four passes, and one and a half of them done make 37.5 %. In both cases the
        // second file has not begun, so the figure stays below 50.
        QVERIFY2(progress.Percent >= (normalize ? 37.5 : 25) && progress.Percent < 50,
                 qPrintable(QString::number(progress.Percent)));
        QVERIFY(progress.RemainingSeconds >= 0); // known once some work is done

        // Paused time is left out of the pace.
        session->SetPause(true);
        // Gives progress already on its way from ffmpeg time to arrive before the estimate is read
        // for comparison.
        QTest::qWait(300);
        const qint64 paused = session->Progress().RemainingSeconds;
        // Longer than a second on purpose: the estimate is in whole seconds, and a clock that kept
        // running during the pause would have changed it by then.
        QTest::qWait(1500);
        QCOMPARE(session->Progress().RemainingSeconds, paused);
        session->SetPause(false);

        WAIT_IDLE(session);
        progress = session->Progress();
        QCOMPARE(progress.Done, 2);
        QCOMPARE(progress.Percent, 100.0);
        QCOMPARE(progress.RemainingSeconds, qint64(0));
    }

    // With normalisation on, the quick measuring pass is not taken as the pace of the encoding pass:
    // for one file, once it is measured, the whole queue has as long to go as the file's own pass.
    void theTimeLeftFollowsThePaceOfEachKindOfPass()
    {
        // Measuring runs as fast as it can while the encoding pass is held to real time, so the
        // two paces lie far apart. An estimate that mixed them would be wrong at once.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true));
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FLong, QStringLiteral("long.mkv"))});
        // All three conditions are needed: the row must be past measuring, far enough on for its
        // pace to be known, and already showing a remaining time that can be read.
        QTRY_VERIFY_WITH_TIMEOUT(queue->State(0) == TEncodeQueue::qsEncoding &&
                                     session->Encoder()->PassFraction() >= 0.3 &&
                                     queue->Status(0).contains(QStringLiteral("remaining")),
                                 30000);
        const qint64 queueLeft = session->Progress().RemainingSeconds;
        const QString status = queue->Status(0);
        // Takes what follows "remaining " and reads it as a clock time. "00:00:14" becomes 14 s,
        // to be set against the queue's own figure.
        const QTime rowLeft = QTime::fromString(status.section(QStringLiteral("remaining "), 1), u"hh:mm:ss");
        QVERIFY2(rowLeft.isValid(), qPrintable(status));
        // The two are computed at slightly different moments and told in whole seconds, so a small
        // difference is allowed.
        QVERIFY2(qAbs(queueLeft - rowLeft.msecsSinceStartOfDay() / 1000) <= 3,
                 qPrintable(
                     QStringLiteral("%1 s left for the queue, the row says %2").arg(queueLeft).arg(status)));
    }

    // A real run of three files with normalisation on, paused once near its end, its estimate read
    // every tenth of a second: from a quarter of the run on, the queue's time left is within 30 %
    // of what the run then really took (and a second and a half: it is told in whole seconds, and
    // the encoder's output, which ffmpeg's progress follows, lags its input by about a second, so
    // its last two seconds are left out), and
    // while the last file runs alone its row tells the queue's time left, after Continue too.
    // Encoding passes at real time keep the pace steady on a busy machine; such a pass makes up
    // after Continue for the time it was stopped, so the pause is no time lost to the run.
    void theTimeLeftHoldsToTheRunsRealEnd()
    {
        // Both options matter: measuring adds passes of another pace to the estimate, and real
        // time makes the encoding part take a known length.
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true));
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QStringList files;
        // Encoding these at real time takes about 13 s altogether, long enough for many samples
        // and for a pause in the last file.
        for (const auto& [name, seconds] :
             {std::pair{"a.mkv", 4}, std::pair{"b.mkv", 5}, std::pair{"c.mkv", 4}}) {
            files << FWork->filePath(QString::fromLatin1(name));
            QVERIFY(MakeClip(files.last(), seconds));
        }
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        struct TSample
        {
            // Read from `clock`, which starts just before the files are added, so the end of the
            // run can be compared with it directly.
            qint64 atMs;
            qint64 queueLeft;    // seconds, -1 unknown
            // -2 means the row was not compared at all; -1, from the helper below, means it was
            // alone but its status had no time to read.
            qint64 rowLeft = -2; // seconds, the only running row's; -2 while not alone
        };
        QList<TSample> samples;
        QElapsedTimer clock;
        // An invalid timer stands for "not paused": it becomes valid when the pause begins and is
        // invalidated on Continue.
        QElapsedTimer pausedSince;
        bool pausedOnce = false;
        // Reads the time left out of the row's status text, as a user would see it, and gives -1
        // while there is none.
        auto rowLeft = [&queue](int row) -> qint64 {
            const QString status = queue->Status(row);
            const QTime left =
                QTime::fromString(status.section(QStringLiteral("remaining "), 1), u"hh:mm:ss");
            return left.isValid() ? left.msecsSinceStartOfDay() / 1000 : -1;
        };
        QTimer sampler;
        sampler.setInterval(100);
        connect(&sampler, &QTimer::timeout, this, [&] {
            // No samples are taken during the pause. The estimate stands still then while the wall
            // clock goes on, so they would not compare with the real end.
            if (!session->Running() || pausedSince.isValid())
                return;
            TSample sample{clock.elapsed(), session->Progress().RemainingSeconds};
            const QList<int> rows = runningRows(*queue);
            // Only when the last file is the sole running job and past its measuring pass do its
            // own time left and the queue's mean the same thing.
            if (rows == QList<int>{2} && queue->State(2) == TEncodeQueue::qsEncoding) {
                sample.rowLeft = rowLeft(2);
                // The pause comes at 30 % of the last encoding pass, so there are samples of the
                // lone row before it and after it.
                if (!pausedOnce && session->Encoder()->PassFraction() >= 0.3) {
                    pausedOnce = true;
                    session->SetPause(true);
                    pausedSince.start();
                    // Continue comes from a timer, so the event loop stays free during the pause;
                    // clearing `pausedSince` lets sampling go on.
                    QTimer::singleShot(1500, this, [&] {
                        session->SetPause(false);
                        pausedSince.invalidate();
                    });
                    return;
                }
            }
            samples << sample;
        });
        clock.start();
        session->AddFiles(files);
        sampler.start();
        WAIT_IDLE(session);
        sampler.stop();
        // Known only now, which is why the samples are stored during the run and judged
        // afterwards.
        const qint64 endMs = clock.elapsed();
        QVERIFY(pausedOnce);
        for (const QString& row : {queue->Status(0), queue->Status(1), queue->Status(2)})
            QCOMPARE(row, MarkerDone + QStringLiteral("Done"));
        QStringList wrong;
        int alone = 0;
        for (const TSample& sample : std::as_const(samples)) {
            const double really = double(endMs - sample.atMs) / 1000;
            // An example: with 6 s really left the allowed error is 0.3 * 6 + 1.5 = 3.3 s, so any
            // told value from 3 to 9 passes. After the first quarter of the run an unknown
            // estimate counts as wrong too.
            if (sample.atMs >= endMs / 4 && really >= 2 &&
                (sample.queueLeft < 0 || qAbs(double(sample.queueLeft) - really) > 0.3 * really + 1.5))
                wrong << QStringLiteral("at %1 s: %2 s left told, %3 s taken")
                             .arg(double(sample.atMs) / 1000)
                             .arg(sample.queueLeft)
                             .arg(really);
            if (sample.rowLeft != -2 && sample.rowLeft >= 0) {
                // Counts the comparisons really made. Without it the row check would pass even if
                // no sample had ever caught the row alone.
                ++alone;
                if (qAbs(sample.rowLeft - sample.queueLeft) > 2)
                    wrong << QStringLiteral("at %1 s: the row tells %2 s, the queue %3 s")
                                 .arg(double(sample.atMs) / 1000)
                                 .arg(sample.rowLeft)
                                 .arg(sample.queueLeft);
            }
        }
        QVERIFY2(alone > 5, qPrintable(QString::number(alone)));
        // All misses are gathered first, so a failure lists the course of the estimate and not
        // just its first bad value.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The rows a window's queue keeps, as a new store on the same file reads them once the program
    // has ended: `files` added (a name starting with "broken" is no video, "lost" a name marked as
    // not text; "@P" added with a preset of the settings as they stand, "@gone" with a preset that
    // does not exist), then `command` on a row, the run slowed to real time when `slow`.
    void notDoneRowsAreKeptForTheNextStart_data()
    {
        // Slow cases are read while the first row is still being encoded; the others wait until
        // each row has a result. `kept` lists base names in row order, each with "@" and its
        // preset where it has one.
        QTest::addColumn<bool>("slow");
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kept");

        QTest::newRow("running row and waiting rows") << true << "long a b"
                                                      << ""
                                                      << "long a b";
        // Step by step: removing row 2 takes b out and leaves long, a, c; moving row 2 up then
        // puts c before a.
        QTest::newRow("removed and moved rows") << true << "long a b c"
                                                << "remove 2, up 2"
                                                << "long c a";
        QTest::newRow("done rows go, failed ones stay") << false << "a broken b"
                                                        << ""
                                                        << "broken";
        QTest::newRow("failed row removed") << false << "broken"
                                            << "remove 0"
                                            << "";
        QTest::newRow("name not text") << false << "lost"
                                       << ""
                                       << "";
        // The user's decision: a file cancelled is not offered again, unless it was retried.
        QTest::newRow("cancelled row goes") << true << "long longer"
                                            << "cancel 0"
                                            << "longer";
        QTest::newRow("cancelled row retried stays") << true << "long longer"
                                                     << "cancel 0, retry 0"
                                                     << "long longer";
        QTest::newRow("a file queued twice is kept once") << true << "long a a"
                                                          << ""
                                                          << "long a";
        // One file under other names: a link to it, a link to its folder, a way through another
        // folder; it is kept once, under the name of its first row.
        QTest::newRow("a file and a link to it are kept once") << true << "long a a~link"
                                                               << ""
                                                               << "long a";
        QTest::newRow("a file through a linked folder is kept once") << true << "long a~folder a"
                                                                     << ""
                                                                     << "long a";
        QTest::newRow("a file through another folder is kept once") << true << "long a a~dots"
                                                                    << ""
                                                                    << "long a";
        // Moving b up takes its preset along. If presets were stored by place instead, a would end
        // up with P here.
        QTest::newRow("rows keep their presets in order") << true << "long@P a b@P"
                                                          << "up 2"
                                                          << "long@P b@P a";
        QTest::newRow("a file queued twice keeps its first row's preset") << true << "long a@P a"
                                                                          << ""
                                                                          << "long a@P";
        // It comes back to fail again, saying why.
        QTest::newRow("a row whose preset is gone stays") << false << "a@gone b"
                                                          << ""
                                                          << "a@gone";
    }

    // Builds the queue a data row describes, then reads the database twice: while the session
    // exists and after everything is destroyed.
    void notDoneRowsAreKeptForTheNextStart()
    {
        QFETCH(bool, slow);
        QFETCH(QString, files);
        QFETCH(QString, command);
        QFETCH(QString, kept);
        if (slow) {
            useSettings([](JsonValue& s) {
                s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
            });
        }
        const QString database = work(QStringLiteral("settings.TaviencConfig"));
        // Each call opens the file in a new store, so it sees what has really been written and not
        // what FStore holds in memory.
        const auto keptNow = [&] {
            TDbFile store;
            ConfigureSettingsStore(store);
            store.SetFileName(database);
            store.Load();
            QStringList names;
            for (const TKeptFile& file : TKeptQueue::Files(&store)) {
                names << QFileInfo(file.Source).baseName();
                if (!file.Preset.isEmpty()) {
                    // A preset is stored by id and shown here by name. An id with no record has no
                    // name, so it is printed as it is, which is how "@gone" gets into the result.
                    const QString name = PresetStore::PresetName(store, file.Preset);
                    names.last() += u'@' + (name.isEmpty() ? file.Preset : name);
                }
            }
            return names.join(u' ');
        };
        // Puts an older list in place first. Cases that expect an empty queue then prove that the
        // list was replaced; otherwise never writing anything would pass as well.
        QVERIFY(TKeptQueue::Keep(FStore.get(), {work(QStringLiteral("earlier.mkv"))}));
        QString presetP;
        // P is a copy of the settings in force, the real-time filter included, so a slow row stays
        // slow with the preset too.
        QCOMPARE(
            PresetStore::SavePreset(
                *FStore, QStringLiteral("P"),
                FStore->CollectionByName(QStringLiteral("Options"))->GetRecord(QStringLiteral("Options")),
                presetP),
            PresetStore::TSaveResult::saved);

        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        // Watches the session from before the first file is added, so no change of the queue
        // escapes it.
        auto keeper = std::make_unique<TKeptQueue>(FStore.get(), session.get());
        QStringList paths;
        QStringList presets;
        for (QString name : files.split(u' ')) {
            // Without an "@" this is empty, meaning no preset. Only "P" is turned into a real id;
            // "gone" is passed on as an id that matches nothing.
            const QString preset = name.section(u'@', 1);
            presets << (preset == QLatin1String("P") ? presetP : preset);
            name = name.section(u'@', 0, 0);
            if (name.contains(u'~')) {
                const QString file = name.section(u'~', 0, 0) + QStringLiteral(".mkv");
                // The other name may come before the plain one in the list, as in "a~folder a", so
                // the file it leads to is made here when it is not there yet.
                if (!QFileInfo::exists(work(file)))
                    source(FClip, file);
                const QString way = name.section(u'~', 1);
                if (way == QLatin1String("link")) {
                    paths << work(QStringLiteral("link-") + file);
                    QVERIFY(QFile::link(work(file), paths.last()));
                } else if (way == QLatin1String("folder")) {
                    // The link leads back to the test's own folder, so linked/a.mkv and a.mkv are
                    // the same file. It is made only once.
                    QVERIFY(QFile::exists(work(QStringLiteral("linked"))) ||
                            QFile::link(FWork->path(), work(QStringLiteral("linked"))));
                    paths << work(QStringLiteral("linked/") + file);
                } else {
                    QVERIFY(QDir().mkpath(work(QStringLiteral("sub"))));
                    // Stays unresolved on purpose: the path differs as text from the plain one,
                    // and only resolving it shows that both are the same file.
                    paths << work(QStringLiteral("sub/../") + file);
                }
                continue;
            }
            if (name.startsWith(QLatin1String("broken")))
                paths << work(name + QStringLiteral(".mkv"));
            else if (name == QLatin1String("lost"))
                paths << source(FClip, QStringLiteral("lost.mkv")) + QChar(0);
            else
                paths << source(name.startsWith(QLatin1String("long")) ? FLong : FClip,
                                name + QStringLiteral(".mkv"));
            if (name.startsWith(QLatin1String("broken")))
                QVERIFY(WriteFile(paths.last(), "not a video at all"));
        }
        // AddFiles takes one preset for a whole set, so neighbours with the same preset are added
        // together. "long@P a b@P" makes three calls, while "long a b" makes one.
        for (qsizetype from = 0, to = 0; from < paths.size(); from = to) {
            for (to = from; to < paths.size() && presets[to] == presets[from]; ++to) {
            }
            session->AddFiles(paths.mid(from, to - from), presets[from]);
        }
        // Slow cases go on at once, so the commands below meet a running row and waiting ones.
        if (!slow)
            WAIT_IDLE(session);
        for (const QString& step : command.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QStringList words = step.split(u' ');
            const int row = words[1].toInt();
            if (words[0] == QLatin1String("remove")) {
                QVERIFY(queue->RemoveRow(row));
            } else if (words[0] == QLatin1String("cancel")) {
                // A row has an encoder to cancel only while its pass runs, so the cancel must wait
                // for the process.
                QTRY_VERIFY_WITH_TIMEOUT(queue->EncoderOf(row) && queue->EncoderOf(row)->IsRunning(), 30000);
                queue->EncoderOf(row)->DoCancel();
                // The cancelled pass ends through the event loop. A retry that follows in the same
                // command needs the row to have its result first.
                QTRY_COMPARE_WITH_TIMEOUT(queue->State(row), TEncodeQueue::qsError, 30000);
            } else if (words[0] == QLatin1String("retry")) {
                QVERIFY(queue->Retry(row));
            } else {
                QVERIFY(queue->MoveRow(row, -1));
            }
        }
        // The list need not be on disk the moment a row changes, so the file is read again and
        // again until it agrees or the time is up.
        QTRY_COMPARE(keptNow(), kept);
        if (slow) {
            // A new progress text of the running row does not write the database again.
            const int running = session->CurrentIndex();
            // Once the row shows a remaining time its text changes with the progress, which gives
            // the check below a change that must not cause a write.
            QTRY_VERIFY_WITH_TIMEOUT(queue->Status(running).contains(QStringLiteral("remaining")), 30000);
            const auto written = [&] {
                return QFileInfo(database).fileTime(QFileDevice::FileModificationTime);
            };
            const QDateTime before = written();
            const QString status = queue->Status(running);
            // A second, different text proves that the model has announced another progress step
            // since the file's time was noted.
            QTRY_VERIFY_WITH_TIMEOUT(queue->Status(running) != status, 30000);
            // Gives a write that such a change might have put off a chance to happen before the
            // times are compared.
            QCoreApplication::processEvents();
            QCOMPARE(written(), before);
        }
        // The program ends with a row being encoded.
        keeper.reset();
        queue.reset();
        session.reset();
        // Taking the queue apart must not be mistaken for the user removing rows: the list on disk
        // stays as it was.
        QCOMPARE(keptNow(), kept);
        // With nothing kept there is no list of files to compare in the record.
        if (kept.isEmpty())
            return;
        // A program that keeps no presets reads the same files; "Presets" is written only when a row
        // has one.
        TDbFile reader;
        ConfigureSettingsStore(reader);
        reader.SetFileName(database);
        reader.Load();
        const JsonValue record =
            reader.CollectionByName(QStringLiteral("Queue"))->GetRecord(QStringLiteral("EncoderWindow"));
        QStringList sources;
        for (const JsonValue& item : record.member(QStringLiteral("Files")).items())
            sources << QFileInfo(item.asString()).baseName();
        // The names are expected without their "@" parts: the files stand in "Files" as plain
        // texts, and the presets in a separate member.
        QCOMPARE(sources.join(u' '), QString(kept).remove(QRegularExpression(QStringLiteral("@\\w+"))));
        QCOMPARE(record.member(QStringLiteral("Presets")).isArray(), kept.contains(u'@'));
    }

    // A database that cannot be written is said so once, and the next change is written again
    // once it can be.
    void aKeptQueueThatCannotBeWrittenIsSaidOnce()
    {
        const QString folder = work(QStringLiteral("db"));
        QVERIFY(QDir().mkpath(folder));
        RecordingNotifier notifier;
        // Replaces the store from init(), as this one has to have its notifier before it is used
        // and its own folder, which can be taken away without touching the clips or outputs.
        FStore = std::make_unique<TDbFile>();
        FStore->SetNotifier(&notifier);
        OpenStore(*FStore, folder, FastSettings(work(QStringLiteral("out"))));
        // With its folder gone the database file cannot be created, whoever runs the test.
        QVERIFY(QDir(folder).removeRecursively());

        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        TKeptQueue keeper(FStore.get(), session.get());
        // Files that fail are used because failed rows stay in the kept list, so each one added is
        // a change that has to be written.
        QStringList broken;
        for (const QString& name :
             {QStringLiteral("b1.mkv"), QStringLiteral("b2.mkv"), QStringLiteral("b3.mkv")}) {
            broken << work(name);
            QVERIFY(WriteFile(broken.last(), "not a video at all"));
        }
        // Two changes mean two attempts to write that both fail, and only the first may be told to
        // the user.
        for (int i = 0; i < 2; ++i) {
            session->AddFiles({broken[i]});
            WAIT_IDLE(session);
            // Asks for the write now, so the test need not wait for the keeper to do it in its own
            // time.
            keeper.Flush();
        }
        QCOMPARE(notifier.texts().size(), 1);
        QVERIFY2(
            notifier.texts().first().startsWith(QStringLiteral("The queue could not be saved: ") + folder),
            qPrintable(notifier.texts().first()));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/settings.TaviencConfig")));

        // From here writing can succeed again, and the third file gives the keeper a reason to
        // try.
        QVERIFY(QDir().mkpath(folder));
        session->AddFiles({broken[2]});
        WAIT_IDLE(session);
        keeper.Flush();
        QCOMPARE(notifier.texts().size(), 1);
        TDbFile reader;
        ConfigureSettingsStore(reader);
        reader.SetFileName(folder + QStringLiteral("/settings.TaviencConfig"));
        reader.Load();
        // All three files are in the list, including the two whose own writes failed: each write
        // stores the whole queue and not just the latest change.
        QCOMPARE(TKeptQueue::Files(&reader), TKeptFiles(broken.begin(), broken.end()));
        FStore.reset(); // before its notifier
    }

    // Two stores on one file stand for two running copies of the window program.
    void aKeptQueueChangedByAnotherCopyIsRefusedWithItsReason()
    {
        // Loaded while both stores agree. Once this one has written the record, the copy that
        // FStore remembers is out of date.
        TDbFile other;
        ConfigureSettingsStore(other);
        other.SetFileName(FStore->FileName());
        other.Load();
        const TKeptFiles theirs{work(QStringLiteral("theirs.mkv"))};
        QVERIFY(TKeptQueue::Keep(&other, theirs));
        QString reason;
        // The save is refused because the record on disk has changed since FStore read it.
        // Overwriting it would drop the rows the other window keeps.
        QVERIFY(!TKeptQueue::Keep(FStore.get(), {work(QStringLiteral("ours.mkv"))}, &reason));
        QCOMPARE(
            reason,
            QStringLiteral(
                "Record \"EncoderWindow\" can not be saved because it has been changed by another user"));
        QCOMPARE(TKeptQueue::Files(FStore.get()), theirs); // the other copy's list is not lost
    }

    // The session owns the running pass, so destroying it has to end ffmpeg and tidy the output
    // folder as an abort does.
    void destroyingTheQueueDuringAPassLeavesNothingRunning()
    {
        useSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        auto session = newSession();
        auto queue = std::make_unique<TEncodeQueue>(session.get());
        session->AddFiles({source(FLong, QStringLiteral("long.mkv"))});
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);
        // The session goes before the model here, the reverse of the order at the end of the other
        // tests, so the model has to cope with outliving it.
        session.reset();
        QVERIFY(ChildProcessIds().isEmpty());
        QVERIFY(FolderEntries(work(QStringLiteral("out"))).isEmpty()); // the partial output is removed
    }
};

// Runs the tests under a QCoreApplication, so they need no display. The include after it is
// required because a class with Q_OBJECT is defined in a .cpp file, and its generated code must be
// compiled together with it.
QTEST_GUILESS_MAIN(TestEncodeQueue)
#include "test_encode_queue.moc"

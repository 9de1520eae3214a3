// Several copies of taviencoder-cli at once on one settings file and one output folder, as users run
// them (side by side, under GNU parallel, killed part way), then the next start of each program:
// what was reported done is there whole, no output was written by two ffmpegs at once, and nothing
// the restart finds is removed.

#include "engine/output/TSetAsideJournal.h"
#include "engine/settings/SettingsStore.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbFile.h"
#include "tests/ProcessTestKit.h"
#include "tests/ReadOnlyFolder.h"
#include "tests/engine/EncodeTestKit.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace EncodeTestKit;
using namespace ProcessTestKit;

namespace {

// The build passes TAVI_BIN_DIR as a string literal, which the compiler joins with the program's
// name.
const QString Cli = QStringLiteral(TAVI_BIN_DIR "/taviencoder-cli");
// Only 23 bytes long, so a file of more than 1000 bytes at the same path can't be this one.
const QByteArray Earlier("the earlier good output");
constexpr double ClipSeconds = 2;

// The duration ffprobe reads from `path`; negative when it reads none.
double ProbedSeconds(const QString& path)
{
    QProcess probe;
    // With empty input the probe can't wait for, or take, anything from the test's own standard
    // input.
    probe.setStandardInputFile(QProcess::nullDevice());
    // These options make ffprobe print the bare number of seconds, without a section name or key,
    // so the output converts directly.
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    // Output that is no number, as when the container states no duration, counts as unreadable
    // too.
    return ok ? seconds : -1;
}

// For a clip of 2 seconds, lengths between 1.7 and 2.3 pass. The clip that is a second longer
// doesn't, and neither does a failed probe: -1 is 3 away.
bool Whole(const QString& path, double seconds = ClipSeconds)
{
    return qAbs(ProbedSeconds(path) - seconds) < 0.3;
}

// The output paths of a program's "done" lines ("N. SOURCE -> OUTPUT").
QStringList DoneOutputs(const QString& out)
{
    QStringList outputs;
    // The multiline option lets ^ and $ match at each line. The first ".*" is greedy, so a line is
    // split at its last " -> " and an arrow in a source name does no harm. Lines giving a reason
    // instead of an output have no arrow and don't match.
    static const QRegularExpression done(QStringLiteral("^\\d+\\. .* -> (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = done.globalMatch(out); match.hasNext();)
        outputs << match.next().captured(1);
    return outputs;
}

// The ffmpeg programs that `parents` run now, by output (an ffmpeg command line ends with it).
QMultiMap<QString, qint64> FfmpegOutputs(const QList<qint64>& parents)
{
    // A multimap, because two processes on one output must both be kept: a count above 1 for a key
    // is the overlap the tests look for.
    QMultiMap<QString, qint64> outputs;
    for (const qint64 parent : parents) {
        for (const qint64 pid : ChildProcessIds(parent)) {
            QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
            // A process can end between being listed and being read, so a missing file is skipped
            // and is no error.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Each argument ends with a zero byte, so the split leaves an empty last item and the
            // output is the one before it. "ffmpeg", "-i", "a", "b.mp4" gives five items, with
            // "b.mp4" at index 3.
            const QList<QByteArray> args = file.readAll().split('\0');
            // The size check guards the index below: an ended process not yet collected has an
            // empty command line, which splits into a single item. The name check passes over a
            // child that has not yet become ffmpeg.
            if (args.size() > 1 && args.front().endsWith("ffmpeg") && !IsDead(pid))
                outputs.insert(QFile::decodeName(args.at(args.size() - 2)), pid);
        }
    }
    return outputs;
}

} // namespace

class TestSeveralPrograms : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips;
    QString FClip;   // ClipSeconds long
    QString FLonger; // a second longer, to tell its output apart
    QString FLong;   // for passes caught under way
    std::unique_ptr<QTemporaryDir> FWork;
    QString FSettings;

    QString work(const QString& name) const { return FWork->filePath(name); }
    QString out(const QString& name) const { return work(QStringLiteral("out/") + name); }

    // Must run before startCli, which hands FSettings to the program.
    void writeSettings(bool realTime)
    {
        JsonValue settings = FastSettings(work(QStringLiteral("out")));
        // The realtime filter holds ffmpeg to the speed of playback: a clip of 2 seconds takes
        // about 2 seconds to convert, and the one of 20 about 20.
        if (realTime) // passes long enough to be caught under way
            settings.setMember(QStringLiteral("Filters"),
                               JsonValue::makeString(QStringLiteral("-vf realtime")));
        TDbFile store;
        OpenStore(store, work(QStringLiteral("settings")), settings);
        // OpenStore is given only the folder, so the file's full name is read back from the store.
        FSettings = store.FileName();
    }

    std::unique_ptr<QProcess> start(const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All programs of one test share these two folders, as copies run by one user would, and
        // they vanish with the work folder.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), work(QStringLiteral("state")));
        process->setProcessEnvironment(environment);
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(args.front(), args.mid(1));
        // Returned without waiting for the start. The caller has to keep the pointer: destroying a
        // QProcess kills a program that is still running.
        return process;
    }

    // `report`: where the run appends its report; empty for none.
    std::unique_ptr<QProcess> startCli(const QStringList& files, int jobs = 1, const QString& report = {})
    {
        QStringList args{Cli, QStringLiteral("--settings"), FSettings, QStringLiteral("--jobs"),
                         QString::number(jobs)};
        if (!report.isEmpty())
            args << QStringLiteral("--report") << report;
        return start(args + files);
    }

    // Waits for the programs to end, making sure meanwhile that no two of their ffmpegs write one
    // output at once.
    void waitAll(const std::vector<std::unique_ptr<QProcess>>& programs, int* overlaps)
    {
        // Noted before the wait, since processId gives 0 once a program has ended.
        QList<qint64> pids;
        for (const auto& program : programs)
            pids << program->processId();
        QDeadlineTimer deadline(180000);
        while (!deadline.hasExpired()) {
            const QMultiMap<QString, qint64> running = FfmpegOutputs(pids);
            for (const QString& output : running.uniqueKeys())
                *overlaps += running.count(output) > 1 ? 1 : 0;
            // Waiting for 0 ms lets QProcess notice an end without blocking the round, so the
            // ffmpegs are looked at about every 10 ms.
            if (std::all_of(programs.begin(), programs.end(), [](const auto& p) {
                    return p->state() == QProcess::NotRunning || p->waitForFinished(0);
                }))
                return;
            QTest::qWait(10);
        }
        // Marks the test failed but returns only from this helper, so the caller's next checks
        // still run.
        QFAIL("the programs did not end");
    }

    // What the next start of each program does first: the command line's on a file of its own, then
    // the window's (the same restore, in this process).
    QString startEachProgram()
    {
        // The program gets a file that no other step uses, so its own conversion can't change an
        // output under test.
        auto cli = startCli({CopyClip(FClip, work(QStringLiteral("restart.mkv")))});
        cli->waitForFinished(60000);
        const QString said = QString::fromUtf8(cli->readAllStandardError());
        // Removed so that the snapshots and folder listings taken afterwards show only the test's
        // own outputs.
        QFile::remove(out(QStringLiteral("restart.mp4")));
        // The restore below runs in this process, which must look in the same state folder as the
        // programs started before it.
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("state"))));
        TDbFile window;
        ConfigureSettingsStore(window);
        window.SetFileName(FSettings);
        window.Load();
        TSetAsideJournal::RestoreUnsettled(window);
        // Only what the command line program wrote to standard error; the restore in this process
        // adds nothing to it.
        return said;
    }

    // Every output of `names`: whole where reported done, the earlier file where there was one and
    // no pass finished, nothing else; no hidden or claim file left. Returns the files whole.
    int checkOutputs(const QStringList& names, const QStringList& done, const QSet<QString>& hadEarlier)
    {
        int whole = 0;
        for (const QString& name : names) {
            const QString path = out(name + QStringLiteral(".mp4"));
            if (done.contains(path)) {
                whole += Whole(path) ? 1 : 0;
                // On failure the Qt Test macros return without a value, which a function returning
                // int doesn't allow. The lambda takes that return, and the loop goes on to the
                // remaining files.
                [&] { QVERIFY2(Whole(path), qPrintable(path)); }();
            } else if (hadEarlier.contains(name)) {
                [&] { QCOMPARE(ReadFile(path), Earlier); }();
            } else {
                [&] { QVERIFY2(!QFileInfo::exists(path), qPrintable(path)); }();
            }
        }
        QStringList left = FolderEntries(work(QStringLiteral("out")));
        // Drops the visible names, so what is left are the entries starting with a dot, and there
        // must be none.
        left.removeIf([](const QString& name) { return !name.startsWith(u'.'); });
        [&] { QCOMPARE(left, QStringList()); }();
        return whole;
    }

    // A file's size and last change, to see that a start touches none.
    QMap<QString, QPair<qint64, QDateTime>> snapshot() const
    {
        QMap<QString, QPair<qint64, QDateTime>> files;
        const QDir dir(work(QStringLiteral("out")));
        // Hidden files are not listed without QDir::Hidden, so a snapshot covers the visible
        // outputs only; checkOutputs looks at the hidden ones.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files))
            files.insert(info.fileName(), {info.size(), info.lastModified()});
        return files;
    }

private slots:
    void initTestCase()
    {
        // Stops the run at once, with the path in the message, when the command line program has
        // not been built.
        QVERIFY2(QFileInfo(Cli).isExecutable(), qPrintable(Cli));
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        FLonger = FClips.filePath(QStringLiteral("longer.mkv"));
        QVERIFY(MakeClip(FClip, ClipSeconds));
        QVERIFY(MakeClip(FLonger, ClipSeconds + 1));
        FLong = FClips.filePath(QStringLiteral("long.mkv"));
        QVERIFY(MakeClip(FLong, 20));
        // Done once, before a test starts a program or makes a ReadOnlyFolder. When it fails, Qt
        // Test runs none of the test functions.
        QVERIFY(ReadOnlyFolder::EnterOwnNamespace());
    }

    void init()
    {
        // A new folder for each test and data row, so no output, claim or state carries over to
        // the next.
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
        QVERIFY(QDir().mkpath(work(QStringLiteral("out"))));
        QVERIFY(QDir().mkpath(work(QStringLiteral("settings"))));
    }

    void cleanup() { FWork.reset(); }

    void threeProgramsOnOverlappingListsLoseNothing_data()
    {
        QTest::addColumn<QString>("kill");
        QTest::newRow("all run to the end") << "";
        QTest::newRow("one program's ffmpeg killed") << "ffmpeg";
        QTest::newRow("one program killed") << "program";
    }

    void threeProgramsOnOverlappingListsLoseNothing()
    {
        QFETCH(QString, kill);
        writeSettings(true);
        constexpr int Files = 16;
        QStringList names;
        QStringList sources;
        QSet<QString> hadEarlier;
        for (int i = 0; i < Files; ++i) {
            names << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            sources << CopyClip(FClip, work(names.last() + QStringLiteral(".mkv")));
            if (i % 4 == 0) {
                QVERIFY(WriteFile(out(names.last() + QStringLiteral(".mp4")), Earlier));
                hadEarlier.insert(names.last());
            }
        }
        // Each program has twelve of the sixteen, so each file is in two or three lists.
        std::vector<std::unique_ptr<QProcess>> programs;
        QList<QStringList> lists;
        for (int p = 0; p < 3; ++p) {
            QStringList list;
            for (int i = 0; i < 12; ++i)
                list << sources.at((p * 5 + i) % Files);
            lists << list;
            programs.push_back(startCli(list, 4, work(QStringLiteral("report-%1.jsonl").arg(p))));
            QVERIFY(programs.back()->waitForStarted());
        }
        if (!kill.isEmpty()) {
            const qint64 victim = programs.front()->processId();
            // Once one of its ffmpegs has been writing for a while.
            QTRY_VERIFY_WITH_TIMEOUT(!FfmpegOutputs({victim}).isEmpty(), 30000);
            QTest::qWait(700);
            const QList<qint64> ffmpegs = FfmpegOutputs({victim}).values();
            QVERIFY(!ffmpegs.isEmpty());
            ::kill(pid_t(kill == QStringLiteral("ffmpeg") ? ffmpegs.front() : victim), SIGKILL);
        }
        int overlaps = 0;
        waitAll(programs, &overlaps);
        QCOMPARE(overlaps, 0);

        QStringList done;
        int beingConverted = 0;
        QList<QHash<QString, QString>> results; // per program: its report's result of each source
        for (size_t p = 0; p < programs.size(); ++p) {
            QProcess* program = programs[p].get();
            const QString said = QString::fromUtf8(program->readAllStandardOutput());
            done << DoneOutputs(said);
            const int claimed = int(said.count(LoadResString(rsOutputBeingConverted)));
            beingConverted += claimed;
            const bool killedHere = kill == QStringLiteral("program") && p == 0;
            if (!killedHere) {
                QCOMPARE(program->exitStatus(), QProcess::NormalExit);
                // Not converted here is not done: the exit status says so.
                QCOMPARE(program->exitCode(), said.count(QStringLiteral(": ")) > 0 ? 1 : 0);
                // And the report tells those apart from the files that failed.
                const QList<QByteArray> lines =
                    ReadFile(work(QStringLiteral("report-%1.jsonl").arg(p))).split('\n');
                QCOMPARE(lines.size(), 13); // one per file, then the empty rest
                const auto reported = std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) {
                    return !line.isEmpty() && JsonValue::parse(QString::fromUtf8(line))
                                                      .member(QStringLiteral("result"))
                                                      .asString() == QStringLiteral("claimed");
                });
                QCOMPARE(int(reported), claimed);
            }
            QHash<QString, QString> result;
            for (const QByteArray& line :
                 ReadFile(work(QStringLiteral("report-%1.jsonl").arg(p))).split('\n')) {
                const JsonValue entry = JsonValue::parse(QString::fromUtf8(line));
                if (entry.isObject())
                    result.insert(entry.member(QStringLiteral("source")).asString(),
                                  entry.member(QStringLiteral("result")).asString());
            }
            results << result;
        }
        done.removeDuplicates();
        if (kill.isEmpty()) {
            QCOMPARE(done.size(), Files);
        } else {
            // A file left undone was held by the program that lost its pass whenever another came to
            // it; had a survivor found it free, it would have converted it.
            for (int i = 0; i < Files; ++i) {
                if (done.contains(out(names.at(i) + QStringLiteral(".mp4"))))
                    continue;
                for (int p = 1; p < 3; ++p) {
                    if (lists.at(p).contains(sources.at(i)))
                        QCOMPARE(results.at(p).value(sources.at(i)), QStringLiteral("claimed"));
                }
            }
        }

        const auto before = snapshot();
        startEachProgram();
        const auto after = snapshot();
        if (kill != QStringLiteral("program")) {
            QCOMPARE(after, before); // nothing removed, nothing put back: every pass had settled
        } else {
            for (const QString& output : done) // the finished files are left as they were
                QCOMPARE(after.value(QFileInfo(output).fileName()),
                         before.value(QFileInfo(output).fileName()));
        }
        const int whole = checkOutputs(names, done, hadEarlier);
        qInfo("%s: reported done %d / whole %d (being converted by another program: %d)", qPrintable(kill),
              int(done.size()), whole, beingConverted);
        QVERIFY(FolderEntries(work(QStringLiteral("state/taviencoder"))).isEmpty());
    }

    void parallelRunsSixteenProgramsEightAtATime()
    {
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        // Without GNU parallel the test fails; it is not skipped.
        QVERIFY2(!parallel.isEmpty(), "GNU parallel is not installed");
        writeSettings(false);
        QStringList names;
        // Two files for each run (-N 2) and eight runs at a time (-j 8): the 32 files make sixteen
        // programs. The file names follow ":::", and --will-cite keeps parallel's citation notice
        // out of the output.
        QStringList args{parallel,
                         QStringLiteral("--will-cite"),
                         QStringLiteral("-j"),
                         QStringLiteral("8"),
                         QStringLiteral("-N"),
                         QStringLiteral("2"),
                         Cli,
                         QStringLiteral("--settings"),
                         FSettings,
                         QStringLiteral(":::")};
        for (int i = 0; i < 32; ++i) {
            names << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            args << CopyClip(FClip, work(names.last() + QStringLiteral(".mkv")));
        }
        std::vector<std::unique_ptr<QProcess>> programs;
        programs.push_back(start(args));
        QVERIFY(programs.back()->waitForStarted());
        // The programs are children of parallel's own: their ffmpegs are looked for one level down.
        int overlaps = 0;
        QDeadlineTimer deadline(180000);
        while (programs.back()->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // Asked anew in each round, since parallel starts the next program whenever one ends.
            // waitAll can't serve here, as it looks only at direct children of a fixed list of
            // programs.
            const QMultiMap<QString, qint64> running =
                FfmpegOutputs(ChildProcessIds(programs.back()->processId()));
            for (const QString& output : running.uniqueKeys())
                overlaps += running.count(output) > 1 ? 1 : 0;
            // Waits up to 10 ms for the end, which also sets the pace of the rounds.
            programs.back()->waitForFinished(10);
        }
        // The exit code of parallel tells how many of its runs failed, so 0 stands for all
        // sixteen.
        QCOMPARE(programs.back()->exitCode(), 0); // every program converted both of its files
        QCOMPARE(overlaps, 0);
        const QStringList done = DoneOutputs(QString::fromUtf8(programs.back()->readAllStandardOutput()));
        QCOMPARE(done.size(), 32);
        const auto before = snapshot();
        startEachProgram();
        QCOMPARE(snapshot(), before);
        // No file had an earlier output here, so the last set is empty.
        const int whole = checkOutputs(names, done, {});
        qInfo("parallel: reported done %d / whole %d", int(done.size()), whole);
        QCOMPARE(whole, 32);
    }

    void twoSourcesOfOneNameNeverOverwriteEachOther_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("side by side") << 2;
    }

    void twoSourcesOfOneNameNeverOverwriteEachOther()
    {
        QFETCH(int, jobs);
        writeSettings(false);
        QVERIFY(QDir().mkpath(work(QStringLiteral("cam1"))));
        QVERIFY(QDir().mkpath(work(QStringLiteral("cam2"))));
        // Both sources are called 00001.m2t, in different folders, so both would become
        // out/00001.mp4.
        const QString first = CopyClip(FClip, work(QStringLiteral("cam1/00001.m2t")));
        const QString second = CopyClip(FLonger, work(QStringLiteral("cam2/00001.m2t")));
        // The refusal has the number of the second source and names the first, whose output would
        // be lost.
        const QString refusal =
            QStringLiteral("2. ") + second + QStringLiteral(": would overwrite the output of ") + first;
        // A dry run says so beforehand.
        auto dry =
            start({Cli, QStringLiteral("--settings"), FSettings, QStringLiteral("--dry-run"), first, second});
        QVERIFY(dry->waitForFinished(30000));
        QCOMPARE(dry->exitCode(), 1);
        QVERIFY(QString::fromUtf8(dry->readAllStandardOutput()).split(u'\n').contains(refusal));
        auto cli = startCli({first, second}, jobs);
        QVERIFY(cli->waitForFinished(60000));
        QCOMPARE(cli->exitCode(), 1);
        QStringList lines = QString::fromUtf8(cli->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // With two jobs the lines can come in either order; sorting puts "1. " before "2. ".
        lines.sort();
        const QString output = out(QStringLiteral("00001.mp4"));
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("1. ") + first + QStringLiteral(" -> ") + output, refusal}));
        // The second source is a second longer than the first, so an output made from it would
        // miss the 0.3 second margin.
        QVERIFY(Whole(output, ClipSeconds)); // the first source's, untouched
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("00001.mp4")});
    }

    void aReadOnlySettingsFolderKeepsTheProtection()
    {
        writeSettings(true);
        const QString earlier = out(QStringLiteral("movie.mp4"));
        QVERIFY(WriteFile(earlier, Earlier));
        // The 20 second clip at playback speed leaves plenty of time to kill the program in the
        // middle of its pass.
        const QString source = CopyClip(FLong, work(QStringLiteral("movie.mkv")));
        // Made after the settings were written, and kept to the end of the test, so the restart
        // below runs with the read-only folder as well.
        ReadOnlyFolder readOnly(work(QStringLiteral("settings")));
        QVERIFY(readOnly.Made());
        auto cli = startCli({source});
        QVERIFY(cli->waitForStarted());
        // The earlier file has 23 bytes, so a larger one at its path means that it was moved aside
        // and the new output is growing there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(earlier).size() > 1000, 30000); // ffmpeg is writing
        ::kill(pid_t(cli->processId()), SIGKILL);
        QVERIFY(cli->waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(FfmpegOutputs({cli->processId()}).isEmpty(), 30000);
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))).size(), 2); // the hidden one and the partial one

        // The killed program could restore nothing itself, so the next start has to find the
        // earlier file and put it back.
        const QString said = startEachProgram();
        QVERIFY2(said.contains(QStringLiteral("These earlier output files have been restored:\n") + earlier),
                 qPrintable(said));
        QCOMPARE(ReadFile(earlier), Earlier);
        // Only the restored file is left: the partial output has been replaced and the hidden
        // entry is gone.
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("movie.mp4")});
    }

    void anEarlierOutputThatCannotBeMovedBackIsToldAndPutBackLater()
    {
        writeSettings(true);
        const QString earlier = out(QStringLiteral("movie.mp4"));
        QVERIFY(WriteFile(earlier, Earlier));
        auto cli = startCli({CopyClip(FLong, work(QStringLiteral("movie.mkv")))});
        QVERIFY(cli->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(earlier).size() > 1000, 30000);
        QStringList hidden = OutputEntries(work(QStringLiteral("out")));
        // Besides the output being written, the folder holds one more entry: the earlier file
        // under its hidden name, which the message must state.
        hidden.removeOne(QStringLiteral("movie.mp4"));
        QCOMPARE(hidden.size(), 1);
        {
            // The braces limit the read-only state to the failing pass; by the restart below, the
            // folder can be written again.
            ReadOnlyFolder readOnly(work(QStringLiteral("out")));
            QVERIFY(readOnly.Made());
            const QList<qint64> ffmpegs = FfmpegOutputs({cli->processId()}).values();
            // One job, so one ffmpeg. Only that is killed: the program lives on, tries to move the
            // earlier file back and can't.
            QCOMPARE(ffmpegs.size(), 1);
            ::kill(pid_t(ffmpegs.front()), SIGKILL); // the pass fails while the folder is read-only
            QVERIFY(cli->waitForFinished(30000));
        }
        QCOMPARE(cli->exitCode(), 1);
        const QString message = QStringLiteral("The earlier output file %1 could not be moved back from %2.")
                                    .arg(earlier, out(hidden.front()));
        const QString said = QString::fromUtf8(cli->readAllStandardError());
        // Told exactly once, with both paths, so the user can find the earlier file under its
        // hidden name.
        QCOMPARE(said.count(message), 1);

        // Now the move succeeds: the failed attempt has left enough behind for the next start to
        // finish it.
        const QString next = startEachProgram();
        QVERIFY2(next.contains(QStringLiteral("These earlier output files have been restored:\n") + earlier),
                 qPrintable(next));
        QCOMPARE(ReadFile(earlier), Earlier);
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("movie.mp4")});
    }
};

// These tests show no windows, so they run with a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestSeveralPrograms)
#include "test_several_programs.moc"

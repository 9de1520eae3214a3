// taviencoder-cli as a watch folder, end to end: the program run as a child process on a temporary
// folder that clips arrive in, written by real child processes, with short settle and rescan times.
// Nothing here measures time: each test waits (with a generous limit) for what the program prints.

#include "engine/output/TOutputCheck.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "recordstore/TDbCollectionItem.h"
#include "tests/ProcessTestKit.h"
#include "tests/app/CliTestKit.h"
#include "tests/engine/EncodeTestKit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace CliTestKit;
using namespace EncodeTestKit;
using namespace ProcessTestKit;

namespace {

// A running taviencoder-cli, its standard output kept by lines as it comes.
class Watcher
{
public:
    Watcher(const QProcessEnvironment& environment, const QStringList& args, const QString& program = Cli)
    {
        FProcess.setProcessEnvironment(environment);
        FProcess.setStandardInputFile(QProcess::nullDevice());
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, [this] { Read(); });
        FProcess.start(program, args);
    }
    ~Watcher()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    QProcess& Process() { return FProcess; }
    QStringList Lines()
    {
        Read();
        return FLines;
    }
    // The lines that name `source` as their file ("N. source -> ..." or "N. source: ...").
    QStringList LinesOf(const QString& source)
    {
        QStringList lines;
        for (const QString& line : Lines()) {
            if (line.section(u' ', 1).startsWith(source + QStringLiteral(" ->")) ||
                line.section(u' ', 1).startsWith(source + u':'))
                lines << line;
        }
        return lines;
    }
    // SIGTERM, as the service manager ends it; its exit code, -1 when it did not end by itself.
    int Terminate()
    {
        ::kill(pid_t(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(60000) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        Read();
        return FProcess.exitCode();
    }
    QString Errors() { return QString::fromUtf8(FProcess.readAllStandardError()); }

private:
    void Read()
    {
        FPending += FProcess.readAllStandardOutput();
        for (qsizetype end = FPending.indexOf('\n'); end >= 0; end = FPending.indexOf('\n')) {
            FLines << QString::fromUtf8(FPending.left(end));
            FPending.remove(0, end + 1);
        }
    }

    QProcess FProcess;
    QByteArray FPending;
    QStringList FLines;
};

bool isDone(const QString& line)
{
    return line.contains(QStringLiteral(" -> ")) &&
           !line.endsWith(QStringLiteral("(already converted, skipped)"));
}

} // namespace

class TestWatch : public QObject, private TCliWork
{
    Q_OBJECT

    QString in(const QString& name) const { return work(QStringLiteral("in/") + name); }
    QString out(const QString& name) const { return work(QStringLiteral("out/") + name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = cliEnvironment();
        environment.insert(QStringLiteral("HOME"), work(QStringLiteral("home")));
        return environment;
    }

    QStringList watchArgs(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--settings"), FSettings,
                           QStringLiteral("--watch"),    work(QStringLiteral("in")),
                           QStringLiteral("--match"),    QStringLiteral("*.mkv"),
                           QStringLiteral("--settle"),   QStringLiteral("1"),
                           QStringLiteral("--rescan"),   QStringLiteral("1")} +
               more;
    }

    // A file that arrives whole at once, as a program that writes beside it and renames does.
    void arrive(const QString& clip, const QString& name) const
    {
        const QString hidden = in(u'.' + name + QStringLiteral(".part"));
        CopyClip(clip, hidden);
        QVERIFY(QFile::rename(hidden, in(name)));
    }

    static double duration(const QString& file) { return TOutputCheck::ReadDuration(file); }

private slots:
    void initTestCase() { QVERIFY2(makeClips(2, 6), qPrintable(Cli)); }

    void init()
    {
        QVERIFY(makeWork());
        QVERIFY(QDir().mkpath(work(QStringLiteral("in"))));
    }

    void cleanup() { FWork.reset(); }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("optionsFile"); // written to work/options.conf when not empty
        QTest::addColumn<QString>("shown");
        const QString missing = QStringLiteral("/nonexistent/incoming");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("--watch"), missing} << QString()
                                        << "The folder to watch \"/nonexistent/incoming\" does not exist.";
        QTest::newRow("settle not a number")
            << QStringList{QStringLiteral("--watch"), QStringLiteral("."), QStringLiteral("--settle"),
                           QStringLiteral("soon")}
            << QString() << "\"soon\" is not a number of seconds (0 or more) for --settle.";
        QTest::newRow("negative rescan")
            << QStringList{QStringLiteral("--watch"), QStringLiteral("."), QStringLiteral("--rescan"),
                           QStringLiteral("-5")}
            << QString() << "\"-5\" is not a number of seconds (0 or more) for --rescan.";
        QTest::newRow("no pattern") << QStringList{QStringLiteral("--watch"), QStringLiteral("."),
                                                   QStringLiteral("--match"), QStringLiteral(", ,")}
                                    << QString() << "--match names no pattern.";
        QTest::newRow("dry run") << QStringList{QStringLiteral("--watch"), QStringLiteral("."),
                                                QStringLiteral("--dry-run")}
                                 << QString() << "--watch does not go with --dry-run.";
        QTest::newRow("options file line")
            << QStringList{QStringLiteral("--options-file"), QStringLiteral("@options")}
            << QStringLiteral("# a comment\n\n--settle 1\nwatch /srv\n") << "Line 4 of the options file";
        QTest::newRow("options file missing")
            << QStringList{QStringLiteral("--options-file"), QStringLiteral("/nonexistent/watch.conf")}
            << QString() << "The options file \"/nonexistent/watch.conf\" can not be read:";
        QTest::newRow("options file a folder")
            << QStringList{QStringLiteral("--options-file=/")} << QString()
            << "The options file \"/\" can not be read: not a regular file";
    }

    // Bad usage is told and ends the program at once with 2, before anything is watched.
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, optionsFile);
        QFETCH(QString, shown);
        const QString options = work(QStringLiteral("options.conf"));
        if (!optionsFile.isEmpty())
            QVERIFY(WriteFile(options, optionsFile.toUtf8()));
        args.replaceInStrings(QStringLiteral("@options"), options);
        Watcher watcher(environment(), QStringList{QStringLiteral("--settings"), FSettings} + args);
        QVERIFY(watcher.Process().waitForFinished(60000));
        QCOMPARE(watcher.Process().exitCode(), 2);
        const QString errors = watcher.Errors();
        QVERIFY2(errors.contains(shown), qPrintable(errors));
        QVERIFY(watcher.Lines().isEmpty());
    }

    // A program copies the clip in pieces, pausing for longer than the settle time with the file
    // still open for writing: the clip is converted once, after the copy ended, and whole.
    void aFileBeingWrittenIsTakenOnceWhenItIsWhole()
    {
        Watcher watcher(environment(), watchArgs());
        QVERIFY(watcher.Process().waitForStarted());
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 3>\"$2\"\n"
                                     "dd if=\"$1\" bs=8192 count=1 status=none >&3; sleep 0.3\n"
                                     "dd if=\"$1\" bs=8192 skip=1 count=1 status=none >&3; sleep 3\n"
                                     "dd if=\"$1\" bs=8192 skip=2 status=none >&3; sleep 0.3\n"
                                     "exec 3>&-\n"),
                      QStringLiteral("writer"), FClip, in(QStringLiteral("clip.mkv"))});
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.Lines().isEmpty(), 60000);
        QCOMPARE(watcher.Lines(), QStringList{QStringLiteral("1. ") + in(QStringLiteral("clip.mkv")) +
                                              QStringLiteral(" -> ") + out(QStringLiteral("clip.mp4"))});
        QVERIFY(qAbs(duration(out(QStringLiteral("clip.mp4"))) - duration(FClip)) < 0.5);
        // Rescans that find it unchanged leave it alone.
        QTest::qWait(2500);
        QCOMPARE(watcher.Terminate(), 0);
        QCOMPARE(watcher.Lines().size(), 1);
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("clip.mp4")});
    }

    // Told once, in the report too; tried again once it has been written again, then converted.
    void aFailedFileIsToldOnceAndTriedAgainWhenRewritten()
    {
        const QString report = work(QStringLiteral("report.jsonl"));
        Watcher watcher(environment(), watchArgs({QStringLiteral("--report"), report}));
        QVERIFY(watcher.Process().waitForStarted());
        QVERIFY(WriteFile(in(QStringLiteral("bad.mkv")), "no video at all"));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.Lines().isEmpty(), 60000);
        QTest::qWait(2500); // rescans
        QCOMPARE(watcher.LinesOf(in(QStringLiteral("bad.mkv"))).size(), 1);
        QVERIFY(!isDone(watcher.Lines().first()));
        arrive(FClip, QStringLiteral("other.mkv")); // so that the next lines show the watch goes on
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Lines().size(), 2, 60000);
        CopyClip(FClip, in(QStringLiteral("bad.mkv")));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Lines().size(), 3, 60000);
        QCOMPARE(watcher.Lines().last(), QStringLiteral("3. ") + in(QStringLiteral("bad.mkv")) +
                                             QStringLiteral(" -> ") + out(QStringLiteral("bad.mp4")));
        QCOMPARE(watcher.Terminate(), 0);
        const QString errors = watcher.Errors();
        QCOMPARE(errors.count(QStringLiteral("is not tried again until it changes")), 1);
        QStringList results;
        for (const QByteArray& line : ReadFile(report).split('\n')) {
            if (!line.isEmpty())
                results << QJsonDocument::fromJson(line).object().value(QStringLiteral("result")).toString();
        }
        QCOMPARE(results,
                 (QStringList{QStringLiteral("failed"), QStringLiteral("done"), QStringLiteral("done")}));
    }

    // SIGTERM during a pass ends it as if it had not begun and the program well; started again, it
    // converts nothing that was done, and finishes what was cut short.
    void terminatedDuringAPassThenStartedAgain()
    {
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        CopyClip(FClip, in(QStringLiteral("a.mkv")));
        CopyClip(FLong, in(QStringLiteral("long.mkv")));
        QVERIFY(QDir().mkpath(work(QStringLiteral("out"))));
        QVERIFY(WriteFile(out(QStringLiteral("long.mp4")), "the earlier output"));
        {
            Watcher watcher(environment(), watchArgs());
            QTRY_COMPARE_WITH_TIMEOUT(watcher.Lines().size(), 1, 60000);
            QVERIFY(isDone(watcher.Lines().first()));
            QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds(watcher.Process().processId()).isEmpty(), 30000);
            // ffmpeg writes the new output; the earlier one waits set aside.
            QTRY_VERIFY_WITH_TIMEOUT(ReadFile(out(QStringLiteral("long.mp4"))) != "the earlier output",
                                     30000);
            QCOMPARE(watcher.Terminate(), 0);
            QCOMPARE(watcher.Lines().last(), QStringLiteral("2. ") + in(QStringLiteral("long.mkv")) +
                                                 QStringLiteral(": Encode canceled"));
        }
        QCOMPARE(ReadFile(out(QStringLiteral("long.mp4"))), QByteArray("the earlier output"));
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("a.mp4"), QStringLiteral("long.mp4")}));

        Watcher again(environment(), watchArgs());
        QTRY_COMPARE_WITH_TIMEOUT(again.Lines().size(), 2, 60000);
        QCOMPARE(again.Lines(), (QStringList{QStringLiteral("1. ") + in(QStringLiteral("a.mkv")) +
                                                 QStringLiteral(" -> ") + out(QStringLiteral("a.mp4")) +
                                                 QStringLiteral(" (already converted, skipped)"),
                                             QStringLiteral("2. ") + in(QStringLiteral("long.mkv")) +
                                                 QStringLiteral(" -> ") + out(QStringLiteral("long.mp4"))}));
        QCOMPARE(again.Terminate(), 0);
    }

    // Two programs on one folder, as two machines sharing it: the claims and the outputs they
    // leave decide, so each file is converted by one of them, once.
    void twoWatchersConvertEachFileOnce()
    {
        Watcher first(environment(), watchArgs());
        Watcher second(environment(), watchArgs({QStringLiteral("--jobs"), QStringLiteral("2")}));
        QVERIFY(first.Process().waitForStarted());
        QVERIFY(second.Process().waitForStarted());
        QTest::qWait(500); // both have looked at the empty folder
        QStringList sources;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("clip%1.mkv").arg(i);
            arrive(FClip, name);
            sources << in(name);
        }
        // Each tells every file once: converted, left to the other, or found done by the other.
        QTRY_COMPARE_WITH_TIMEOUT(first.Lines().size(), 10, 120000);
        QTRY_COMPARE_WITH_TIMEOUT(second.Lines().size(), 10, 120000);
        for (const QString& source : sources) {
            const QStringList lines = first.LinesOf(source) + second.LinesOf(source);
            const qsizetype done = std::count_if(lines.cbegin(), lines.cend(), isDone);
            QVERIFY2(done == 1, qPrintable(first.Lines().join(u'\n') + u'\n' + second.Lines().join(u'\n')));
        }
        QCOMPARE(first.Terminate(), 0);
        QCOMPARE(second.Terminate(), 0);
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))).size(), 10);
    }

    // Settings saved by another program while the watch goes on apply to the next file.
    void aSettingsChangeAppliesToTheNextFile()
    {
        Watcher watcher(environment(), watchArgs());
        arrive(FClip, QStringLiteral("a.mkv"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Lines().size(), 1, 60000);
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("PAL 720x576")));
        });
        arrive(FClip, QStringLiteral("b.mkv"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Lines().size(), 2, 60000);
        QCOMPARE(watcher.Terminate(), 0);
        QCOMPARE(VideoSize(out(QStringLiteral("a.mp4"))), QSize(720, 480));
        QCOMPARE(VideoSize(out(QStringLiteral("b.mp4"))), QSize(720, 576));
    }

    // Outputs keep their sources' time, in a batch run as in a watch folder.
    void keepDatesGivesTheOutputItsSourcesTime()
    {
        const QString source = CopyClip(FClip, in(QStringLiteral("dated.mkv")));
        const QDateTime then = QDateTime::currentDateTime().addDays(-400);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
        }
        Watcher batch(environment(),
                      {QStringLiteral("--settings"), FSettings, QStringLiteral("--keep-dates"), source});
        QVERIFY(batch.Process().waitForFinished(120000));
        QCOMPARE(batch.Process().exitCode(), 0);
        QCOMPARE(QFileInfo(out(QStringLiteral("dated.mp4"))).lastModified(),
                 QFileInfo(source).lastModified());
        // Watching, the output counts as done, though not newer than its source.
        Watcher watcher(environment(), watchArgs({QStringLiteral("--keep-dates")}));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Lines().size(), 1, 60000);
        QVERIFY2(watcher.Lines().first().endsWith(QStringLiteral("(already converted, skipped)")),
                 qPrintable(watcher.Lines().first()));
        QCOMPARE(watcher.Terminate(), 0);
    }

    // The command the systemd user unit runs, as the service manager runs it: found on the search
    // path, its options from the instance's file in the user's configuration folder, its output
    // going to a journal rather than a terminal. This machine has no user service manager for the
    // unit itself (the test says so when one is there to use).
    void theUserUnitRunsAWatchFolder()
    {
        QFile unitFile(QStringLiteral(TAVI_SOURCE_DIR "/resources/systemd/taviencoder-watch@.service"));
        QVERIFY(unitFile.open(QIODevice::ReadOnly));
        QString execStart;
        for (const QString& line : QString::fromUtf8(unitFile.readAll()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("ExecStart=")))
                execStart = line.mid(10);
        }
        QVERIFY(!execStart.isEmpty());
        const QString home = work(QStringLiteral("home"));
        execStart.replace(QStringLiteral("%h"), home).replace(QStringLiteral("%I"), QStringLiteral("camera"));
        QStringList command = execStart.split(u' ', Qt::SkipEmptyParts);
        const QString report = work(QStringLiteral("report.jsonl"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/taviencoder/watch")));
        QVERIFY(
            WriteFile(home + QStringLiteral("/.config/taviencoder/watch/camera.conf"),
                      (QStringLiteral("# The camera's card, copied in by the download script\n"
                                      "--settings ") +
                       FSettings + QStringLiteral("\n--watch ") + work(QStringLiteral("in")) +
                       QStringLiteral("\n--match *.mkv\n--settle 1\n--rescan 1\n--keep-dates\n--report ") +
                       report + u'\n')
                          .toUtf8()));
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("PATH"), QStringLiteral(TAVI_BIN_DIR ":/usr/bin:/bin"));
        const QString program =
            QStandardPaths::findExecutable(command.takeFirst(), {QStringLiteral(TAVI_BIN_DIR)});
        QCOMPARE(program, Cli);
        Watcher service(environment, command, program);
        arrive(FClip, QStringLiteral("card 1.mkv"));
        QTRY_COMPARE_WITH_TIMEOUT(service.Lines().size(), 1, 60000);
        QCOMPARE(service.Terminate(), 0);
        const QString errors = service.Errors();
        QVERIFY2(!errors.contains(u'\r'), qPrintable(errors)); // no status line
        qInfo().noquote() << "unit command:" << program << command.join(u' ');
        qInfo().noquote() << "standard output:" << service.Lines().join(u'\n');
        qInfo().noquote() << "standard error:" << errors.trimmed();
        qInfo().noquote() << "report:" << QString::fromUtf8(ReadFile(report)).trimmed();
        QCOMPARE(service.Lines().first(), QStringLiteral("1. ") + in(QStringLiteral("card 1.mkv")) +
                                              QStringLiteral(" -> ") + out(QStringLiteral("card 1.mp4")));
        const QJsonObject entry = QJsonDocument::fromJson(ReadFile(report).trimmed()).object();
        QCOMPARE(entry.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
    }
};

QTEST_GUILESS_MAIN(TestWatch)
#include "test_watch.moc"

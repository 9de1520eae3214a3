// ChildProcess: direct start with an argument list, one output channel, null input, a process
// group of its own that pause, resume and kill reach, and no child left behind.

#include "platform/ChildProcess.h"
#include "tests/ProcessTestKit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace ProcessTestKit;

namespace {

// Everything the program writes until it ends, collected while events are processed.
QByteArray readToEnd(ChildProcess& child)
{
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    // The 60 second limit keeps a hung program from blocking the whole run. When it passes, the
    // output so far is returned and the caller's comparison fails.
    while (timer.elapsed() < 60000) {
        all += child.read(1 << 20);
        if (child.hasEnded()) {
            // Bytes written after the read above but before the check for the end are still in the
            // channel, so one last read fetches them.
            all += child.read(1 << 20);
            break;
        }
        QTest::qWait(5);
    }
    return all;
}

// Output until it holds `text`.
QByteArray readUntil(ChildProcess& child, const QByteArray& text)
{
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    // The result may run past `text`, since whatever a read delivers is kept. After a timeout it
    // lacks `text`, so callers have to check what they got.
    while (!all.contains(text) && timer.elapsed() < 60000) {
        all += child.read(1 << 20);
        QTest::qWait(5);
    }
    return all;
}

QStringList sh(const QString& script)
{
    // After `-c script`, the next word becomes `$0`. The final "sh" fills that place, so arguments
    // appended to this list start at `$1` and all show up in `"$@"`.
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh")};
}

} // namespace

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void argumentsReachTheProgramUnchanged();
    void outputAndErrorShareOneChannel();
    void inputIsTheNullDevice();
    void startsInWorkDir();
    void failedStart_data();
    void failedStart();
    void pauseAndResumeReachTheWholeGroup();
    void killWhilePausedEndsAndReapsTheGroup();
    void destructorEndsARunningProgram();
    void programDiesWithACrashedParent();
};

void TestChildProcess::argumentsReachTheProgramUnchanged()
{
    ChildProcess child;
    QStringList args = sh(QStringLiteral("printf '[%s]' \"$@\""));
    // Each value would change if a shell parsed it again: split, expanded, unquoted, globbed or
    // run. printf repeats its format per argument, so six arguments give six brackets, and the
    // empty last one gives `[]`.
    args << QStringLiteral("a b") << QStringLiteral("$HOME") << QStringLiteral("\"q\"") << QStringLiteral("*")
         << QStringLiteral("; echo no") << QString();
    QVERIFY(child.start(args, {}));
    QCOMPARE(readToEnd(child), QByteArray("[a b][$HOME][\"q\"][*][; echo no][]"));
}

void TestChildProcess::outputAndErrorShareOneChannel()
{
    ChildProcess child;
    // Writing to the two streams in turn makes the order visible: collecting them separately would
    // give "out", "out2" and "err" in some other grouping.
    QVERIFY(child.start(sh(QStringLiteral("echo out; sleep 0.05; echo err >&2; sleep 0.05; echo out2")), {}));
    QCOMPARE(readToEnd(child), QByteArray("out\nerr\nout2\n"));
}

void TestChildProcess::inputIsTheNullDevice()
{
    ChildProcess child;
    // `cat` copies its input until the end, which the null device reports at once. With an open
    // terminal or pipe it would wait, and "done" would not come.
    QVERIFY(child.start(sh(QStringLiteral("cat; echo done")), {}));
    QCOMPARE(readToEnd(child), QByteArray("done\n"));
}

void TestChildProcess::startsInWorkDir()
{
    ChildProcess child;
    QVERIFY(child.start({QStringLiteral("pwd")}, QStringLiteral("/usr/bin")));
    QCOMPARE(readToEnd(child), QByteArray("/usr/bin\n"));
}

void TestChildProcess::failedStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing program") << QStringList{QStringLiteral("/nonexistent/ffmpeg"),
                                                    QStringLiteral("-i")}
                                     << QString() << QStringLiteral("No such file or directory");
    QTest::newRow("missing in PATH") << QStringList{QStringLiteral("tavi-no-such-program")} << QString()
                                     << QStringLiteral("No such file or directory");
    // The file exists but has no execute permission, so the failure differs from that of a missing
    // file.
    QTest::newRow("not executable") << QStringList{QStringLiteral("/etc/passwd")} << QString()
                                    << QStringLiteral("Permission denied");
    // The program itself exists here, which leaves the directory as the cause.
    QTest::newRow("missing work dir")
        << QStringList{QStringLiteral("/bin/true")} << QStringLiteral("/nonexistent/dir")
        << QStringLiteral("No such file or directory");
}

void TestChildProcess::failedStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, workDir);
    QFETCH(QString, reason);
    ChildProcess child;
    QVERIFY(!child.start(arguments, workDir));
    QVERIFY2(child.errorString().contains(reason), qPrintable(child.errorString()));
    // A failed start counts as ended, so a loop that waits for the end, like readToEnd, does not
    // run into its time limit.
    QVERIFY(child.hasEnded());
}

void TestChildProcess::pauseAndResumeReachTheWholeGroup()
{
    ChildProcess child;
    // The shell starts `sleep` in the background, prints its pid and stays in `wait`, so the group
    // has two live members. A signal sent to the shell alone would miss the second.
    QVERIFY(child.start(sh(QStringLiteral("sleep 30 & echo $!; wait")), {}));
    const qint64 leader = child.processId();
    // Waiting for the line break makes sure that the number is complete, not just its first
    // digits.
    const qint64 member = readUntil(child, "\n").trimmed().toLongLong();
    QVERIFY(member > 0);
    QCOMPARE(ProcStat(leader).value(2).toLongLong(), leader); // leads its own group
    QCOMPARE(ProcStat(member).value(2).toLongLong(), leader);

    QVERIFY(child.pause());
    // A stop signal takes effect a little after it is sent, so the state is polled.
    QTRY_COMPARE(ProcState(leader), 'T');
    QTRY_COMPARE(ProcState(member), 'T');
    QVERIFY(child.resume());
    QTRY_VERIFY(ProcState(leader) != 'T');
    QTRY_VERIFY(ProcState(member) != 'T');

    child.kill();
    QVERIFY(child.hasEnded());
    // This process is the shell's child, not the test's. Another process has to reap it, so its
    // death is awaited, while the leader must have ended when kill returns.
    QTRY_VERIFY(IsDead(member));
}

void TestChildProcess::killWhilePausedEndsAndReapsTheGroup()
{
    ChildProcess child;
    QVERIFY(child.start({QStringLiteral("sleep"), QStringLiteral("30")}, {}));
    const qint64 pid = child.processId();
    QVERIFY(child.pause());
    QTRY_COMPARE(ProcState(pid), 'T');
    child.kill();
    QVERIFY(child.hasEnded());
    QCOMPARE(ProcState(pid), '\0'); // reaped: not even a zombie
    // Once reaped, the pid may be given to an unrelated process, so pausing has to report failure.
    QVERIFY(!child.pause());
}

void TestChildProcess::destructorEndsARunningProgram()
{
    qint64 pid = 0;
    {
        ChildProcess child;
        QVERIFY(child.start({QStringLiteral("sleep"), QStringLiteral("30")}, {}));
        pid = child.processId();
        // Shows that the program was running, so that its absence below is due to the destructor.
        QVERIFY(ProcState(pid) != 0);
    }
    // Compared once, without polling: the destructor has to end and reap the program before it
    // returns.
    QCOMPARE(ProcState(pid), '\0');
}

void TestChildProcess::programDiesWithACrashedParent()
{
#ifndef Q_OS_LINUX
    QSKIP("the parent-death signal is a Linux facility");
#endif
    // The helper starts `sleep 30` through ChildProcess, prints its pid and ends without any cleanup.
    QProcess helper;
    helper.start(QStringLiteral(TAVI_SPAWN_HELPER), {});
    QVERIFY(helper.waitForFinished(30000));
    // If the helper cannot start `sleep`, it exits with 2 and prints nothing. The conversion then
    // gives 0 and the next check fails.
    const qint64 pid = helper.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY(pid > 0);
    // The default wait of this macro is 5 seconds, well short of the 30 that `sleep` would run, so
    // a natural end cannot pass the test.
    QTRY_VERIFY(IsDead(pid));
}

// Creates a QCoreApplication but needs no display.
QTEST_GUILESS_MAIN(TestChildProcess)
#include "test_childprocess.moc"

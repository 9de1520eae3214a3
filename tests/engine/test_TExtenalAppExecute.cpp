// TExtenalAppExecute with real child programs (small shell scripts): the block rule, the order of
// the signals, the single retry, the error text, pause, cancel and stop.

#include "engine/ffmpeg/TExtenalAppExecute.h"
#include "tests/ProcessTestKit.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace ProcessTestKit;

namespace {

// Feeds a runner with scripts whose output is known to the byte and compares what its hooks and
// signals report. A script becomes a command line in Scripts, runs under a Recorder, and comes
// back as hook calls that Recorder hands over with RunOnOwnerThread. The recorded lists are
// changed only through that hand-over, so a test has to keep its event loop turning before it
// reads them; the atomic members carry what crosses threads directly. Short runs go through
// runToEnd, while the pause, cancel and stop tests start a busy script, wait for the pid it prints
// and then watch that process from outside.
struct Finished
{
    TExtenalAppExecuteResult result;
    QString message;
};

// Records what the hooks see, on the owner's thread; confirms success when a block holds "OK".
class Recorder : public TExtenalAppExecute
{
public:
    // Stops the worker while the overrides and lists of this class still exist. Left to the base
    // destructor it would come too late: by then the members are destroyed and virtual calls no
    // longer reach this class.
    ~Recorder() override { StopWorker(); }

    QList<QStringList> attempts; // the blocks of each attempt
    QList<Finished> finished;    // every ProcessFinished call
    // Counted before the hand-over to the owner's thread, so a test can see that the hook ran
    // without relying on anything being delivered there.
    std::atomic<int> finishedOnWorker{0};
    std::atomic<bool> throwInParse{false};
    std::atomic<bool> forwardBlocks{false}; // also send every block with DoMsg

protected:
    void PrepareRun() override
    {
        // Opens the list that ParseOutput appends to with last(), which must not be called on an
        // empty list. PrepareRun therefore has to be recorded before the first block, and an
        // attempt that never starts still leaves an empty entry.
        RunOnOwnerThread([this] { attempts.append(QStringList()); });
    }
    // A recognisable text set at each successful start. The tests use it to tell an error text the
    // runner replaced from one it left alone; when no program starts, ErrorMsg() stays empty.
    void ProcessStarted() override { FErrorMsg = QStringLiteral("text of the hooks"); }
    bool ParseOutput(const QString& block) override
    {
        // Comes before the block is recorded, so an attempt that throws here counts as an attempt
        // but holds no blocks.
        if (throwInParse.load())
            throw std::runtime_error("parser broke");
        // The block is captured by copy, so the recorded text does not depend on how long the
        // caller's reference lives.
        RunOnOwnerThread([this, block] { attempts.last().append(block); });
        if (forwardBlocks.load())
            DoMsg(block);
        if (block.contains(QStringLiteral("HOPELESS"))) {
            // Set after ProcessStarted has put its own text there, so this is the message the run
            // must end with.
            FErrorMsg = QStringLiteral("given up");
            GiveUp();
        }
        // Matches anywhere in the block and in capitals only. A script meant to fail must
        // therefore not print these two letters together.
        if (block.contains(QStringLiteral("OK"))) {
            FEncodeResult = E_ok;
            return false;
        }
        return true;
    }
    void ProcessFinished(TExtenalAppExecuteResult result, const QString& message) override
    {
        ++finishedOnWorker;
        RunOnOwnerThread([this, result, message] { finished.append({result, message}); });
    }
};

// Owns the temporary folder, so the scripts last as long as this object. The mark file is only
// named here, never created: a script creates it on its first attempt and finds it on the retry,
// since both attempts run the same command line.
class Scripts
{
public:
    // A command line running `body` with /bin/sh; `$1` is a path in the temporary folder.
    QString command(const QString& body)
    {
        // The counter goes up before use and is read again below, so script and mark share a
        // number: the first call gives script1.sh and mark1. No two commands share a mark.
        const QString path = m_dir.filePath(QStringLiteral("script%1.sh").arg(++m_count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body.toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
        // Both paths go into one arg() call, which fills the places in a single pass, so a percent
        // sign in the first path is not taken for a place marker.
        return QStringLiteral("/bin/sh \"%1\" \"%2\"")
            .arg(path, m_dir.filePath(QStringLiteral("mark%1").arg(m_count)));
    }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Runs `command` to its end; the spy holds the OnStopEvent.
TExtenalAppExecuteResult runToEnd(TExtenalAppExecute& runner, const QString& command,
                                  const QString& workDir = {})
{
    // Connected before the run starts, so the end of a very short program cannot slip by unseen.
    QSignalSpy stopped(&runner, &TExtenalAppExecute::OnStopEvent);
    if (!runner.RunDosCmd(workDir, command))
        qFatal("run refused");
    // Waiting turns the event loop, which also lets the recorded hook calls arrive. A run that
    // hangs aborts the whole test program after a minute.
    if (!stopped.wait(60000))
        qFatal("run did not end");
    return stopped.at(0).at(0).value<TExtenalAppExecuteResult>();
}

// The pid a script reports in its first line ("pid N").
qint64 reportedPid(const Recorder& runner)
{
    // Gives 0 until the block with the pid has arrived, so callers poll it with QTRY_VERIFY.
    for (const QStringList& blocks : runner.attempts) {
        for (const QString& block : blocks) {
            const qsizetype at = block.indexOf(QStringLiteral("pid "));
            // With the block "pid 4711\r", mid() leaves "4711\r" and section() cuts at the
            // carriage return, giving 4711.
            if (at >= 0)
                return block.mid(at + 4).section(u'\r', 0, 0).toLongLong();
        }
    }
    return 0;
}

// A script of `commands` whose writes reach the runner in reads of their own.
QString apart(const QStringList& commands)
{
    // The helper stands only between commands: two of them become first; helper; second. It writes
    // nothing itself and inherits the shell's standard output, so it waits on the same pipe.
    // TAVI_DRAIN_HELPER must be a string literal, because it is joined to its neighbours at
    // compile time.
    return commands.join(QStringLiteral("; \"" TAVI_DRAIN_HELPER "\"; "));
}

// Busy, and writes a line now and then: stands in for an encoder.
const QString BusyScript =
    QStringLiteral("echo \"pid $$\"\n"
                   "i=0\n"
                   "while :; do i=$((i+1)); if [ $((i % 3000)) -eq 0 ]; then echo \"tick $i\"; fi; done\n");

} // namespace

class TestExtenalAppExecute : public QObject
{
    Q_OBJECT

private slots:
    void blockRule_data();
    void blockRule();
    void signalsArriveInOrderOnOwnerThread();
    void retry_data();
    void retry();
    void errorText_data();
    void errorText();
    void missingProgram();
    void failureRaisedByHook();
    void aHookThatGivesUpEndsTheProgramAndTheRun();
    void pauseStopsTheProgram();
    void pauseWithoutProgramIsIgnored();
    void cancelWhilePaused();
    void stopEndsProgramWithoutSignals();
    void destructionEndsProgram();
    void nextRunFromStopHandler();

private:
    // Shared by all tests; the running number keeps one test's mark from changing the course of
    // another's script.
    Scripts m_scripts;
};

void TestExtenalAppExecute::blockRule_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("blocks");

    // A block ends with a carriage return, and the line feed after it opens the next one:
    // "abc\r\n" gives "abc\r", and the held "\n" joins the second read to make "\ndef\r".
    QTest::newRow("separate reads") << apart({QStringLiteral("printf 'abc\\r\\n'"),
                                              QStringLiteral("printf 'def\\r'")})
                                    << QStringList{QStringLiteral("abc\r"), QStringLiteral("\ndef\r")};
    // The block reaches to the last carriage return of what was read, not the first, so two lines
    // arriving together stay one block.
    QTest::newRow("one read") << QStringLiteral("printf 'abc\\r\\ndef\\r'")
                              << QStringList{QStringLiteral("abc\r\ndef\r")};
    // A bare line feed counts as "\r\n", hence the same blocks as in the first row. The final "\n"
    // is left over and never parsed.
    QTest::newRow("line feed line ends")
        << apart({QStringLiteral("printf 'abc\\n'"), QStringLiteral("printf 'def\\n'")})
        << QStringList{QStringLiteral("abc\r"), QStringLiteral("\ndef\r")};
    QTest::newRow("progress lines") << apart({QStringLiteral("printf 'p 1\\r'"),
                                              QStringLiteral("printf 'p 2\\r'"),
                                              QStringLiteral("printf '\\n'")})
                                    << QStringList{QStringLiteral("p 1\r"), QStringLiteral("p 2\r")};
    QTest::newRow("no carriage return is never parsed")
        << apart({QStringLiteral("printf 'abc'"), QStringLiteral("printf 'def'")}) << QStringList{};
    // "ab" is held until a line end arrives; "c\nd" then completes "abc\r", and the rest, "\nd",
    // is never closed.
    QTest::newRow("line split between writes")
        << apart({QStringLiteral("printf 'ab'"), QStringLiteral("printf 'c\\nd'")})
        << QStringList{QStringLiteral("abc\r")};
    QTest::newRow("utf-8") << QStringLiteral("printf 'Код\\n'") << QStringList{QStringLiteral("Код\r")};
}

void TestExtenalAppExecute::blockRule()
{
    QFETCH(QString, script);
    QFETCH(QStringList, blocks);
    Recorder runner;
    // None of the rows prints the confirming text, so each run fails even though its script exits
    // with 0.
    QCOMPARE(runToEnd(runner, m_scripts.command(script)), E_Error);
    QCOMPARE(runner.attempts.size(), 2); // not confirmed, so tried once more, with the same output
    QCOMPARE(runner.attempts.at(0), blocks);
    QCOMPARE(runner.attempts.at(1), blocks);
}

void TestExtenalAppExecute::signalsArriveInOrderOnOwnerThread()
{
    Recorder runner;
    runner.forwardBlocks = true;
    QStringList events;
    bool onOwnerThread = true;
    auto note = [&](const QString& event) {
        // The flag is only ever and-ed, so a single event on a wrong thread keeps it false to the
        // end.
        onOwnerThread = onOwnerThread && QThread::currentThread() == thread();
        events.append(event);
    };
    // Connected without a context object, so the lambda runs on whichever thread emits the signal.
    // With one, Qt would bring the call to the owner's thread first and the thread check would
    // prove nothing.
    connect(&runner, &TExtenalAppExecute::OnStartEvent, [&] { note(QStringLiteral("start")); });
    connect(&runner, &TExtenalAppExecute::OnMsgEvent, [&](const QString& msg) { note(msg.trimmed()); });
    connect(&runner, &TExtenalAppExecute::OnStopEvent,
            [&](TExtenalAppExecuteResult result, const QString& error) {
                note(QStringLiteral("stop %1 %2").arg(result).arg(error));
            });

    // The first attempt leaves the mark and prints three lines without confirming; the second
    // finds the mark and confirms.
    const QString command = m_scripts.command(QStringLiteral("if [ -e \"$1\" ]; then echo OK; exit 0; fi\n"
                                                             ": > \"$1\"\n"
                                                             "for i in 1 2 3; do echo \"line $i\"; done\n"));
    QCOMPARE(runToEnd(runner, command), E_ok);
    QVERIFY(onOwnerThread);
    // The blocks of the first attempt depend on how the reads fell; the order does not.
    QCOMPARE(events.first(), QStringLiteral("start"));
    // The last start opens the second attempt. The 0 is E_ok as a number, and the hooks' text
    // comes along even with a success.
    QCOMPARE(events.mid(events.lastIndexOf(QStringLiteral("start"))),
             (QStringList{QStringLiteral("start"), QStringLiteral("OK"),
                          QStringLiteral("stop 0 text of the hooks")}));
    QCOMPARE(events.count(QStringLiteral("start")), 2);
    // Drops the first start and the last three events (start, OK, stop). If the lines came in one
    // block there are 5 events and mid(1, 1) keeps that block; in three blocks there are 7 and
    // mid(1, 3) keeps them. Joining and splitting again makes both cases equal.
    QCOMPARE(events.mid(1, events.size() - 4).join(u'\n').remove(u'\r').split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3")}));
    QCOMPARE(runner.EncodeResult(), E_ok);
}

void TestExtenalAppExecute::retry_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("attempts");

    QTest::newRow("success at once") << QStringLiteral("echo OK") << int(E_ok) << 1;
    QTest::newRow("success on the retry")
        << QStringLiteral("if [ -e \"$1\" ]; then echo OK; else : > \"$1\"; echo first; fi") << int(E_ok)
        << 2;
    // Exit code 0 is not enough for success; without confirmation the run is tried again and ends
    // as an error.
    QTest::newRow("never confirmed") << QStringLiteral("echo nothing") << int(E_Error) << 2;
    // The reverse case: once confirmed, exit code 3 neither changes the result nor causes a retry.
    QTest::newRow("confirmed, then fails") << QStringLiteral("echo OK; exit 3") << int(E_ok) << 1;
}

void TestExtenalAppExecute::retry()
{
    QFETCH(QString, script);
    QFETCH(int, result);
    QFETCH(int, attempts);
    Recorder runner;
    QSignalSpy started(&runner, &TExtenalAppExecute::OnStartEvent);
    QCOMPARE(int(runToEnd(runner, m_scripts.command(script))), result);
    QCOMPARE(runner.attempts.size(), attempts);
    QCOMPARE(started.size(), attempts);
    // One call for the whole run, not one per attempt. Attempts that fail with an exception add
    // calls of their own, as missingProgram shows.
    QCOMPARE(runner.finished.size(), 1);
    QCOMPARE(int(runner.finished.at(0).result), result);
}

void TestExtenalAppExecute::errorText_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("errorMsg");

    // The one block is "line one\r\nline two\r\nfatal: bad input\r", and its last line becomes the
    // error text.
    QTest::newRow("lines in one read")
        << QStringLiteral("printf 'line one\\nline two\\nfatal: bad input\\n'; exit 1")
        << QStringLiteral("fatal: bad input");
    QTest::newRow("last block of two lines")
        << apart({QStringLiteral("echo 'line one'"),
                  QStringLiteral("printf 'line two\\nfatal: bad input\\n'; exit 1")})
        << QStringLiteral("fatal: bad input");
    // The last block is "\nfatal: bad input\r". Its leading line feed belongs to the line before,
    // so it holds a single line and replaces nothing.
    QTest::newRow("last block of one line keeps the hooks' text")
        << apart({QStringLiteral("echo 'line one'"), QStringLiteral("echo 'line two'"),
                  QStringLiteral("echo 'fatal: bad input'; exit 1")})
        << QStringLiteral("text of the hooks");
    QTest::newRow("windows line ends")
        << QStringLiteral("printf 'a\\r\\nfatal\\r\\n'") << QStringLiteral("fatal");
    // "no end" has no line end, so it is in no block and "fatal" remains the last line.
    QTest::newRow("text after the last line is not a line")
        << QStringLiteral("printf 'one\\nfatal\\nno end'") << QStringLiteral("fatal");
    QTest::newRow("a lone line keeps the hooks' text")
        << QStringLiteral("printf 'fatal\\nno end'") << QStringLiteral("text of the hooks");
    QTest::newRow("no line at all keeps the hooks' text")
        << QStringLiteral("printf 'no end'") << QStringLiteral("text of the hooks");
}

void TestExtenalAppExecute::errorText()
{
    QFETCH(QString, script);
    QFETCH(QString, errorMsg);
    Recorder runner;
    QSignalSpy stopped(&runner, &TExtenalAppExecute::OnStopEvent);
    QCOMPARE(runToEnd(runner, m_scripts.command(script)), E_Error);
    QCOMPARE(runner.attempts.size(), 2);
    QCOMPARE(runner.ErrorMsg(), errorMsg);
    QCOMPARE(runner.finished.last().message, errorMsg);
}

void TestExtenalAppExecute::missingProgram()
{
    Recorder runner;
    QSignalSpy started(&runner, &TExtenalAppExecute::OnStartEvent);
    const QString command = QStringLiteral("\"/nonexistent/ffmpeg\" -i x");
    QCOMPARE(runToEnd(runner, command), E_exception);
    // PrepareRun is called for each attempt before the start is tried, so both attempts count
    // although OnStartEvent never comes.
    QCOMPARE(runner.attempts.size(), 2);
    QCOMPARE(started.size(), 0);
    QCOMPARE(runner.finished.size(), 3); // each failed start, then the end of the run
    // The message puts the command line in quotes, and the command line itself begins with one,
    // hence the two in a row.
    const QString failure =
        QStringLiteral("Could not execute command line: \"\"/nonexistent/ffmpeg\" -i x\"! ");
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(runner.finished.at(i).result, E_exception);
        QVERIFY2(runner.finished.at(i).message.startsWith(failure),
                 qPrintable(runner.finished.at(i).message));
        QVERIFY(runner.finished.at(i).message.contains(QStringLiteral("No such file or directory")));
    }
    QCOMPARE(runner.finished.at(2).result, E_exception);
    QCOMPARE(runner.ErrorMsg(), QString()); // the failure text goes to the hook only
    QCOMPARE(runner.EncodeResult(), E_exception);
}

void TestExtenalAppExecute::aHookThatGivesUpEndsTheProgramAndTheRun()
{
    Recorder runner;
    // The long sleep keeps the shell alive after the hook gives up. It lasts as long as runToEnd
    // is ready to wait, so the run can only end in time if the program is ended early.
    const QString script = apart({QStringLiteral("echo \"pid $$\""), QStringLiteral("echo HOPELESS")}) +
                           QStringLiteral("; sleep 60; echo 'never read'");
    QCOMPARE(runToEnd(runner, m_scripts.command(script)), E_Error);
    QCOMPARE(runner.attempts.size(), 1); // the same output would give up again
    QCOMPARE(runner.ErrorMsg(), QStringLiteral("given up"));
    QCOMPARE(runner.finished.size(), 1);
    QCOMPARE(runner.finished.at(0).message, QStringLiteral("given up"));
    const qint64 pid = reportedPid(runner);
    QVERIFY(pid > 0);
    QVERIFY(IsDead(pid));
}

void TestExtenalAppExecute::failureRaisedByHook()
{
    Recorder runner;
    runner.throwInParse = true;
    QCOMPARE(runToEnd(runner, m_scripts.command(QStringLiteral("echo hello"))), E_exception);
    QCOMPARE(runner.attempts.size(), 2);
    // As with a missing program: a call for each of the two failed attempts, then one for the end
    // of the run. The first carries the text of the exception.
    QCOMPARE(runner.finished.size(), 3);
    QCOMPARE(runner.finished.at(0).message, QStringLiteral("parser broke"));
}

void TestExtenalAppExecute::pauseStopsTheProgram()
{
    Recorder runner;
    QSignalSpy started(&runner, &TExtenalAppExecute::OnStartEvent);
    QSignalSpy stopped(&runner, &TExtenalAppExecute::OnStopEvent);
    QVERIFY(runner.RunDosCmd({}, m_scripts.command(BusyScript)));
    // Polling also turns the event loop, without which the block with the pid would never be
    // recorded.
    QTRY_VERIFY_WITH_TIMEOUT(reportedPid(runner) > 0, 30000);
    const qint64 pid = reportedPid(runner);

    runner.SetPause(true);
    QVERIFY(runner.Pause());
    // 'T' is the state Linux reports for a process stopped by a signal.
    QTRY_COMPARE_WITH_TIMEOUT(ProcState(pid), 'T', 30000);
    QTest::qWait(150); // blocks read just before the pause may still be on their way
    // The baselines are taken only after the late blocks have settled. The script loops without
    // sleeping, so if it were still running, 400 ms would show as processor time.
    const qint64 ticks = CpuTicks(pid);
    const qsizetype blocks = runner.attempts.last().size();
    QTest::qWait(400);
    QCOMPARE(CpuTicks(pid), ticks);
    QCOMPARE(runner.attempts.last().size(), blocks);

    runner.SetPause(false);
    QVERIFY(!runner.Pause());
    // Growing processor time shows that the program runs again; the new blocks below show that its
    // output is also read again.
    QTRY_VERIFY_WITH_TIMEOUT(CpuTicks(pid) > ticks, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(runner.attempts.last().size() > blocks, 30000);

    runner.DoCancel();
    QVERIFY(stopped.wait(30000));
    QCOMPARE(runner.EncodeResult(), E_Cancel);
    QCOMPARE(started.size(), 1);
    QCOMPARE(ProcState(pid), '\0'); // ended and reaped
}

void TestExtenalAppExecute::pauseWithoutProgramIsIgnored()
{
    Recorder runner;
    // Asked for before any run, the pause must not be remembered: the run that follows would
    // otherwise hang, and runToEnd would abort.
    runner.SetPause(true);
    QVERIFY(!runner.Pause());
    runToEnd(runner, m_scripts.command(QStringLiteral("echo OK")));
    runner.SetPause(true);
    QVERIFY(!runner.Pause());
}

void TestExtenalAppExecute::cancelWhilePaused()
{
    Recorder runner;
    QSignalSpy stopped(&runner, &TExtenalAppExecute::OnStopEvent);
    QVERIFY(runner.RunDosCmd({}, m_scripts.command(BusyScript)));
    QTRY_VERIFY_WITH_TIMEOUT(reportedPid(runner) > 0, 30000);
    const qint64 pid = reportedPid(runner);
    runner.SetPause(true);
    QTRY_COMPARE_WITH_TIMEOUT(ProcState(pid), 'T', 30000);

    // The program is stopped at this point and cannot finish by itself, so the cancel has to end
    // it from that state and clear the pause as well.
    runner.DoCancel();
    QVERIFY(!runner.Pause());
    QVERIFY(stopped.wait(30000));
    QCOMPARE(stopped.at(0).at(0).value<TExtenalAppExecuteResult>(), E_Cancel);
    QCOMPARE(stopped.at(0).at(1).toString(), QStringLiteral("Application Canceled!"));
    // A cancelled run is not tried again.
    QCOMPARE(runner.attempts.size(), 1);
    QCOMPARE(runner.finished.size(), 1);
    QCOMPARE(runner.finished.at(0).result, E_Cancel);
    QCOMPARE(runner.finished.at(0).message, QStringLiteral("Application Canceled!"));
    QCOMPARE(ProcState(pid), '\0');
}

void TestExtenalAppExecute::stopEndsProgramWithoutSignals()
{
    Recorder runner;
    QSignalSpy stopped(&runner, &TExtenalAppExecute::OnStopEvent);
    QVERIFY(runner.RunDosCmd({}, m_scripts.command(BusyScript)));
    QTRY_VERIFY_WITH_TIMEOUT(reportedPid(runner) > 0, 30000);
    const qint64 pid = reportedPid(runner);

    runner.DoStop();
    QVERIFY(runner.Terminated());
    QTRY_COMPARE_WITH_TIMEOUT(ProcState(pid), '\0', 30000);
    QTRY_COMPARE_WITH_TIMEOUT(runner.finishedOnWorker.load(), 1, 30000); // the hook still hears of the end
    QVERIFY(!stopped.wait(300));
    // A stop is final for this runner: it refuses further runs, unlike after a cancel or a normal
    // end, where nextRunFromStopHandler starts another.
    QVERIFY(!runner.RunDosCmd({}, m_scripts.command(QStringLiteral("echo OK"))));
}

void TestExtenalAppExecute::destructionEndsProgram()
{
    // Declared outside the block so that the process can still be looked up after the runner is
    // gone.
    qint64 pid = 0;
    {
        Recorder runner;
        QVERIFY(runner.RunDosCmd({}, m_scripts.command(BusyScript)));
        QTRY_VERIFY_WITH_TIMEOUT(reportedPid(runner) > 0, 30000);
        pid = reportedPid(runner);
        runner.SetPause(true);
        QTRY_COMPARE_WITH_TIMEOUT(ProcState(pid), 'T', 30000);
    }
    // Compared once, without polling: by the time the destructor returns, the paused program must
    // already have ended and been reaped.
    QCOMPARE(ProcState(pid), '\0');
}

void TestExtenalAppExecute::nextRunFromStopHandler()
{
    Recorder runner;
    QSignalSpy stopped(&runner, &TExtenalAppExecute::OnStopEvent);
    const QString second = m_scripts.command(QStringLiteral("echo OK second"));
    bool refusedWhileRunning = false;
    connect(&runner, &TExtenalAppExecute::OnStopEvent, this, [&] {
        // Slots run in the order they were connected, so the spy already counts the stop being
        // handled: 1 after the first run, which starts the second, and 2 after that, which starts
        // nothing.
        if (stopped.size() == 1) // QSignalSpy was connected first
            QVERIFY(runner.RunDosCmd(m_scripts.dir(), second));
    });
    QVERIFY(runner.RunDosCmd({}, m_scripts.command(QStringLiteral("sleep 0.2; echo OK first"))));
    // The sleep in the first script keeps that run going while this call is made. The answer is
    // kept and checked once both runs are over.
    refusedWhileRunning = !runner.RunDosCmd({}, second);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, 30000);
    QVERIFY(refusedWhileRunning);
    // One attempt for each run, since Recorder never clears its list between runs.
    QCOMPARE(runner.attempts.size(), 2);
    QVERIFY(runner.attempts.at(1).join(QString()).contains(QStringLiteral("OK second")));
    QCOMPARE(runner.CommandLine(), second);
    QCOMPARE(runner.WorkDir(), m_scripts.dir());
    QVERIFY(!runner.IsRunning());
}

// Supplies a QCoreApplication, and with it the event loop the waits and hand-overs need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestExtenalAppExecute)
#include "test_TExtenalAppExecute.moc"

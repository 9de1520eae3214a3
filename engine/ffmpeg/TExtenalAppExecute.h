#pragma once

#include "platform/ConsoleDecoder.h"
#include "platform/Mutex.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

class ChildProcess;
class QAbstractEventDispatcher;
class QTimer;

// The result of running an external program.
enum TExtenalAppExecuteResult
{
    E_ok = 0,        // the hooks confirmed success
    E_Error = 1,     // the program ran, but success was not confirmed (every attempt starts so)
    E_Cancel = 2,    // the run was cancelled
    E_exception = 3, // the program could not be started, or a failure was raised while running it
};

// Runs one console program at a time on a worker thread of its own and reports to the thread that
// created it (the user-interface thread), which never waits for the worker.
//
// A run: RunDosCmd() hands the command to the worker and returns at once. The worker starts the
// program (see ChildProcess), cuts its output into blocks of complete lines (everything up to the
// last carriage return read so far) and hands each block to ParseOutput(). A run whose hooks do not
// confirm success is tried once more. OnStartEvent (after each start, a retry included),
// OnMsgEvent (texts sent with DoMsg) and finally OnStopEvent with the result reach the owner's
// thread as queued signals, in the order the worker sent them; the next run may be started from
// the OnStopEvent handler.
//
// Subclasses fill the hooks, which run on the worker thread. A subclass that overrides a hook must
// call StopWorker() in its own destructor, so that no hook runs on a half-destroyed object.
//
// Between the threads: the user-interface thread writes the run request and the pause, cancel and
// stop requests; the worker alone owns the child process and everything a run produces, and
// passes its results back through the notice queue.
class TExtenalAppExecute : public QObject
{
    Q_OBJECT

public:
    explicit TExtenalAppExecute(QObject* parent = nullptr);
    // Stops the worker (ending a running program at once) and joins it; no signal follows.
    ~TExtenalAppExecute() override;

    // Starts running `aCommandLine` (program and arguments, split by the Windows command-line
    // rules) in the folder `aWorkDir`. Returns false, and starts nothing, while a run is in progress
    // or after DoStop(). The end of the run is OnStopEvent.
    bool RunDosCmd(const QString& aWorkDir, const QString& aCommandLine) EXCLUDES(cs);
    // From RunDosCmd() until its OnStopEvent has been delivered.
    bool IsRunning() const { return FRunning; }

    // Pauses or resumes the program. Ignored while no program runs, so a pause asked for between
    // runs leaves Pause() false. While paused nothing is read and no block or message follows.
    void SetPause(bool Value) EXCLUDES(cs);
    bool Pause() const { return FPause.load(); }
    // Resumes a paused program, then ends it; the run ends with E_Cancel and no further attempt.
    void DoCancel() EXCLUDES(cs);
    // Ends a running program at once and makes the worker leave. No signal is emitted afterwards,
    // and RunDosCmd() is refused. The destructor calls it.
    void DoStop() EXCLUDES(FWakeLock);
    bool Terminated() const { return FTerminated.load(); }

    // The result and error text of the last run, as OnStopEvent carried them.
    TExtenalAppExecuteResult EncodeResult() const { return FLastResult; }
    QString ErrorMsg() const { return FLastErrorMsg; }
    // The folder and command line of the current or last run.
    QString WorkDir() const { return FWorkDirUi; }
    QString CommandLine() const { return FCommandLineUi; }

    // Size of one read of the program's output.
    static constexpr qint64 ReadBufferSize = 24000;

signals:
    void OnStartEvent(QPrivateSignal);
    void OnMsgEvent(const QString& Msg, QPrivateSignal);
    void OnStopEvent(TExtenalAppExecuteResult result, const QString& errorMsg, QPrivateSignal);

protected:
    // Hooks, all on the worker thread. PrepareRun: at the start of every attempt, before the
    // program starts. ProcessStarted: after the start, OnStartEvent already sent. ParseOutput: for
    // every block of complete lines; returns false when the output shows that the program has
    // completed its work (the runner reads on until the program ends either way). ProcessFinished: when an
    // attempt fails with a raised failure (with its text), and once at the end of the run (with the result
    // and error text of the run).
    virtual void PrepareRun() {}
    virtual void ProcessStarted() {}
    virtual bool ParseOutput(const QString& block) { return true; }
    virtual void ProcessFinished(TExtenalAppExecuteResult result, const QString& message) {}

    // Worker thread: sends `Msg` to OnMsgEvent.
    void DoMsg(const QString& Msg) EXCLUDES(FNoticeLock);
    // Worker thread: runs `call` on the owner's thread, in order with the signals. Dropped after
    // DoStop(), and with the object.
    void RunOnOwnerThread(std::function<void()> call) EXCLUDES(FNoticeLock);
    // Worker thread: the last line of the last block of the current run (line ends removed), when
    // that block holds two lines or more; otherwise empty.
    QString LastOutputLine() const { return FLastLine; }
    // Worker thread, from a hook: the output shows that the run cannot succeed however often it is
    // tried. The program is ended at once, no further attempt is made, and the run ends with
    // E_Error and the error text the hooks gave.
    void GiveUp() { FGiveUp = true; }
    // Worker thread: the run is being cancelled or the worker stopped; work a hook does after the
    // program ended (such as a comparison of its output) ends early.
    bool StopRequested() const { return FCancel.load() || FTerminated.load(); }
    // Worker thread: the command line of the current run.
    const QString& RunCommandLine() const { return FCommandLine; }
    // Owner's thread: DoStop(), then waits until the worker has left. Idempotent.
    void StopWorker() EXCLUDES(FWakeLock);
    // Worker thread: takes the next bytes read from the program and hands every block of complete
    // lines they complete to ParseOutput(). Reached by the fuzz harness, which feeds output as the
    // worker does, without a program.
    void SplitOutput(const QByteArray& bytes);

    bool event(QEvent* e) override;

    // Result and error text of the run in progress: written by the worker thread (and its hooks)
    // only; handed to the owner with OnStopEvent.
    TExtenalAppExecuteResult FEncodeResult = E_Error;
    QString FErrorMsg;

private:
    void Execute() EXCLUDES(FWakeLock, cs);
    bool TakeStartRequest() REQUIRES(cs);
    void PerformRun() EXCLUDES(cs);
    void PerformAttempt() EXCLUDES(cs);
    void ChildClosed() REQUIRES(cs);
    void ReadLoop(ChildProcess& child);
    void CloseProcess(ChildProcess& child) EXCLUDES(cs);
    void WaitForWake(int timeoutMs);
    void WakeWorker() EXCLUDES(FWakeLock);
    void DeliverNotices() EXCLUDES(FNoticeLock);

    // The worker thread, owned here and joined by StopWorker().
    std::thread FThread;

    // The worker's event dispatcher while the worker waits in it (registered when it starts, cleared
    // before it leaves). The owner wakes it under FWakeLock, so that a wake-up never reaches a
    // dispatcher that is going away.
    Mutex FWakeLock;
    QAbstractEventDispatcher* FWorkerDispatcher GUARDED_BY(FWakeLock) = nullptr;

    // The run request and the child's state. Every change of FPause is made under cs too (so that a
    // pause is never set for a child that has just closed); it is read without the lock.
    Mutex cs;
    bool FStartRequested GUARDED_BY(cs) = false; // written by the owner (set) and the worker (cleared)
    QString FRequestWorkDir GUARDED_BY(cs);      // written by the owner
    QString FRequestCommandLine GUARDED_BY(cs);  // written by the owner
    bool FAppIsRunning GUARDED_BY(cs) = false;   // written by the worker: a child started and not closed
    std::atomic<bool> FPause{false}; // requested by the owner, cleared by the worker when the child closes

    std::atomic<bool> FCancel{false};     // written by the owner, read by the worker
    std::atomic<bool> FTerminated{false}; // written by the owner, read by both

    // Worker thread only.
    QString FWorkDir;
    QString FCommandLine;
    QString prevStr; // output after the last carriage return seen
    QString FLastLine;
    bool FGiveUp = false;
    ConsoleDecoder FDecoder;
    QTimer* FWakeTimer = nullptr;                    // created and deleted on the worker thread
    QAbstractEventDispatcher* FDispatcher = nullptr; // the worker thread's own

    // Notices for the owner's thread, in the order the worker sent them. FDeliveryEvent is the event
    // the worker posts to have them delivered, nullptr while one is on its way. The owner allocates
    // it, so that Qt frees it on the thread that made it.
    Mutex FNoticeLock;
    std::deque<std::function<void()>> FNotices GUARDED_BY(FNoticeLock);
    QEvent* FDeliveryEvent GUARDED_BY(FNoticeLock) = nullptr;

    // Owner's thread only.
    bool FRunning = false;
    TExtenalAppExecuteResult FLastResult = E_Error;
    QString FLastErrorMsg;
    QString FWorkDirUi;
    QString FCommandLineUi;
};

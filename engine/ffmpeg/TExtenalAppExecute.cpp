#include "engine/ffmpeg/TExtenalAppExecute.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/MutexLocker.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

// Posted to the owner when notices are waiting.
QEvent::Type noticeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// While paused, the worker still wakes this often.
constexpr int PauseWakeMs = 100;

} // namespace

TExtenalAppExecute::TExtenalAppExecute(QObject* parent) : QObject(parent)
{
    FDeliveryEvent = new QEvent(noticeEventType());
    FThread = std::thread([this] { Execute(); });
}

TExtenalAppExecute::~TExtenalAppExecute()
{
    StopWorker();
    delete FDeliveryEvent; // one that was posted and not yet delivered goes with this object
}

void TExtenalAppExecute::StopWorker()
{
    DoStop();
    if (FThread.joinable())
        FThread.join();
}

bool TExtenalAppExecute::RunDosCmd(const QString& aWorkDir, const QString& aCommandLine)
{
    if (FRunning || FTerminated.load())
        return false;
    FRunning = true;
    FWorkDirUi = aWorkDir;
    FCommandLineUi = aCommandLine;
    FCancel.store(false);
    {
        const MutexLocker lock(cs);
        FRequestWorkDir = aWorkDir;
        FRequestCommandLine = aCommandLine;
        FStartRequested = true;
    }
    WakeWorker();
    return true;
}

void TExtenalAppExecute::SetPause(bool Value)
{
    {
        const MutexLocker lock(cs);
        if (Value == FPause.load() || !FAppIsRunning)
            return;
        FPause.store(Value);
    }
    WakeWorker();
}

void TExtenalAppExecute::DoCancel()
{
    SetPause(false);
    FCancel.store(true);
    WakeWorker();
}

void TExtenalAppExecute::DoStop()
{
    if (FTerminated.exchange(true))
        return;
    FRunning = false;
    WakeWorker();
}

void TExtenalAppExecute::WakeWorker()
{
    // Before the worker has registered its dispatcher it has not looked at the requests yet, and
    // it does so before its first wait.
    const MutexLocker lock(FWakeLock);
    if (FWorkerDispatcher)
        FWorkerDispatcher->wakeUp();
}

// ---- worker thread ----

void TExtenalAppExecute::WaitForWake(int timeoutMs)
{
    // Returns when the child has written or ended, the owner has posted a request, or the time
    // is up; a spurious return is harmless, as every caller checks its condition again.
    if (timeoutMs >= 0)
        FWakeTimer->start(timeoutMs);
    FDispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    if (timeoutMs >= 0)
        FWakeTimer->stop();
}

void TExtenalAppExecute::Execute()
{
    const QEventLoop makesDispatcher; // gives this thread the event dispatcher its waits run in
    QTimer wakeTimer;
    wakeTimer.setSingleShot(true);
    FWakeTimer = &wakeTimer;
    FDispatcher = QThread::currentThread()->eventDispatcher();
    {
        const MutexLocker lock(FWakeLock);
        FWorkerDispatcher = FDispatcher;
    }
    for (;;) {
        bool start = false;
        if (!FTerminated.load()) {
            const MutexLocker lock(cs);
            start = TakeStartRequest();
        }
        if (FTerminated.load())
            break;
        if (start)
            PerformRun();
        else
            WaitForWake(-1);
    }
    {
        const MutexLocker lock(FWakeLock);
        FWorkerDispatcher = nullptr;
    }
    FDispatcher = nullptr;
    FWakeTimer = nullptr;
}

bool TExtenalAppExecute::TakeStartRequest()
{
    if (!FStartRequested)
        return false;
    FStartRequested = false;
    FWorkDir = FRequestWorkDir;
    FCommandLine = FRequestCommandLine;
    return true;
}

void TExtenalAppExecute::ChildClosed()
{
    FAppIsRunning = false;
    FPause.store(false);
}

void TExtenalAppExecute::PerformRun()
{
    {
        const MutexLocker lock(cs);
        ChildClosed();
    }
    FErrorMsg.clear();
    FLastLine.clear();
    FGiveUp = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        PerformAttempt();
        if (FEncodeResult == E_ok || FTerminated.load() || FCancel.load() || FGiveUp)
            break;
    }
    if (FCancel.load()) {
        FEncodeResult = E_Cancel;
        FErrorMsg = LoadResString(rsApplicationCanceled);
    }
    if (FGiveUp && !FCancel.load())
        FEncodeResult = E_Error;
    else if (FEncodeResult == E_Error && !LastOutputLine().isEmpty())
        FErrorMsg = LastOutputLine();
    ProcessFinished(FEncodeResult, FErrorMsg);
    if (FTerminated.load())
        return;
    RunOnOwnerThread([this, result = FEncodeResult, errorMsg = FErrorMsg] {
        FRunning = false;
        FLastResult = result;
        FLastErrorMsg = errorMsg;
        emit OnStopEvent(result, errorMsg, QPrivateSignal());
    });
}

void TExtenalAppExecute::PerformAttempt()
{
    ChildProcess child;
    try {
        PrepareRun();
        FEncodeResult = E_Error;
        if (!child.start(SplitCommandLine(FCommandLine), FWorkDir)) {
            FEncodeResult = E_exception;
            ProcessFinished(E_exception,
                            FormatText(QStringLiteral("Could not execute command line: \"%s\"! %s"),
                                       {FCommandLine, child.errorString()}));
        } else {
            {
                const MutexLocker lock(cs);
                FAppIsRunning = true;
            }
            RunOnOwnerThread([this] { emit OnStartEvent(QPrivateSignal()); });
            prevStr.clear();
            FDecoder.reset();
            ProcessStarted();
            ReadLoop(child);
        }
    } catch (const std::exception& e) {
        FEncodeResult = E_exception;
        ProcessFinished(E_exception, QString::fromLocal8Bit(e.what()));
    }
    CloseProcess(child);
}

void TExtenalAppExecute::ReadLoop(ChildProcess& child)
{
    bool childStopped = false;
    for (;;) {
        if (FTerminated.load())
            return;
        const bool wantPause = FPause.load();
        if (wantPause != childStopped) {
            // Nothing is read from here on, so the block in hand was the last before the pause.
            if (wantPause)
                child.pause();
            else
                child.resume();
            childStopped = wantPause;
        }
        if (FCancel.load())
            return;
        if (childStopped && !child.hasEnded()) {
            WaitForWake(PauseWakeMs);
            continue;
        }
        const QByteArray bytes = child.read(ReadBufferSize);
        if (bytes.isEmpty()) {
            if (child.hasEnded())
                return; // ended, and all its output has been read
            WaitForWake(-1);
            continue;
        }
        SplitOutput(bytes);
        if (FGiveUp)
            return;
    }
}

void TExtenalAppExecute::SplitOutput(const QByteArray& bytes)
{
    prevStr += FDecoder.decode(bytes);
    const qsizetype lastCr = prevStr.lastIndexOf(u'\r');
    if (lastCr < 0)
        return; // no complete line yet
    const QString block = prevStr.left(lastCr + 1);
    prevStr.remove(0, lastCr + 1);

    // The block's last line runs from the carriage return before its closing one. A block of one
    // line has none: it gives no line, and the error text stays the one the hooks chose.
    const qsizetype previousCr = block.size() < 2 ? -1 : block.lastIndexOf(u'\r', block.size() - 2);
    FLastLine = previousCr < 0 ? QString() : block.mid(previousCr + 1);
    FLastLine.remove(u'\r');
    FLastLine.remove(u'\n');

    ParseOutput(block);
}

void TExtenalAppExecute::CloseProcess(ChildProcess& child)
{
    {
        const MutexLocker lock(cs);
        ChildClosed();
    }
    child.kill();
}

void TExtenalAppExecute::DoMsg(const QString& Msg)
{
    RunOnOwnerThread([this, Msg] { emit OnMsgEvent(Msg, QPrivateSignal()); });
}

void TExtenalAppExecute::RunOnOwnerThread(std::function<void()> call)
{
    QEvent* delivery = nullptr;
    {
        const MutexLocker lock(FNoticeLock);
        FNotices.push_back(std::move(call));
        delivery = std::exchange(FDeliveryEvent, nullptr);
    }
    if (delivery)
        QCoreApplication::postEvent(this, delivery);
}

// ---- owner's thread ----

bool TExtenalAppExecute::event(QEvent* e)
{
    if (e->type() == noticeEventType()) {
        DeliverNotices();
        return true;
    }
    return QObject::event(e);
}

void TExtenalAppExecute::DeliverNotices()
{
    // One notice at a time, so that a handler that starts the next run, or stops or deletes this
    // object, leaves the rest in a consistent state.
    const QPointer<TExtenalAppExecute> self(this);
    for (;;) {
        std::function<void()> notice;
        {
            const MutexLocker lock(FNoticeLock);
            if (FNotices.empty() || FTerminated.load()) {
                FNotices.clear();
                if (!FDeliveryEvent)
                    FDeliveryEvent = new QEvent(noticeEventType());
                return;
            }
            notice = std::move(FNotices.front());
            FNotices.pop_front();
        }
        notice();
        if (!self)
            return;
    }
}

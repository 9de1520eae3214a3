/*
 * Passes an interrupt from the place where the system reports it to the Qt thread of the notifier.
 * On POSIX, handleSignal sets a flag and writes a byte to one end of a socket pair; the event loop
 * sees the other end become readable and calls Drain, which empties it and emits Interrupted. On
 * Windows the console handler sets the same flag and queues the signal directly. The flag is
 * process-wide and nothing here clears it, so Raised stays true after the first interrupt, even
 * once the notifier is gone.
 */
#include "platform/InterruptNotifier.h"

#include <QSocketNotifier>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Set by the handler itself, so that a wait that keeps the event loop from running can see it.
std::atomic<bool> raised{false};

#ifdef Q_OS_WIN

// A console handler receives only the event type, so the object to notify has to be reachable from
// a global; null while no notifier exists.
InterruptNotifier* theNotifier = nullptr;

BOOL WINAPI consoleHandler(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    // Set before the queued call, so that code which never returns to its event loop can still
    // learn of the interrupt through Raised.
    raised = true;
    // Windows runs this handler on a thread of its own; the queued connection moves the signal to
    // the notifier's thread.
    if (theNotifier)
        QMetaObject::invokeMethod(theNotifier, &InterruptNotifier::Interrupted, Qt::QueuedConnection);
    // TRUE ends the chain of handlers, so the default one, which would end the process on Ctrl+C,
    // is not reached.
    return TRUE;
}

#else

// Global for the same reason as the flag: a signal handler has no object to work on. Both ends are
// -1 while no notifier is set up.
int selfPipe[2] = {-1, -1}; // [0] read by the notifier, [1] written by the handler

void handleSignal(int)
{
    // The signal may land between a system call and the check of its errno in the interrupted
    // code; write() could change that value, so it is put back before returning.
    const int saved = errno;
    raised = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(selfPipe[1], &byte, 1);
    errno = saved;
}

#endif

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_WIN
    theNotifier = this;
    SetConsoleCtrlHandler(consoleHandler, TRUE);
#else
    // Without the pair no handler is installed: the signals keep the handling they had, and
    // FNotifier stays null, which tells the destructor that there is nothing to undo. SOCK_CLOEXEC
    // keeps both ends out of programs started with exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, selfPipe) != 0)
        return;
    // A full pipe must never block the handler: the notice is already pending then.
    ::fcntl(selfPipe[1], F_SETFL, ::fcntl(selfPipe[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(selfPipe[0], F_SETFL, ::fcntl(selfPipe[0], F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(selfPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &InterruptNotifier::Drain);
    // The handlers come last, when the pair and its notifier are ready, so handleSignal does not
    // run with a descriptor of -1.
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls that the signal interrupts carry on instead of
    // failing with EINTR in code that does not expect it.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
#endif
}

InterruptNotifier::~InterruptNotifier()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(consoleHandler, FALSE);
    theNotifier = nullptr;
#else
    if (!FNotifier)
        return;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    // The order matters: the signals are back to their defaults first, so no new signal writes to
    // a closed descriptor, and the notifier goes before the descriptor it watches is closed.
    delete FNotifier;
    ::close(selfPipe[0]);
    ::close(selfPipe[1]);
    selfPipe[0] = selfPipe[1] = -1;
#endif
}

bool InterruptNotifier::Raised()
{
    return raised;
}

void InterruptNotifier::Drain()
{
#ifndef Q_OS_WIN
    char bytes[64];
    // Reads until nothing is left, which the non-blocking mode reports as -1 instead of waiting.
    // With 100 bytes pending, the reads give 64, 36 and then -1. Several interrupts that arrive
    // before the thread gets here therefore end in one signal; bytes left behind would activate
    // the notifier again.
    while (::read(selfPipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    emit Interrupted(QPrivateSignal());
}

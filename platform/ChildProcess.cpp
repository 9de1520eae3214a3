#include "platform/ChildProcess.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// Sends `sig` to the group led by `pid`; falls back to the process alone if it has no group
// of its own (setpgid failed in the child).
bool signalGroup(qint64 pid, int sig)
{
    if (pid <= 0)
        return false;
    if (::kill(-static_cast<pid_t>(pid), sig) == 0)
        return true;
    return ::kill(static_cast<pid_t>(pid), sig) == 0;
}

} // namespace

ChildProcess::ChildProcess()
{
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: only async-signal-safe calls.
    FProcess.setChildProcessModifier([] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // the parent ended before the request took effect
            ::_exit(127);
#endif
    });
}

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::start(const QStringList& arguments, const QString& workDir)
{
    FProcess.setProgram(arguments.value(0));
    FProcess.setArguments(arguments.mid(1));
    FProcess.setWorkingDirectory(workDir);
    FProcess.start(QIODevice::ReadOnly);
    return FProcess.waitForStarted(-1);
}

QString ChildProcess::errorString() const
{
    return FProcess.errorString();
}

qint64 ChildProcess::processId() const
{
    return FProcess.processId();
}

QByteArray ChildProcess::read(qint64 maxSize)
{
    if (FProcess.bytesAvailable() <= 0)
        return {};
    return FProcess.read(maxSize);
}

bool ChildProcess::hasEnded() const
{
    return FProcess.state() == QProcess::NotRunning;
}

bool ChildProcess::pause()
{
    return !hasEnded() && signalGroup(FProcess.processId(), SIGSTOP);
}

bool ChildProcess::resume()
{
    return !hasEnded() && signalGroup(FProcess.processId(), SIGCONT);
}

void ChildProcess::kill()
{
    if (hasEnded())
        return;
    const qint64 pid = FProcess.processId();
    signalGroup(pid, SIGKILL);
    signalGroup(pid, SIGCONT); // a stopped group must not wait for a resume that never comes
    while (!FProcess.waitForFinished(1000)) {
        if (hasEnded())
            break;
        signalGroup(pid, SIGKILL);
    }
}

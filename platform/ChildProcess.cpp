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
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: only async-signal-safe calls.
    m_process.setChildProcessModifier([] {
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
    m_process.setProgram(arguments.value(0));
    m_process.setArguments(arguments.mid(1));
    m_process.setWorkingDirectory(workDir);
    m_process.start(QIODevice::ReadOnly);
    return m_process.waitForStarted(-1);
}

QString ChildProcess::errorString() const
{
    return m_process.errorString();
}

qint64 ChildProcess::processId() const
{
    return m_process.processId();
}

QByteArray ChildProcess::read(qint64 maxSize)
{
    if (m_process.bytesAvailable() <= 0)
        return {};
    return m_process.read(maxSize);
}

bool ChildProcess::hasEnded() const
{
    return m_process.state() == QProcess::NotRunning;
}

bool ChildProcess::pause()
{
    return !hasEnded() && signalGroup(m_process.processId(), SIGSTOP);
}

bool ChildProcess::resume()
{
    return !hasEnded() && signalGroup(m_process.processId(), SIGCONT);
}

void ChildProcess::kill()
{
    if (hasEnded())
        return;
    const qint64 pid = m_process.processId();
    signalGroup(pid, SIGKILL);
    signalGroup(pid, SIGCONT); // a stopped group must not wait for a resume that never comes
    while (!m_process.waitForFinished(1000)) {
        if (hasEnded())
            break;
        signalGroup(pid, SIGKILL);
    }
}

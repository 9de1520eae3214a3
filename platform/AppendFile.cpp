#include "platform/AppendFile.h"

#include "platform/ResStrings.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

constexpr int WaitSliceMs = 50;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A named pipe without a reader cannot be opened for writing without waiting for one.
int openForAppend(const QByteArray& name, const std::function<bool()>& giveUp, QString* error)
{
    for (;;) {
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd >= 0)
            return fd;
        if (errno != ENXIO) {
            *error = systemReason(errno);
            return -1;
        }
        if (giveUp && giveUp()) {
            *error = LoadResString(rsAppendGivenUp);
            return -1;
        }
        ::poll(nullptr, 0, WaitSliceMs);
    }
}

// Writes all of `bytes` to a pipe, waiting for room as long as `giveUp` allows. A reader that has
// gone would end the program by SIGPIPE: the signal is held back for this thread and taken away.
bool writeToPipe(int fd, const QByteArray& bytes, const std::function<bool()>& giveUp, QString* error)
{
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    qsizetype done = 0;
    bool written = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *error = systemReason(errno);
            written = false;
            if (errno == EPIPE) {
                const timespec now = {0, 0};
                ::sigtimedwait(&pipeSignal, nullptr, &now);
            }
            break;
        }
        if (giveUp && giveUp()) {
            *error = LoadResString(rsAppendGivenUp);
            written = false;
            break;
        }
        pollfd ready = {fd, POLLOUT, 0};
        ::poll(&ready, 1, WaitSliceMs);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

} // namespace
#endif

bool AppendWhole(const QString& path, const QByteArray& bytes, QString* error,
                 const std::function<bool()>& giveUp)
{
#ifdef Q_OS_WIN
    Q_UNUSED(giveUp);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
#else
    const int fd = openForAppend(QFile::encodeName(path), giveUp, error);
    if (fd < 0)
        return false;
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
        const bool written = writeToPipe(fd, bytes, giveUp, error);
        ::close(fd);
        return written;
    }
    // One write: a second one for the rest could land after another program's line.
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (written != ssize_t(bytes.size()) || !closed) {
        *error = systemReason(written < 0 ? writeErrno : (closed ? ENOSPC : errno));
        return false;
    }
    return true;
#endif
}

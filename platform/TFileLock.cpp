/*
 * Takes an exclusive flock by polling: the constructor opens the file, tries the lock without
 * blocking, and keeps the descriptor only when TLockedFile::StillAtPath confirms it. The
 * descriptor in FFd is the lock, and the destructor closes it.
 */
#include "platform/TFileLock.h"

#include "platform/TLockedFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

TFileLock::TFileLock(const QString& path, int waitMs)
{
#ifndef Q_OS_WIN
    const QByteArray name = QFile::encodeName(path);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (TLockedFile::StillAtPath(fd, name)) {
                FFd = fd;
                return;
            }
            ::close(fd); // replaced while we waited: lock the new one
            continue;
        }
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (!held)
            return;
        // Tested after a failed try, so a wait of 0 still makes one attempt.
        if (deadline.hasExpired()) {
            FBusy = true;
            return;
        }
        QThread::msleep(2); // another save takes milliseconds
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(waitMs);
#endif
}

TFileLock::~TFileLock()
{
#ifndef Q_OS_WIN
    if (FFd >= 0)
        ::close(FFd); // lets go of the lock
#endif
}

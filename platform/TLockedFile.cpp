#include "platform/TLockedFile.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
void setReason(QString* reason, int error)
{
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
}

// Opened without following a link, so a plain file of this user's with no other name (a hard link
// planted by someone else would let a write reach that file) is one no one else made.
bool ownPlainFile(int fd)
{
    struct stat held
    {
    };
    return ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
           held.st_nlink == 1;
}
#endif

} // namespace

// Device and inode must both match, since inode numbers repeat across file systems. A path that no
// longer exists makes stat fail, which gives false.
bool TLockedFile::StillAtPath(int fd, const QByteArray& path)
{
#ifndef Q_OS_WIN
    struct stat held
    {
    };
    struct stat now
    {
    };
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
#else
    Q_UNUSED(fd);
    Q_UNUSED(path);
    return false;
#endif
}

TLockedFile::~TLockedFile()
{
    Release(false);
}

TLockedFile::TResult TLockedFile::Lock(const QString& path, TOpen open, QString* reason)
{
    Release(false);
#ifndef Q_OS_WIN
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a FIFO planted at the path must not hold the open up.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (open == TOpen::Create ? O_CREAT : 0);
    // A holder removes the file before it lets go, so a lock on a removed file is tried again; each
    // round needs another program's release in between, so this ends.
    for (int round = 0; round < 1000; ++round) {
        const int fd = ::open(name.constData(), flags, 0644);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT && open == TOpen::Existing)
                return TResult::Missing;
            setReason(reason, error);
            return error == ELOOP ? TResult::Foreign : TResult::Failed;
        }
        if (!ownPlainFile(fd)) {
            ::close(fd);
            return TResult::Foreign;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return TResult::Busy;
            setReason(reason, error);
            return TResult::Failed;
        }
        if (StillAtPath(fd, name)) {
            FFd = fd;
            FPath = path;
            return TResult::Held;
        }
        ::close(fd);
        if (open == TOpen::Existing && !QFile::exists(path))
            return TResult::Missing;
    }
    return TResult::Busy;
#else
    Q_UNUSED(path);
    Q_UNUSED(open);
    if (reason)
        reason->clear();
    return TResult::Failed;
#endif
}

QByteArray TLockedFile::Read(qsizetype limit, bool* whole) const
{
    QByteArray bytes;
    if (whole)
        *whole = true;
#ifndef Q_OS_WIN
    if (FFd < 0)
        return bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(FFd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (bytes.size() + got > limit) {
            bytes.append(buffer, limit - bytes.size());
            if (whole)
                *whole = false;
            break;
        }
        bytes.append(buffer, got);
        at += got;
    }
#else
    Q_UNUSED(limit);
#endif
    return bytes;
}

bool TLockedFile::Write(const QByteArray& bytes, QString* reason)
{
#ifndef Q_OS_WIN
    if (FFd < 0) {
        setReason(reason, EBADF);
        return false;
    }
    // Emptied first, so that shorter contents leave no tail of the longer old ones.
    if (::ftruncate(FFd, 0) != 0) {
        setReason(reason, errno);
        return false;
    }
    // One call may take only part: if 4096 of 6000 bytes are written, the next round starts at
    // 4096 with 1904 left.
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t put = ::pwrite(FFd, bytes.constData() + at, size_t(bytes.size() - at), off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is reported instead.
            setReason(reason, put < 0 ? errno : ENOSPC);
            return false;
        }
        at += put;
    }
    if (::fdatasync(FFd) != 0) {
        setReason(reason, errno);
        return false;
    }
    return true;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(reason);
    return false;
#endif
}

void TLockedFile::Release(bool remove)
{
#ifndef Q_OS_WIN
    // Makes a repeated Release, or the destructor after one, do nothing.
    if (FFd < 0)
        return;
    if (remove)
        ::unlink(QFile::encodeName(FPath).constData());
    ::close(FFd); // lets go of the lock
    FFd = -1;
    FPath.clear();
#else
    Q_UNUSED(remove);
#endif
}

/*
 * Each call opens the file, writes once and closes it, keeping no handle in between; outside
 * Windows, success also needs the close to report no error.
 */
#include "platform/AppendFile.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

bool AppendWhole(const QString& path, const QByteArray& bytes, QString* error)
{
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
#else
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // One write: a second one for the rest could land after another program's line.
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    // Saved at once, because close may overwrite errno before the failure is reported.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    // A short write sets no errno, so it is reported as ENOSPC, a full disk.
    if (written != ssize_t(bytes.size()) || !closed) {
        *error = QString::fromLocal8Bit(std::strerror(written < 0 ? writeErrno : (closed ? ENOSPC : errno)));
        return false;
    }
    return true;
#endif
}

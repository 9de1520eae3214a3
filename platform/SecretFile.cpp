/*
 * Reads a small file whole into memory, with an upper size limit, and reports the outcome as one
 * of three results. On Unix it opens the file first and then checks type, owner, mode and size on
 * the descriptor, so the file checked is the file read. The contents stay empty unless the result
 * is Read.
 */
#include "platform/SecretFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TSecretFileRead ReadSecretFile(const QString& path, qsizetype maxSize, QByteArray& contents, QString& error)
{
    contents.clear();
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then rejects it.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return TSecretFileRead::Failed;
    }
    struct stat info = {};
    TSecretFileRead result = TSecretFileRead::Read;
    if (::fstat(fd, &info) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        result = TSecretFileRead::Failed;
    } else if (!S_ISREG(info.st_mode)) {
        error = QString::fromLocal8Bit(std::strerror(EINVAL));
        result = TSecretFileRead::Failed;
    } else if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Mode 0600 passes; 0640 leaves a group bit and gives Shared, with `error` left untouched.
        result = TSecretFileRead::Shared;
    } else if (info.st_size > maxSize) {
        error = QString::fromLocal8Bit(std::strerror(EFBIG));
        result = TSecretFileRead::Failed;
    } else {
        // The extra byte exposes a file that grew after fstat: with maxSize 4096, a 4097th byte
        // means failure. It also keeps each request above zero bytes, whose result would look like
        // end of file.
        QByteArray buffer(maxSize + 1, Qt::Uninitialized);
        qsizetype size = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data() + size, static_cast<size_t>(buffer.size() - size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                result = TSecretFileRead::Failed;
            }
            if (got <= 0)
                break;
            size += got;
            if (size > maxSize) {
                error = QString::fromLocal8Bit(std::strerror(EFBIG));
                result = TSecretFileRead::Failed;
                break;
            }
        }
        // Bytes read before a failure are dropped here.
        if (result == TSecretFileRead::Read)
            contents = buffer.left(size);
    }
    ::close(fd);
    return result;
#else
    // No owner-only mode bits to check here: the file is read as it is.
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return TSecretFileRead::Failed;
    }
    contents = file.read(maxSize + 1);
    if (contents.size() > maxSize) {
        contents.clear();
        error = QStringLiteral("File too large");
        return TSecretFileRead::Failed;
    }
    return TSecretFileRead::Read;
#endif
}

#include "platform/OpenForWriting.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// The open flags of descriptor `fd` of process `pid` ("flags:" of its fdinfo, in octal); -1 when
// they cannot be read. A short bounded read: the entry is the kernel's, but a process may end meanwhile.
int openFlags(const QString& pid, const QString& fd)
{
    QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid, fd));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = info.read(4096);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("flags:"))
            continue;
        bool ok = false;
        const int flags = line.mid(6).trimmed().toInt(&ok, 8);
        return ok ? flags : -1;
    }
    return -1;
}
#endif

} // namespace

QSet<QString> FilesOpenForWriting(const QSet<QString>& paths)
{
    QSet<QString> open;
#ifdef Q_OS_LINUX
    if (paths.isEmpty())
        return open;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                          QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fdFolder + u'/' + fd);
            if (!paths.contains(target) || open.contains(target))
                continue;
            const int flags = openFlags(pid, fd);
            if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY)
                open.insert(target);
        }
    }
#else
    Q_UNUSED(paths)
#endif
    return open;
}

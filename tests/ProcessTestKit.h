#pragma once

// A look at processes through /proc, for the tests that start real child programs and check
// that they stop, resume and end when they should.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace ProcessTestKit {

// Fields of /proc/<pid>/stat after the command name: [0] state, [1] parent, [2] process group,
// [11] user and [12] system time; empty when the process is gone. The name may hold blanks, so
// the fields are read after its closing parenthesis.
inline QList<QByteArray> ProcStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A process that is going away may leave the file empty or cut short.
    const QByteArray line = file.readAll().trimmed();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size())
        return {};
    return line.mid(nameEnd + 2).split(' ');
}

// The state letter ('R', 'S', 'T', 'Z' ...), or 0 when the process is gone.
inline char ProcState(qint64 pid)
{
    const QList<QByteArray> fields = ProcStat(pid);
    return fields.isEmpty() || fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
}

// Gone, or a zombie of a parent that is not ours (this machine's init may not reap orphans).
inline bool IsDead(qint64 pid)
{
    const char state = ProcState(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

// User and system time used so far, in clock ticks; -1 when the process is gone.
inline qint64 CpuTicks(qint64 pid)
{
    const QList<QByteArray> fields = ProcStat(pid);
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// The processes whose parent is `parent` (by default this test), zombies included.
inline QList<qint64> ChildProcessIds(qint64 parent = getpid())
{
    QList<qint64> children;
    const QByteArray self = QByteArray::number(parent);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && ProcStat(pid).value(1) == self)
            children << pid;
    }
    return children;
}

} // namespace ProcessTestKit

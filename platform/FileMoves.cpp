/*
 * Renames files with or without replacing the target, and identifies a process by its id together
 * with the boot it ran in. RenameNoReplace falls back to a look at the target followed by
 * RenameReplacing.
 */
#include "platform/FileMoves.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#endif

bool RenameReplacing(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    return !error;
}

bool RenameNoReplace(const QString& from, const QString& to)
{
#if defined(Q_OS_LINUX)
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These codes mean that the kernel or file system lacks the no-replace rename; another error,
    // such as an existing target, is final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    const QFileInfo target(to);
    // exists() follows links, so a link to a missing file has to be asked about separately.
    if (target.exists() || target.isSymLink())
        return false;
    return RenameReplacing(from, to);
}

qint64 CurrentProcessId()
{
    return QCoreApplication::applicationPid();
}

QString CurrentBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll().trimmed());
}

QString CurrentMachineId()
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

bool ProcessMayRun(qint64 pid, const QString& bootId)
{
    if (pid <= 0)
        return false;
    if (bootId != CurrentBootId())
        return false;
#ifdef Q_OS_WIN
    return true;
#else
    // Signal 0 only tests for the process; EPERM means that it exists but belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

#pragma once

// A folder made read-only for a while, for this test and the programs it starts afterwards. File
// permissions bind no one running as root (as a container's user often does), so there the folder
// is bound read-only onto itself in a mount namespace of this test's own, which the children it
// starts inherit; the rest of the machine never sees it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class ReadOnlyFolder final
{
public:
    explicit ReadOnlyFolder(const QString& folder) : FPath(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            FMade = ::chmod(FPath.constData(), 0555) == 0;
            return;
        }
        FMade = EnterOwnNamespace() &&
                ::mount(FPath.constData(), FPath.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (FMade &&
            ::mount(nullptr, FPath.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount(FPath.constData());
            FMade = false;
        }
    }
    ~ReadOnlyFolder() { Undo(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Made() const { return FMade; }

    // Run as root, moves this thread (and the programs it starts from now on) into a mount namespace
    // of its own, once; call it before starting a program that a folder is later made read-only for.
    static bool EnterOwnNamespace()
    {
        static const bool entered =
            ::geteuid() != 0 ||
            (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
        return entered;
    }

    // Writable again.
    void Undo()
    {
        if (!FMade)
            return;
        if (::geteuid() != 0)
            ::chmod(FPath.constData(), 0755);
        else
            ::umount(FPath.constData());
        FMade = false;
    }

private:
    QByteArray FPath;
    bool FMade = false;
};

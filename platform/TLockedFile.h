#pragma once

#include <QByteArray>
#include <QString>

// A small file held under an advisory lock (flock) for as long as the object holds it, so that
// programs of ours, on this machine or on others sharing the folder over NFS, agree on who works on
// what the file stands for. The lock is taken without waiting. The file locked is the one at the path
// once the lock is held: a holder that removed it meanwhile leaves a new one to be locked. Whoever can
// write to the folder could plant something at the path, so only a plain file of the running user's
// own is opened and locked, never through a link. A process
// that ends in any way lets go (the kernel drops the lock); no descriptor reaches a child program.
class TLockedFile final
{
public:
    enum class TOpen
    {
        Create,  // made when missing
        Existing // only a file that is there
    };
    enum class TResult
    {
        Held,
        Busy,    // another holder has it
        Missing, // TOpen::Existing and there is none
        Foreign, // not a file of this user's own: a link, a folder, another user's file, a second name
        Failed   // cannot be made, opened or locked; the reason says why
    };

    TLockedFile() = default;
    ~TLockedFile();
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;

    TResult Lock(const QString& path, TOpen open, QString* reason = nullptr);
    bool Held() const { return FFd >= 0; }

    // The file's contents, at most `limit` bytes of them; empty when it cannot be read. `whole` tells
    // whether that was all of it.
    QByteArray Read(qsizetype limit, bool* whole = nullptr) const;
    // Writes `bytes` in place of its contents, up to the disk: the lock stays on the same file, which
    // a rename over it would lose. Cut short by a crash, it holds a prefix of them or nothing.
    bool Write(const QByteArray& bytes, QString* reason = nullptr);
    // Lets go; with `remove`, the file goes first, while still held, so that no one ever locks a
    // file that is no longer at its path (it stays where it cannot be removed).
    void Release(bool remove);

    // The open file `fd` is still the one at `path`: no one removed or replaced it meanwhile.
    static bool StillAtPath(int fd, const QByteArray& path);

private:
    int FFd = -1;
    QString FPath;
};

#pragma once

#include <QString>

// An advisory lock on the file at a path, held for the object's life, so that two programs of ours
// never read, merge and replace the same file at the same time. The file locked is the one at the
// path once the lock is held: a file another holder replaced (renamed over) meanwhile is locked
// anew. Nothing is held where the file cannot be opened (none yet, no access) or the system has no
// such locks; the caller then goes on without one. No file is made for it.
class TFileLock final
{
public:
    // Waits up to `waitMs` for another holder to let go.
    TFileLock(const QString& path, int waitMs);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Another holder kept the file locked longer than the wait.
    bool Busy() const { return FBusy; }

private:
    int FFd = -1;
    bool FBusy = false;
};

#pragma once

#include "platform/TFileLock.h"

#include <QString>

#include <optional>

// What one save of a database file holds while it reads, merges and replaces the file, so that no
// two programs of ours do so at the same time: an advisory lock on the folder that holds the file,
// and one on the file itself. The folder's lock is what keeps out a second first save (no file yet,
// or the file deleted while both programs run: there is nothing at the path to lock then); the
// file's own lock covers a file reached by two paths (a symbolic link). Locking a folder makes no
// file and costs an open and a close, so a small save stays as cheap as before.
//
// Waiting for another holder is bounded by `waitMs` in all: the other program's save takes
// milliseconds, and the caller is usually the window's thread. Where a lock cannot be had for a
// reason other than another holder (no access to the folder, a file system without such locks) the
// save goes on without it.
class TSaveLock final
{
public:
    // The longest wait for another program's save: far more than a save of a settings file takes,
    // short enough that the window does not look frozen.
    static constexpr int DefaultWaitMs = 500;

    explicit TSaveLock(const QString& fileName, int waitMs = DefaultWaitMs);

    // Another holder kept the folder or the file locked longer than the wait.
    bool Busy() const { return FBusy; }

private:
    std::optional<TFileLock> FFolder;
    std::optional<TFileLock> FFile;
    bool FBusy = false;
};

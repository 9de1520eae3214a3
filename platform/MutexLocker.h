#pragma once

#include "platform/Mutex.h"

// Holds a Mutex for its own lifetime (the annotated counterpart of std::lock_guard).
class SCOPED_CAPABILITY MutexLocker final
{
public:
    explicit MutexLocker(Mutex& mutex) ACQUIRE(mutex) : FMutex(mutex) { FMutex.lock(); }
    ~MutexLocker() RELEASE() { FMutex.unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    Mutex& FMutex;
};

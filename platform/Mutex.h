#pragma once

#include "platform/ThreadAnnotations.h"

#include <mutex>

// A std::mutex that clang's thread-safety analysis knows as a lock, so that the fields it guards can
// be marked GUARDED_BY and the compiler checks every access. Held through MutexLocker.
class CAPABILITY("mutex") Mutex final
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { FMutex.lock(); }
    void unlock() RELEASE() { FMutex.unlock(); }

private:
    std::mutex FMutex;
};

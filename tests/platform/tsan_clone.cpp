// Linked into the programs that start child processes, in ThreadSanitizer builds only.
//
// QProcess starts programs with a vfork-like clone(CLONE_VM | CLONE_VFORK): the child runs in the
// parent's memory until it execs. ThreadSanitizer's clone interceptor does its fork bookkeeping in
// the child, and with CLONE_VM that bookkeeping lands in the state of the parent's thread: it wipes
// that thread's history, and everything the thread did before the start is then reported as a
// race with what other threads do later. A child that shares memory only execs, so it goes
// straight to the C library here and the sanitizer sees nothing of it; other clones keep the
// interceptor.

#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction libcClone()
{
    static const CloneFunction function = [] {
        void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<CloneFunction>(libc ? dlsym(libc, "clone") : nullptr);
    }();
    return function;
}

CloneFunction sanitizerClone()
{
    static const CloneFunction function = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return function;
}

} // namespace

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    void* parentTid = va_arg(rest, void*);
    void* tls = va_arg(rest, void*);
    void* childTid = va_arg(rest, void*);
    va_end(rest);
    const CloneFunction function = (flags & CLONE_VM) ? libcClone() : sanitizerClone();
    return function(fn, stack, flags, arg, parentTid, tls, childTid);
}

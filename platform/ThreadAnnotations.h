#pragma once

// Lock annotations checked by clang's -Wthread-safety (the ThreadSanitizer build of the CI run is
// made with clang and fails on their warnings); other compilers ignore them. Mark each field that a
// lock guards with GUARDED_BY(lock), each method that expects the lock held with REQUIRES(lock),
// and each that takes it itself with EXCLUDES(lock). Only locks of the Mutex type are understood.

#if defined(__clang__)
#define TAVI_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TAVI_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TAVI_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TAVI_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TAVI_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TAVI_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TAVI_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TAVI_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TAVI_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TAVI_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS TAVI_THREAD_ANNOTATION(no_thread_safety_analysis)

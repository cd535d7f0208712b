// Hand-offs ThreadSanitizer cannot see on its own. Data passed to another thread through a queue in
// an uninstrumented library (GLib's main-loop sources) is ordered by that library's locks, which
// ThreadSanitizer never observes; MURVEX_TSAN_RELEASE(p) before the hand-off and MURVEX_TSAN_ACQUIRE(p)
// where the other thread takes it up tell it about that order. Outside ThreadSanitizer builds they
// are nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define MURVEX_TSAN_ENABLED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MURVEX_TSAN_ENABLED 1
#endif
#endif

#ifdef MURVEX_TSAN_ENABLED
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}
#define MURVEX_TSAN_ACQUIRE(addr) __tsan_acquire(static_cast<void*>(addr))
#define MURVEX_TSAN_RELEASE(addr) __tsan_release(static_cast<void*>(addr))
#else
#define MURVEX_TSAN_ACQUIRE(addr) static_cast<void>(addr)
#define MURVEX_TSAN_RELEASE(addr) static_cast<void>(addr)
#endif

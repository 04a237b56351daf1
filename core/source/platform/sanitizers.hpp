#pragma once
// TQZ_THREAD_SANITIZER is 1 in a ThreadSanitizer build. That runtime does not
// know the waits that take a clock (pthread_clockjoin_np, sem_clockwait): it
// would miss the order they establish and report a joined thread as leaked.
// Such a build waits with a deadline on the real-time clock instead, through
// the calls the runtime knows.
#if defined(__SANITIZE_THREAD__)
#define TQZ_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TQZ_THREAD_SANITIZER 1
#endif
#endif
#ifndef TQZ_THREAD_SANITIZER
#define TQZ_THREAD_SANITIZER 0
#endif

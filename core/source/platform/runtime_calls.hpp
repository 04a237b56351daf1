#pragma once
// The calls into the C++ runtime that the compiler makes from a library that
// can be unloaded, taken in hand by the library itself. Included by the
// load-time entry of each such library (one file a library): the library's
// own calls bind to these hidden definitions, nobody else's do.
//
// __cxa_atexit: the compiler registers a static object's destructor for the
// process's end. exit takes a function off its list and calls it without its
// lock, while a dlclose on another thread skips the functions exit has taken
// and unmaps their library under them: nothing of a library that can be
// unloaded may be on exit's list. Its statics are never destroyed at the end
// anyway (what a call may reach goes with the process; an unload destroys
// them by name), and clang's builds register none (platform/lasting.hpp);
// gcc has no such attribute and registers the empty destructors of the
// Lasting objects. So a destructor of this library is dropped; one of
// another library's code (the C++ library's stream initialiser, for a file
// that includes <iostream>) goes on to the C library, registered for this
// library as the compiler asked. The libraries' own part of the end goes
// through the fork guard library (tqzBB_AttachEnd).
//
// __cxa_guard_acquire/release/abort: a function-local static is built on
// its first use, under a guard other threads wait at. A child forked while a
// thread of its parent was building one finds the guard taken by a thread it
// does not have, and waits at it for ever at its own first use. So no fork
// starts while one of this library's statics is being built (the fork guard
// library's count of library work); once built, a static costs no call here.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>

#include "tqz_fork_handlers.h"

extern "C" __attribute__((visibility("hidden"))) void* __dso_handle;

namespace tqz::runtime {

// The next definition of a runtime function: the program's (a sanitizer's)
// or the runtime library's; this library's own are hidden.
template <typename F>
F next(std::atomic<F>& slot, const char* name) noexcept {
  F found = slot.load(std::memory_order_acquire);
  if (found == nullptr) {
    found = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    slot.store(found, std::memory_order_release);
  }
  return found;
}

using Register = int (*)(void (*)(void*), void*, void*);
using Guard = std::int64_t;
using GuardStep = int (*)(Guard*);
using GuardEnd = void (*)(Guard*);

inline __attribute__((visibility("hidden"))) std::atomic<Register> g_register{nullptr};
inline __attribute__((visibility("hidden"))) std::atomic<GuardStep> g_acquire{nullptr};
inline __attribute__((visibility("hidden"))) std::atomic<GuardEnd> g_release{nullptr};
inline __attribute__((visibility("hidden"))) std::atomic<GuardEnd> g_abort{nullptr};

}  // namespace tqz::runtime

extern "C" __attribute__((visibility("hidden"))) int __cxa_atexit(void (*destructor)(void*), void* object,
                                                                  void* library) {
  Dl_info own{};
  Dl_info its{};
  if (dladdr(&__dso_handle, &own) != 0 && dladdr(reinterpret_cast<void*>(destructor), &its) != 0 &&
      own.dli_fbase == its.dli_fbase) {
    return 0;
  }
  const auto next = tqz::runtime::next(tqz::runtime::g_register, "__cxa_atexit");
  return next != nullptr ? next(destructor, object, library) : -1;
}

extern "C" __attribute__((visibility("hidden"))) int __cxa_guard_acquire(tqz::runtime::Guard* guard) {
  const auto acquire = tqz::runtime::next(tqz::runtime::g_acquire, "__cxa_guard_acquire");
  tqzBB_KeepForksOut();
  const int toBuild = acquire(guard);
  // Built meanwhile by another thread: nothing to build here.
  if (toBuild == 0) tqzBB_LetForksIn();
  return toBuild;
}

extern "C" __attribute__((visibility("hidden"))) void __cxa_guard_release(tqz::runtime::Guard* guard) {
  tqz::runtime::next(tqz::runtime::g_release, "__cxa_guard_release")(guard);
  tqzBB_LetForksIn();
}

extern "C" __attribute__((visibility("hidden"))) void __cxa_guard_abort(tqz::runtime::Guard* guard) {
  tqz::runtime::next(tqz::runtime::g_abort, "__cxa_guard_abort")(guard);
  tqzBB_LetForksIn();
}

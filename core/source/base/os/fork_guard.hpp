#pragma once
// The process-wide locks of the libraries across a fork. A program may fork
// while other threads of it are inside a call of ours: the child has only
// the thread that forked, and a lock another thread held at that moment
// would stay held in the child for good, with whatever that thread was
// changing half changed. So a fork first takes every lock listed here (each
// is tried in turn and all are let go again while any is busy, so no order
// among them matters and no wait holds one), the child gets each one new
// and free, and the parent lets them go.
//
// A lock is listed by a ForkHold made beside it: a namespace-scope one
// beside a constant-initialised lock (the lock stays constant-initialised;
// the hold lists it as the library loads), a member one beside the lock of
// an object that may go (ForkHoldMember leaves the list with it).
// Per-connection and per-handle locks are not listed: a child must not use
// what its parent's threads were using.
#include <pthread.h>

#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "base/os/picoos.hpp"
#include "base/os/recursive_lock.hpp"
#include "platform/export.hpp"

namespace tqz::os {

// A fork takes and lets go of every listed lock through these: the C
// library's own calls, past the thread sanitizer's view in its builds (see
// fork_guard.cpp). 0 once taken, as pthread_mutex_trylock answers.
TQZ_EXPORT int forkTryLock(pthread_mutex_t* mutex) noexcept;
TQZ_EXPORT void forkUnlock(pthread_mutex_t* mutex) noexcept;

class TQZ_EXPORT ForkHold {
 public:
  template <class Lock>
  explicit ForkHold(Lock& lock) noexcept
      : ForkHold(&lock, &Ops<Lock>::tryLock, &Ops<Lock>::unlock, &Ops<Lock>::inChild) {}
  ForkHold(const ForkHold&) = delete;
  ForkHold& operator=(const ForkHold&) = delete;

 protected:
  ForkHold(void* lock, bool (*tryLock)(void*), void (*unlock)(void*), void (*inChild)(void*)) noexcept;
  void* lock_;

 private:
  // In the child, each is held by the thread that forked, the only one
  // there: let go (inChild). A recursive pthread mutex takes no unlock in
  // the child: it knows its holder by the thread's system id, which the
  // child's thread does not have; the child's one is made new, and free.
  template <class Lock, class = void>
  struct Ops {
    static bool tryLock(void* lock) { return static_cast<Lock*>(lock)->try_lock(); }
    static void unlock(void* lock) { static_cast<Lock*>(lock)->unlock(); }
    static void inChild(void* lock) { unlock(lock); }
  };
  // A lock over a pthread mutex (std::mutex).
  template <class Lock>
  struct Ops<Lock, std::void_t<decltype(std::declval<Lock&>().native_handle())>> {
    static pthread_mutex_t* native(void* lock) { return static_cast<Lock*>(lock)->native_handle(); }
    static bool tryLock(void* lock) { return forkTryLock(native(lock)) == 0; }
    static void unlock(void* lock) { forkUnlock(native(lock)); }
    static void inChild(void* lock) { unlock(lock); }
  };
};

template <>
struct ForkHold::Ops<std::recursive_mutex, void> {
  static pthread_mutex_t* native(void* lock) { return static_cast<std::recursive_mutex*>(lock)->native_handle(); }
  static bool tryLock(void* lock) { return forkTryLock(native(lock)) == 0; }
  static void unlock(void* lock) { forkUnlock(native(lock)); }
  static void inChild(void* lock) { new (lock) std::recursive_mutex; }
};

template <>
struct ForkHold::Ops<PiCoBaseCritSect, void> {
  static pthread_mutex_t* native(void* lock) { return static_cast<PiCoBaseCritSect*>(lock)->native(); }
  static bool tryLock(void* lock) { return forkTryLock(native(lock)) == 0; }
  static void unlock(void* lock) { forkUnlock(native(lock)); }
  static void inChild(void* lock) { new (lock) PiCoBaseCritSect; }
};

// For the lock of an object that may be destroyed before the process ends.
class TQZ_EXPORT ForkHoldMember : public ForkHold {
 public:
  template <class Lock>
  explicit ForkHoldMember(Lock& lock) noexcept : ForkHold(lock) {}
  ~ForkHoldMember();
};

// Work a child does once its locks are new, before anything else of it runs
// (state that tells which thread holds something, for instance). Runs in the
// order added; adding takes the list's lock, not allocation. Work of code
// that may be unloaded (the driver's) is taken off again as it goes: a fork
// under way ends first.
TQZ_EXPORT void onForkChild(void (*work)()) noexcept;
TQZ_EXPORT void offForkChild(void (*work)()) noexcept;

// The fork handlers, installed once by the library's start-up.
TQZ_EXPORT void installForkHandlers() noexcept;

// At the library's unload, before the objects whose locks are listed go: a
// fork still under way finishes first, and no later fork runs the handlers.
void forgetForkLocksAtUnload() noexcept;

}  // namespace tqz::os

// The list of process-wide locks a fork takes, and the fork's handlers.
#include "base/os/fork_guard.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/c_library_locks.hpp"
#include "platform/constant_init.hpp"
#include "platform/sanitizers.hpp"
#include "tqz_fork_handlers.h"
#if TQZ_THREAD_SANITIZER
#include <dlfcn.h>
#endif

namespace tqz::os {
namespace {

struct Listed {
  void* lock;
  bool (*tryLock)(void*);
  void (*unlock)(void*);
  void (*inChild)(void*);
};

constexpr std::size_t kMostChildWork = 16;

// Constant-initialised: usable by the first ForkHold, whichever file's
// initialiser makes it, and emptied (not destroyed) at the unload.
struct List {
  std::mutex lock;  // taken by the fork for its whole length
  Listed* locks = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;
  void (*childWork[kMostChildWork])() = {};
  std::size_t childWorkCount = 0;
};

TQZ_CONSTINIT List g_list;

List& list() { return g_list; }

// Marked at the unload: a lock listed later (an object built as the
// library goes) is not listed any more.
std::atomic<bool> g_gone{false};

// Under the list's lock. False when there is no room and none can be had.
bool append(List& l, const Listed& entry) noexcept {
  if (l.count == l.capacity) {
    const std::size_t capacity = l.capacity == 0 ? 32 : l.capacity * 2;
    auto* grown = new (std::nothrow) Listed[capacity];
    if (grown == nullptr) return false;
    std::copy(l.locks, l.locks + l.count, grown);
    delete[] l.locks;
    l.locks = grown;
    l.capacity = capacity;
  }
  l.locks[l.count++] = entry;
  return true;
}

// Every listed lock, or none: a busy one lets the others go again and the
// fork guard tries again a moment later (with the other libraries' handlers
// let go too), so a thread that holds one and waits for another, or for the
// loader, never waits for the fork. 1 with the list's lock and every listed
// lock held; 0 with none.
int tryTakeAll() {
  List& l = list();
  if (!l.lock.try_lock()) return 0;
  std::size_t taken = 0;
  while (taken < l.count && l.locks[taken].tryLock(l.locks[taken].lock)) ++taken;
  if (taken == l.count) return 1;
  while (taken > 0) {
    --taken;
    l.locks[taken].unlock(l.locks[taken].lock);
  }
  l.lock.unlock();
  return 0;
}

// The three run under the fork guard's lock (forkguard/fork_handlers.cpp),
// which an unload's detach waits for.
int prepare() { return tryTakeAll(); }

void parent() {
  List& l = list();
  for (std::size_t i = l.count; i > 0; --i) l.locks[i - 1].unlock(l.locks[i - 1].lock);
  l.lock.unlock();
}

void child() {
  List& l = list();
  for (std::size_t i = 0; i < l.count; ++i) l.locks[i].inChild(l.locks[i].lock);
  l.lock.unlock();
  for (std::size_t i = 0; i < l.childWorkCount; ++i) l.childWork[i]();
}

// Our locks in front of the C library's that its fork leaves held
// (platform/c_library_locks.hpp). Listed here, not beside them: their area
// is below this one.
const ForkHold g_convertersForFork(platform::cLibraryLock(platform::CLibraryLock::kConverters));
const ForkHold g_timeZoneForFork(platform::cLibraryLock(platform::CLibraryLock::kTimeZone));
const ForkHold g_localesForFork(platform::cLibraryLock(platform::CLibraryLock::kLocales));

}  // namespace

ForkHold::ForkHold(void* lock, bool (*tryLock)(void*), void (*unlock)(void*), void (*inChild)(void*)) noexcept
    : lock_(lock) {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  // Out of memory as the library loads: this lock goes unguarded.
  if (!g_gone.load(std::memory_order_acquire)) (void)append(l, {lock, tryLock, unlock, inChild});
}

ForkHoldMember::~ForkHoldMember() {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  const void* leaving = lock_;
  l.count = static_cast<std::size_t>(
      std::remove_if(l.locks, l.locks + l.count, [leaving](const Listed& e) { return e.lock == leaving; }) - l.locks);
}

#if TQZ_THREAD_SANITIZER
namespace {
// The thread sanitizer's deadlock detector keeps at most 64 locks a thread
// holds and stops the process past that, and a fork holds every listed lock
// at once (more than 64 once the driver is loaded). So in its builds a
// fork's takes and lets go go to the C library's own calls, which the
// runtime does not see: the fork touches nothing those locks guard, and its
// child is another process. Found at start-up (a fork handler builds no
// static).
using MutexCall = int (*)(pthread_mutex_t*);
std::atomic<MutexCall> g_tryLock{nullptr};
std::atomic<MutexCall> g_unlock{nullptr};

void findUnwatchedCalls() noexcept {
  g_tryLock.store(reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, "pthread_mutex_trylock")), std::memory_order_release);
  g_unlock.store(reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, "pthread_mutex_unlock")), std::memory_order_release);
}
}  // namespace
#endif

int forkTryLock(pthread_mutex_t* mutex) noexcept {
#if TQZ_THREAD_SANITIZER
  if (const MutexCall call = g_tryLock.load(std::memory_order_acquire)) return call(mutex);
#endif
  return pthread_mutex_trylock(mutex);
}

void forkUnlock(pthread_mutex_t* mutex) noexcept {
#if TQZ_THREAD_SANITIZER
  if (const MutexCall call = g_unlock.load(std::memory_order_acquire)) {
    call(mutex);
    return;
  }
#endif
  pthread_mutex_unlock(mutex);
}

void onForkChild(void (*work)()) noexcept {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  if (!g_gone.load(std::memory_order_acquire) && l.childWorkCount < kMostChildWork) {
    l.childWork[l.childWorkCount++] = work;
  }
}

void offForkChild(void (*work)()) noexcept {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  l.childWorkCount = static_cast<std::size_t>(std::remove(l.childWork, l.childWork + l.childWorkCount, work) -
                                              l.childWork);
}

void forgetForkLocksAtUnload() noexcept {
  g_gone.store(true, std::memory_order_seq_cst);
  tqzBB_DetachForkHandlers(&prepare, &parent, &child);
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  delete[] l.locks;
  l.locks = nullptr;
  l.count = 0;
  l.capacity = 0;
  l.childWorkCount = 0;
}

void installForkHandlers() noexcept {
#if TQZ_THREAD_SANITIZER
  findUnwatchedCalls();
#endif
  static std::once_flag once;
  // No room (a ninth copy of the library in one process): forks go unguarded.
  std::call_once(once, [] { (void)tqzBB_AttachForkHandlers(&prepare, &parent, &child); });
}

}  // namespace tqz::os

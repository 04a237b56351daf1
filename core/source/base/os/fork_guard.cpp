// The list of process-wide locks a fork takes, and the fork's handlers.
#include "base/os/fork_guard.hpp"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/sanitizers.hpp"
#include "platform/lasting.hpp"
#if TQZ_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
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

struct List {
  std::mutex lock;  // taken by the fork for its whole length
  std::vector<Listed> locks;
  void (*childWork[kMostChildWork])() = {};
  std::size_t childWorkCount = 0;
};

// Never destroyed while the process ends: a lock of an object that lives
// until the end may still be listed then, and a fork may come then. Freed
// with the library's other objects when it is unloaded.
List& list() {
  static List& l = tqz::keep<List>();
  return l;
}

// Every listed lock, or none: a busy one lets the others go again and the
// fork tries again a moment later, so a thread that holds one and waits for
// another never waits for the fork. Returns with the list's lock held.
void takeAll() {
  List& l = list();
  for (;;) {
    l.lock.lock();
    std::size_t taken = 0;
    while (taken < l.locks.size() && l.locks[taken].tryLock(l.locks[taken].lock)) ++taken;
    if (taken == l.locks.size()) return;
    while (taken > 0) {
      --taken;
      l.locks[taken].unlock(l.locks[taken].lock);
    }
    l.lock.unlock();
    const timespec pause{0, 50 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void prepare() { takeAll(); }

void parent() {
  List& l = list();
  for (auto it = l.locks.rbegin(); it != l.locks.rend(); ++it) it->unlock(it->lock);
  l.lock.unlock();
}

void child() {
  List& l = list();
  for (const Listed& e : l.locks) e.inChild(e.lock);
  l.lock.unlock();
  for (std::size_t i = 0; i < l.childWorkCount; ++i) l.childWork[i]();
}

}  // namespace

ForkHold::ForkHold(void* lock, bool (*tryLock)(void*), void (*unlock)(void*), void (*inChild)(void*)) noexcept
    : lock_(lock) {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  try {
    l.locks.push_back({lock, tryLock, unlock, inChild});
  } catch (...) {
    // Out of memory as the library loads: this lock goes unguarded.
  }
}

ForkHoldMember::~ForkHoldMember() {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  const void* gone = lock_;
  l.locks.erase(std::remove_if(l.locks.begin(), l.locks.end(), [gone](const Listed& e) { return e.lock == gone; }),
                l.locks.end());
}

void ForkHold::releasedInChild([[maybe_unused]] void* lock) noexcept {
#if TQZ_THREAD_SANITIZER
  __tsan_mutex_pre_unlock(lock, 0);
  __tsan_mutex_post_unlock(lock, 0);
#endif
}

void onForkChild(void (*work)()) noexcept {
  List& l = list();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.childWorkCount < kMostChildWork) l.childWork[l.childWorkCount++] = work;
}

void installForkHandlers() noexcept {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(&prepare, &parent, &child); });
}

}  // namespace tqz::os

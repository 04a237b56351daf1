#pragma once
// A recursive lock for what is taken on every exchange or call, nearly
// always without another thread in the way: the driver's handle locks and a
// server connection's send, receive-list and send-cache locks. A pthread
// recursive mutex spends some seventy instructions per lock and unlock
// there, this lock a few.
//
// The exclusion is a three-state futex word (0 free, 1 held, 2 held with
// threads asleep on it): an uncontended lock is one compare-exchange, an
// uncontended unlock one exchange, and only a thread that found the lock held
// enters the kernel. On top of it the owner's id and a recursion count make
// the lock recursive: the count is touched by the owner alone, and the owner
// word is only ever equal to a thread's id while that thread holds the lock.
// Acquire on taking the word and release on giving it back carry the
// happens-before the data under the lock needs (ThreadSanitizer sees it).
//
// lock/unlock/try_lock make it a Lockable: std::lock_guard, std::unique_lock,
// std::scoped_lock and std::condition_variable_any work with it. A lock must
// be released by the thread that took it, as with any mutex.
//
// A waiter that must also give up when something else happens (a call a
// cancel ends) waits in lock_unless: asleep, not polling, until the lock is
// let go or whoever ends its wait nudges it.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>

class PiCoRecursiveLock {
 public:
  PiCoRecursiveLock() = default;
  PiCoRecursiveLock(const PiCoRecursiveLock&) = delete;
  PiCoRecursiveLock& operator=(const PiCoRecursiveLock&) = delete;

  void lock() noexcept {
    const std::uintptr_t self = selfId();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++count_;
      return;
    }
    int seen = kFree;
    if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
      lockContended(seen);
    }
    owner_.store(self, std::memory_order_relaxed);
    count_ = 1;
  }

  bool try_lock() noexcept {
    const std::uintptr_t self = selfId();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++count_;
      return true;
    }
    int seen = kFree;
    if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
      return false;
    }
    owner_.store(self, std::memory_order_relaxed);
    count_ = 1;
    return true;
  }

  // As lock(), but gives up, without the lock, once stop() answers true. It
  // sleeps until the lock is let go or a nudge() comes: whoever makes stop()
  // true calls nudge() afterwards. stop() is asked after each look at the
  // lock, before each sleep, with nothing of this lock held; it may take
  // other locks the caller may take.
  template <class Stop>
  bool lock_unless(Stop&& stop) {
    if (try_lock()) return true;
    watchful_.fetch_add(1, std::memory_order_seq_cst);
    bool took = false;
    for (;;) {
      // The epoch is read before the look: an unlock or a nudge after it
      // moves the epoch, and the sleep below does not begin.
      const unsigned epoch = epoch_.load(std::memory_order_acquire);
      if (state_.exchange(kWaiters, std::memory_order_acq_rel) == kFree) {
        took = true;
        break;
      }
      if (stop()) break;
      syscall(SYS_futex, epochWord(), FUTEX_WAIT_PRIVATE, epoch, nullptr, nullptr, 0);
    }
    // An unlock wakes one such waiter: one that gives up passes its turn on.
    if (watchful_.fetch_sub(1, std::memory_order_acq_rel) > 1 && !took) wakeWatchful(1);
    if (took) {
      owner_.store(selfId(), std::memory_order_relaxed);
      count_ = 1;
    }
    return took;
  }

  // For the thread that holds the lock: whether it held it already before
  // its last take (the take was a recursive one).
  bool heldBeforeLastTake() const noexcept { return count_ > 1; }

  // Wakes every thread asleep in lock_unless, for it to ask its stop()
  // again; threads asleep in lock() sleep on.
  void nudge() noexcept { wakeWatchful(INT_MAX); }

  void unlock() noexcept {
    if (--count_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    // Acquire too: a waiter in lock_unless counted itself before it marked
    // the word, and the wake below reads that count.
    if (state_.exchange(kFree, std::memory_order_acq_rel) == kWaiters) wake();
  }

 private:
  enum : int { kFree = 0, kHeld = 1, kWaiters = 2 };

  // A running thread's id is never 0 and no two running threads share one.
  static std::uintptr_t selfId() noexcept { return static_cast<std::uintptr_t>(pthread_self()); }

  int* word() noexcept { return reinterpret_cast<int*>(&state_); }

  // The lock was held when we looked (seen is what we found). Mark the word
  // "held with waiters" and sleep until an unlock finds it so and wakes one
  // of us; whoever takes the word then leaves it marked, so that its own
  // unlock wakes the next sleeper. A few looks first: a holder between its
  // owner store and its exchange is gone in a moment.
  __attribute__((noinline)) void lockContended(int seen) noexcept {
    for (int tries = 0; tries < 4 && seen == kHeld; ++tries) {
      seen = kFree;
      if (state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        return;
      }
    }
    if (seen != kWaiters) seen = state_.exchange(kWaiters, std::memory_order_acquire);
    while (seen != kFree) {
      syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, kWaiters, nullptr, nullptr, 0);
      seen = state_.exchange(kWaiters, std::memory_order_acquire);
    }
  }

  // One sleeper in lock() and one in lock_unless, if there are such: one
  // of them takes the word, the other sleeps again.
  __attribute__((noinline)) void wake() noexcept {
    syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    if (watchful_.load(std::memory_order_acquire) != 0) wakeWatchful(1);
  }

  int* epochWord() noexcept { return reinterpret_cast<int*>(&epoch_); }
  __attribute__((noinline)) void wakeWatchful(int how) noexcept {
    epoch_.fetch_add(1, std::memory_order_acq_rel);
    syscall(SYS_futex, epochWord(), FUTEX_WAKE_PRIVATE, how, nullptr, nullptr, 0);
  }

  static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex word is a plain int");
  static_assert(sizeof(std::atomic<unsigned>) == sizeof(int), "the epoch is a futex word too");

  std::atomic<int> state_{kFree};
  std::atomic<std::uintptr_t> owner_{0};
  unsigned count_ = 0;  // the owner's alone
  // The waiters in lock_unless sleep on the epoch, which every wake of
  // theirs moves, so a nudge between their look and their sleep is never
  // lost (the word itself cannot carry it: every waiter marks it alike).
  std::atomic<unsigned> epoch_{0};
  std::atomic<unsigned> watchful_{0};
};

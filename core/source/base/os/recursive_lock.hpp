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
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <chrono>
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

  // As lock(), but gives up once `limit` has passed without the lock: a
  // waiter that must also watch for something else waits in such slices.
  bool try_lock_for(std::chrono::nanoseconds limit) noexcept {
    if (try_lock()) return true;
    if (limit <= std::chrono::nanoseconds::zero() || !lockContendedFor(limit)) return false;
    owner_.store(selfId(), std::memory_order_relaxed);
    count_ = 1;
    return true;
  }

  void unlock() noexcept {
    if (--count_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kWaiters) wake();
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

  // lockContended with an end: false once `limit` has passed, the word left
  // marked "with waiters" (the next unlock then wakes a sleeper that may be
  // gone, which costs only the call).
  __attribute__((noinline)) bool lockContendedFor(std::chrono::nanoseconds limit) noexcept {
    const auto end = std::chrono::steady_clock::now() + limit;
    int seen = state_.exchange(kWaiters, std::memory_order_acquire);
    while (seen != kFree) {
      const auto left = end - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) return false;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      timespec wait{};
      wait.tv_sec = static_cast<time_t>(seconds.count());
      wait.tv_nsec = static_cast<long>((left - seconds).count());
      syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, kWaiters, &wait, nullptr, 0);
      seen = state_.exchange(kWaiters, std::memory_order_acquire);
    }
    return true;
  }

  __attribute__((noinline)) void wake() noexcept {
    syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }

  static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex word is a plain int");

  std::atomic<int> state_{kFree};
  std::atomic<std::uintptr_t> owner_{0};
  unsigned count_ = 0;  // the owner's alone
};

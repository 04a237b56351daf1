#pragma once
// A recursive lock that is handed to its waiters in the order they asked:
// the lock of a server connection's work queue. A thread that runs requests
// back to back lets the queue go and asks for it again within microseconds;
// with a lock that is simply let go, it finds the lock free again before a
// waiter it woke has run, and the waiter sleeps on, for as long as the
// thread keeps going. Here an unlock that finds threads waiting gives the
// lock to the one that asked first, without letting it go in between, and
// a thread that asks again waits behind the ones that asked before it.
//
// Without waiters it costs what PiCoRecursiveLock costs: an uncontended lock
// is one compare-exchange of a three-state word (0 free, 1 held, 2 held with
// threads waiting), an uncontended unlock another, and only a thread that
// finds the lock held, or waiters marked, enters the kernel. The owner's id
// and a recursion count make it recursive: the holder takes it again at
// once, whoever waits.
//
// The waiters stand in a list of nodes on their own stacks, under a small
// lock of the list's own that is held for a few instructions and never
// while anything else is taken. Every waiter sleeps on one word, the epoch,
// with a bit of its own (FUTEX_WAIT_BITSET): the unlock that hands the lock
// on marks the node, moves the epoch and wakes that bit alone. A waiter in
// lock_unless also sleeps on the nudge bit, which nudge() wakes: nudge()
// touches neither the list nor its lock and never waits, wherever a stop()
// is made true (a cancel makes it true under locks of its own).
//
// lock/unlock/try_lock make it a Lockable (std::lock_guard, std::unique_lock).
// try_lock never takes the lock from under a waiter: while anybody waits the
// lock is never free. A lock must be released by the thread that took it.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>

class PiCoFifoLock {
 public:
  PiCoFifoLock() = default;
  PiCoFifoLock(const PiCoFifoLock&) = delete;
  PiCoFifoLock& operator=(const PiCoFifoLock&) = delete;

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

  // As lock(), in the same line as lock()'s waiters, but gives up, without
  // the lock, once stop() answers true. It sleeps until the lock is handed
  // to it or a nudge() comes: whoever makes stop() true calls nudge()
  // afterwards. stop() is asked once it stands in the line and after every
  // nudge, never while anything of this lock is held; it may take other
  // locks the caller may take. A waiter the lock was handed to just as its
  // stop() turned true keeps it (true), as one that took it a moment
  // earlier would.
  template <class Stop>
  bool lock_unless(Stop&& stop) noexcept {
    if (try_lock()) return true;
    Waiter me;
    me.watchful = true;
    if (!standInLine(me)) {
      for (bool ask = true;;) {
        // The epoch is read first: a hand-off or a nudge after it moves the
        // epoch, and the sleep below does not begin.
        const unsigned epoch = epoch_.load(std::memory_order_acquire);
        if (me.handed.load(std::memory_order_acquire)) break;
        const unsigned nudges = nudges_.load(std::memory_order_acquire);
        if (ask || nudges != me.nudgesSeen) {
          ask = false;
          me.nudgesSeen = nudges;
          if (stop() && leaveLine(me)) return false;
          continue;
        }
        sleep(epoch, me.bits);
      }
      handedOver();
    }
    owner_.store(selfId(), std::memory_order_relaxed);
    count_ = 1;
    return true;
  }

  // Wakes every thread waiting in lock_unless, for it to ask its stop()
  // again; threads waiting in lock() sleep on. Takes nothing, waits for
  // nothing.
  void nudge() noexcept {
    nudges_.fetch_add(1, std::memory_order_seq_cst);
    epoch_.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, epochWord(), FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr, kNudgeBit);
  }

  void unlock() noexcept {
    if (--count_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    int seen = kHeld;
    if (!state_.compare_exchange_strong(seen, kFree, std::memory_order_release, std::memory_order_relaxed)) {
      handOn();
    }
  }

 private:
  enum : int { kFree = 0, kHeld = 1, kWaiters = 2 };
  // The bit every lock_unless waiter sleeps on besides its own.
  static constexpr unsigned kNudgeBit = 1u << 31;
  static constexpr unsigned kOwnBits = 31;

  // One thread waiting, on its own stack; linked and unlinked under the
  // list's lock, and left only after the list's lock has been had once more
  // after its hand-off, so nobody touches it once it is gone.
  struct Waiter {
    Waiter* next = nullptr;
    Waiter* prev = nullptr;
    std::atomic<bool> handed{false};
    unsigned bits = 0;  // its own bit, and the nudge bit when watchful
    unsigned nudgesSeen = 0;
    bool watchful = false;
  };

  // A running thread's id is never 0 and no two running threads share one.
  static std::uintptr_t selfId() noexcept { return static_cast<std::uintptr_t>(pthread_self()); }

  int* epochWord() noexcept { return reinterpret_cast<int*>(&epoch_); }

  void sleep(unsigned epoch, unsigned bits) noexcept {
    syscall(SYS_futex, epochWord(), FUTEX_WAIT_BITSET_PRIVATE, epoch, nullptr, nullptr, bits);
  }

  // The lock was held when we looked (seen is what we found). A few looks
  // first while nobody waits: a holder between its owner store and its
  // compare-exchange is gone in a moment. Then the line.
  __attribute__((noinline)) void lockContended(int seen) noexcept {
    for (int tries = 0; tries < 4 && seen == kHeld; ++tries) {
      seen = kFree;
      if (state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        return;
      }
    }
    Waiter me;
    if (standInLine(me)) return;
    for (;;) {
      const unsigned epoch = epoch_.load(std::memory_order_acquire);
      if (me.handed.load(std::memory_order_acquire)) break;
      sleep(epoch, me.bits);
    }
    handedOver();
  }

  // Under the list's lock: takes the lock if it is free (true; nobody waits
  // then), or marks it "held with waiters" and joins the end of the line.
  // The word is free only while the line is empty, and is marked as long as
  // anybody stands in it, so an unlock never frees it under a waiter.
  __attribute__((noinline)) bool standInLine(Waiter& me) noexcept {
    listLock();
    int seen = state_.load(std::memory_order_relaxed);
    for (;;) {
      if (seen == kFree) {
        if (state_.compare_exchange_weak(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
          listUnlock();
          return true;
        }
      } else if (seen == kWaiters ||
                 state_.compare_exchange_weak(seen, kWaiters, std::memory_order_relaxed, std::memory_order_relaxed)) {
        break;
      }
    }
    me.bits = (1u << (turns_++ % kOwnBits)) | (me.watchful ? kNudgeBit : 0u);
    me.prev = tail_;
    if (tail_ != nullptr) {
      tail_->next = &me;
    } else {
      head_ = &me;
    }
    tail_ = &me;
    listUnlock();
    return false;
  }

  // A waiter whose stop() turned true leaves the line (true), unless the
  // lock was handed to it meanwhile (false: it holds the lock).
  __attribute__((noinline)) bool leaveLine(Waiter& me) noexcept {
    listLock();
    const bool handed = me.handed.load(std::memory_order_acquire);
    if (!handed) {
      (me.prev != nullptr ? me.prev->next : head_) = me.next;
      (me.next != nullptr ? me.next->prev : tail_) = me.prev;
      // The word stays marked: the next unlock finds the line empty and
      // frees it then.
    }
    listUnlock();
    return !handed;
  }

  // The lock was handed to this waiter: the hand-off is over once the
  // list's lock has been let go, and nothing of this waiter is touched after.
  void handedOver() noexcept {
    listLock();
    listUnlock();
  }

  // The unlock found waiters marked: the first in line gets the lock, which
  // stays held throughout; the word stays marked while others wait.
  __attribute__((noinline)) void handOn() noexcept {
    listLock();
    Waiter* first = head_;
    if (first == nullptr) {
      // Those who stood in line have left it.
      state_.store(kFree, std::memory_order_release);
      listUnlock();
      return;
    }
    head_ = first->next;
    if (head_ != nullptr) {
      head_->prev = nullptr;
    } else {
      tail_ = nullptr;
      state_.store(kHeld, std::memory_order_relaxed);
    }
    const unsigned bit = first->bits & ~kNudgeBit;
    // Release: what this holder wrote is seen by the next one.
    first->handed.store(true, std::memory_order_release);
    epoch_.fetch_add(1, std::memory_order_release);
    listUnlock();
    syscall(SYS_futex, epochWord(), FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr, bit);
  }

  // The list's own lock, held for a few instructions at a time.
  void listLock() noexcept { list_.lock(); }
  void listUnlock() noexcept { list_.unlock(); }

  static_assert(sizeof(std::atomic<unsigned>) == sizeof(int), "the epoch is a futex word");

  std::atomic<int> state_{kFree};
  std::atomic<std::uintptr_t> owner_{0};
  unsigned count_ = 0;  // the owner's alone
  std::atomic<unsigned> epoch_{0};
  std::atomic<unsigned> nudges_{0};
  std::mutex list_;
  // The line, under list_.
  Waiter* head_ = nullptr;
  Waiter* tail_ = nullptr;
  unsigned turns_ = 0;
};

#pragma once
// What a cancel of a statement reads, holding no object lock: which call of
// the statement runs, whether it waits (for the connection's work queue, or
// for a lock other work holds) or has a request at the host, and whether a
// cancel has ended it. Kept under a small lock of its own, taken last (the
// calls mark it holding their statement's lock, a request holding the queue
// too) and held for nothing else. A call's own entering, running and ending
// write atomics alone, as every call on a statement passes there; the rare
// steps take the lock: a call that waited for the statement, one a cancel
// named while it ran, one that waits for the queue or a descriptor.
//
// A cancel ends the call running when it is made, if ODBC lets it (and
// never one that comes after it): at the host through the host's cancel;
// in the driver at the call's next wait or request, where the call answers
// HY008 and sends nothing more, then does the idle statement's work itself
// (odbcCallEntry). The calls waiting for the statement when it is made end
// so once they have it. A cursor or dialogue the call running when it was
// made opened stands; and a call made after it that it may still meet
// defers to it, so the cancel never ends what such a call reported.
//
// Nothing here polls: a waiting call sleeps in its lock until the lock is
// let go or the cancel that ends it wakes it (Waker), a cancel waiting for
// the statement sleeps in the statement's lock until the lock is let go or
// something it looks at changes (every change wakes it), and a deferring
// call sleeps until the cancels are over.
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>

#include "base/os/recursive_lock.hpp"
#include "frame/odbcObject.hpp"

class RequestWatch {
 public:
  // The lock of the object whose calls are watched: a cancel that waits for
  // the object sleeps in it.
  void watchObjectLock(PiCoRecursiveLock* lock) noexcept { objectLock_ = lock; }

  // ---- the calls made through the object's handle. Each is numbered as it
  // comes in, before it waits for the object's lock, so a cancel can tell
  // the calls under way when it was made from those that come after it. One
  // that had the lock at once runs from there on; one that waited runs once
  // it has the lock (callRuns), unless a cancel made while it waited ended
  // it (false: it answers HY008 without doing anything). A call a cancel may
  // end that comes in while a cancel made before it may still end the
  // object's work defers to it (kDefers: it lets the lock go, waits for the
  // cancels to be over, awaitCancelsBefore, and then waits for the lock), so
  // that work ends before the call begins, never under what it reports.
  odbcObject::CallWay callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept {
    if (!locked) {
      entry.number = entered_.fetch_add(1, std::memory_order_seq_cst) + 1;
      entry.cancellable = cancellable;
      step(*this, Step::kComesIn);
      waitsForObject(entry);
      return cancellable && cancelsPending_.load(std::memory_order_seq_cst) != 0 ? odbcObject::CallWay::kDefers
                                                                                  : odbcObject::CallWay::kWaits;
    }
    // The number is taken between two stores of the running call, the
    // first a mark that a call is about to run: a cancel that counts this
    // call among those that came in before it finds it running or not
    // (once the mark is gone), never neither running nor waiting.
    entry.outer = running_.load(std::memory_order_relaxed);
    running_.store(kStarting, std::memory_order_seq_cst);
    entry.number = entered_.fetch_add(1, std::memory_order_seq_cst) + 1;
    entry.cancellable = cancellable;
    // A call made inside another (outer), or on a thread that held the
    // lock before it, keeps the lock through it: it never defers.
    // Only a cancel pending now can take this call for one made after it
    // (a later cancel finds it running): the call's start is noted for it.
    if (cancellable && entry.outer == 0 && cancelsPending_.load(std::memory_order_seq_cst) != 0) {
      if (!objectLock_->heldBeforeLastTake()) return defersHolding(entry);
      noteStarted(entry.number);
    }
    entry.ran = true;
    running_.store(word(entry.number, cancellable), std::memory_order_seq_cst);
    changedUnlocked();
    step(*this, Step::kComesIn);
    return odbcObject::CallWay::kRuns;
  }
  // Asleep until no cancel is pending on the object.
  void awaitCancelsBefore() noexcept;
  bool callRuns(odbcCallEntry& entry) noexcept {
    // Had at once: it runs (a cancel ends it later, at a wait or a request).
    if (entry.ran) return true;
    return callRunsAfterWaiting(entry);
  }
  // Whether a cancel ended the running call at one of its waits or requests
  // (it answers HY008 then, doing nothing more of its own).
  bool callConsumed(const odbcCallEntry& entry) const noexcept {
    return entry.ran && consumedCall_.load(std::memory_order_acquire) == entry.number;
  }
  // Whether a cancel ended the call (before it ran, or at a wait or request
  // of its own): it answers HY008, and ends the object's work (endsWork).
  bool callCancelled(odbcCallEntry& entry) noexcept {
    if (!entry.ran) return true;  // ended before it ran (callRuns)
    if (consumedCall_.load(std::memory_order_acquire) != entry.number) return false;
    consumedCallEnds(entry);
    return true;
  }
  // The call ends (holding the object's lock, where it ran). madeWork: it
  // leaves the object with work it did not find there (an open cursor, a
  // data-at-execution dialogue), which no cancel made while it ran undoes.
  void callEnds(const odbcCallEntry& entry, bool madeWork) noexcept {
    if (entry.ran) step(*this, Step::kEnds);
    if (entry.waiting || !entry.ran) return callEndsSlowly(entry, madeWork);
    running_.store(entry.outer, std::memory_order_seq_cst);
    // Only a cancel made while the call ran (which named it) must know what
    // it left. A cancel names its target between two stores of target_:
    // either it finds the call over or the call finds itself named.
    const std::uint64_t target = target_.load(std::memory_order_seq_cst);
    if (target == entry.number || target == kTargetPending) return callEndsNamed(entry, madeWork);
    changedUnlocked();
  }

  // ---- the running call's waits and requests
  // How a cancel wakes a call asleep in a wait: the lock or queue it waits
  // for, nudged.
  struct Waker {
    void (*wake)(void* what) = nullptr;
    void* what = nullptr;
  };
  enum class Wait {
    kPlain,      // no call of the object's that a cancel ends: wait as long as it takes
    kWatched,    // wait asking waitGoesOn before each sleep; a cancel wakes the waiter
    kCancelled,  // the running call was cancelled: it waits for nothing
  };
  Wait waitBegins(Waker waker) noexcept;
  // False once a cancel has ended the waiting call (the wait is over then).
  bool waitGoesOn() noexcept;
  void waitEnds() noexcept;
  // A request of the object holds the queue, from then to the end of its
  // reply's parse (at the host, or about to go): false when the running call
  // was cancelled before it went, and then nothing is sent.
  bool requestHoldsQueue() noexcept;
  void requestDone() noexcept;
  // The idle statement's work of a cancel begins and ends on the object
  // (its requests are that cancel's own, which no other cancel ends).
  void idleCancelBegins() noexcept;
  void idleCancelEnds() noexcept;

  // ---- the cancel
  struct Cancel {
    std::uint64_t number = 0;       // cancels made on the object, this one included
    std::uint64_t lastEntered = 0;  // the last call that had come in when it was made
    std::uint64_t running = 0;      // the call that ran when it was made, if any
    std::uint64_t target = 0;       // that call, if a cancel may end it
    // Calls waited for the object when it was made: each ends with HY008
    // once it has it, the first ending the object's work.
    bool endsWaiting = false;
  };
  // A cancel is pending from its beginning to its end (cancelEnds, on every
  // way out of SQLCancel): calls made meanwhile that it might meet defer.
  Cancel cancelBegins() noexcept;
  void cancelEnds() noexcept;
  enum class Seen {
    kIdleCancel,   // another cancel is doing the idle statement's work
    kLeftToCalls,  // the calls it ends answer HY008 and end the work themselves
    kAtHost,       // a request the cancel may ask the host to end is there
    kWait,         // a call it waits for still works: look again when it changes
    kIdle,         // nothing it waits for works: take the lock and do the idle work
    kGiveUp,       // a call made after it has begun: the cancel has no more to do
  };
  Seen seen(const Cancel& cancel) noexcept;
  // Waits for the object's lock, asleep, until it is had (true) or until
  // seen() gives something else than `now` (false, nothing held).
  bool awaitObjectLock(const Cancel& cancel, Seen now) noexcept;
  // With the object's lock held: whether what the object holds now is not
  // the cancel's to end: the call running when it was made opened it, or a
  // call made after it began (which deferring calls never do first).
  bool workProtectedFrom(const Cancel& cancel) noexcept;

  // Whether the running call waits for the connection's queue or a lock,
  // and how many calls wait for the object (tests wait for them).
  bool callWaits() noexcept;
  unsigned callsWaitingForObject() noexcept;
  bool aCallRuns() const noexcept { return running_.load(std::memory_order_acquire) != 0; }
  bool cancelPending() const noexcept { return cancelsPending_.load(std::memory_order_acquire) != 0; }

  // Test seam: called on a call's own thread at these steps of it (null:
  // nothing), holding nothing of the watch's; a test stops the call there.
  enum class Step {
    kComesIn,     // numbered, before it waits for the object or runs
    kWaitEnded,   // had the queue or a descriptor after a wait, before it goes on
    kRequestGoes, // a request of its own holds the queue, about to go
    kEnds,        // ending, still running (what it leaves is there)
  };
  static void setStepHookForTesting(void (*hook)(RequestWatch& watch, Step step)) noexcept;
  static void step(RequestWatch& watch, Step at) noexcept {
    if (auto* hook = stepHook_.load(std::memory_order_acquire)) hook(watch, at);
  }

 private:
  // The running call: its number and whether a cancel may end it, in one
  // word, so a cancel never reads the one without the other.
  static std::uint64_t word(std::uint64_t number, bool cancellable) noexcept {
    return number << 1 | (cancellable ? 1u : 0u);
  }
  // A call about to run (no call has the number 0).
  static constexpr std::uint64_t kStarting = 1;
  // A cancel is naming its target.
  static constexpr std::uint64_t kTargetPending = ~std::uint64_t{0};

  // The last call a cancel may end that began (the others open nothing a
  // cancel leaves alone); written with the object's lock held only, by the
  // call that begins.
  void noteStarted(std::uint64_t number) noexcept {
    if (number > maxStarted_.load(std::memory_order_relaxed)) maxStarted_.store(number, std::memory_order_release);
  }
  void runs(odbcCallEntry& entry) noexcept {
    entry.ran = true;
    entry.outer = running_.load(std::memory_order_relaxed);
    if (entry.cancellable && entry.outer == 0) noteStarted(entry.number);
    running_.store(word(entry.number, entry.cancellable), std::memory_order_seq_cst);
  }
  // The steps of a call that take the lock.
  void waitsForObject(odbcCallEntry& entry) noexcept;
  bool callRunsAfterWaiting(odbcCallEntry& entry) noexcept;
  void consumedCallEnds(odbcCallEntry& entry) noexcept;
  odbcObject::CallWay defersHolding(odbcCallEntry& entry) noexcept;
  void callEndsSlowly(const odbcCallEntry& entry, bool madeWork) noexcept;
  void callEndsNamed(const odbcCallEntry& entry, bool madeWork) noexcept;
  void keepsWorkOf(std::uint64_t number, bool madeWork) noexcept;
  bool consumesRunningCall() noexcept;
  Seen seenHeld(const Cancel& cancel) const noexcept;
  bool runningCallCancelled() const noexcept;
  void changed(std::unique_lock<std::mutex>& hold) noexcept;
  // Wakes the cancels asleep in the object's lock (awaitObjectLock) to look
  // again. The watchers' count is read after the change, and a cancel
  // counts itself before it looks: one of the two sees the other.
  void changedUnlocked() noexcept {
    if (watchers_.load(std::memory_order_seq_cst) != 0) objectLock_->nudge();
  }

  PiCoRecursiveLock* objectLock_ = nullptr;
  static std::atomic<void (*)(RequestWatch&, Step)> stepHook_;

  // The calls' own steps (entering, running, ending) write these without
  // the lock: the numbering, the running call, the last call that began
  // (written with the object's lock held), and the call a cancel ended
  // (written by that call's own thread, under the lock, and read by it).
  std::atomic<std::uint64_t> entered_{0};
  std::atomic<std::uint64_t> running_{0};  // word(number, cancellable); 0: none of its handle's
  std::atomic<std::uint64_t> maxStarted_{0};
  std::atomic<std::uint64_t> consumedCall_{0};  // ended by a cancel: it unwinds
  std::atomic<std::uint64_t> target_{0};        // cancelTarget_, or kTargetPending while it is named
  std::atomic<unsigned> watchers_{0};           // cancels asleep in the object's lock
  std::atomic<unsigned> cancelsPending_{0};     // a futex word: deferring calls sleep on it

  std::mutex lock_;
  bool atHost_ = false;
  bool idleCancel_ = false;
  unsigned waitingCancellable_ = 0;  // cancellable calls waiting for the object
  std::uint64_t parkedCall_ = 0;     // the running call waits for the queue or a lock
  Waker waker_;                      // and what wakes it
  std::uint64_t cancels_ = 0;
  std::uint64_t cancelTarget_ = 0;        // the running call the last cancel named
  std::uint64_t cancelTargetCancel_ = 0;  // that cancel's number
  std::uint64_t cancelUpTo_ = 0;          // waiting calls up to this one end with HY008
  std::uint64_t cancelUpToNumber_ = 0;    // made by this cancel
  // What the object holds stands against the cancels up to this one: a call
  // they named opened it and ended of itself.
  std::uint64_t keptThrough_ = 0;
};

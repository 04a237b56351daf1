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
// (odbcCallEntry). The calls waiting for the statement when it is made (or
// that it counted as come in and that wait since) end so once they have it. A cursor or dialogue the call running when it was
// made opened stands; and a call made after it defers to it while it may
// still do the idle statement's work, so the cancel never ends what such a
// call reported: never while it goes to the host (opens its link there or
// sends), and never to a cancel made after the call came in.
//
// A signal handler that interrupted the driver cannot take this lock, nor
// any other its thread may hold: its cancel is only noted (cancelNoted,
// atomics alone), and a thread of the driver's own begins it as a cancel
// from another thread (cancelBegins, noted). From the note to that begin
// the calls a cancel may end that come in wait outside (gated): they come
// in, numbered anew, once the cancel has begun, as calls made after it. A
// call that ends meanwhile leaving work it opened tells so: that work was
// reported before the cancel began, and stands against it.
//
// Nothing here polls: a waiting call sleeps in its lock until the lock is
// let go or the cancel that ends it wakes it (Waker), a cancel waiting for
// the statement sleeps in the statement's lock until the lock is let go or
// something it looks at changes (every change wakes it), and a deferring
// call sleeps until no cancel made before it holds it back.
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>

#include "base/os/recursive_lock.hpp"
#include "frame/odbcObject.hpp"
#include "frame/odbc_inside.hpp"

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
  // end that comes in while a cancel made before it may still do the
  // object's idle work defers to it (kDefers: it lets the lock go, waits
  // until no cancel made before it holds it back, awaitCancelsBefore, and
  // then waits for the lock), so that work ends before the call begins,
  // never under what it reports.
  odbcObject::CallWay callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept {
    if (!locked) {
      entry.number = entered_.fetch_add(1, std::memory_order_seq_cst) + 1;
      entry.cancellable = cancellable;
      step(*this, Step::kComesIn);
      return cancellable && waitsForObject(entry) ? odbcObject::CallWay::kDefers : odbcObject::CallWay::kWaits;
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
    // It defers when a cancel made before it holds the calls after that
    // cancel back (heldAbove_ below its number; a cancel that is beginning
    // holds every call back until it knows which came in before it), and
    // waits outside while a noted cancel is still to begin.
    if (cancellable && entry.outer == 0 && cancelsPending_.load(std::memory_order_seq_cst) != 0) {
      if (!objectLock_->heldBeforeLastTake()) {
        if (noted_.load(std::memory_order_seq_cst) != 0) return gatedHolding(entry);
        if (heldAbove_.load(std::memory_order_seq_cst) < entry.number) return defersHolding(entry);
      }
      noteStarted(entry.number);
    }
    entry.ran = true;
    running_.store(word(entry.number, cancellable), std::memory_order_seq_cst);
    changedUnlocked();
    step(*this, Step::kComesIn);
    return odbcObject::CallWay::kRuns;
  }
  // Asleep until no cancel made before the call holds the calls after it
  // back; a call kept outside by a noted cancel first waits for that
  // cancel to begin and then comes in anew.
  void awaitCancelsBefore(odbcCallEntry& entry) noexcept;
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

  // ---- a cancel noted by a signal handler that interrupted the driver.
  // Atomics alone, and no wait: the handler's thread may hold anything. A
  // second note before the first cancel has begun adds nothing to it.
  void cancelNoted() noexcept {
    cancelsPending_.fetch_add(1, std::memory_order_seq_cst);
    if (noted_.exchange(1, std::memory_order_seq_cst) != 0) {
      cancelsPending_.fetch_sub(1, std::memory_order_seq_cst);
      return;
    }
    // The calls that end from here on tell whether they leave work they
    // opened (callEndsNamed), as a named call does.
    target_.store(kTargetPending, std::memory_order_seq_cst);
  }
  // Whether a noted cancel is still to begin.
  bool noteWaiting() const noexcept { return noted_.load(std::memory_order_acquire) != 0; }
  // The process the object was made in (odbcinside::generation): a child
  // after fork begins no cancel of its parent's objects.
  unsigned bornIn() const noexcept { return bornIn_; }
  // The statement is freed, and no handler can note a cancel of it any
  // more: a note still to begin never will (the driver's thread no longer
  // finds the statement), so the calls it keeps outside go on.
  void dropNote() noexcept;

  // ---- the cancel
  class Cancel {
   public:
    Cancel() = default;
    Cancel(const Cancel&) = delete;
    Cancel& operator=(const Cancel&) = delete;

    std::uint64_t number = 0;       // cancels made on the object, this one included
    std::uint64_t lastEntered = 0;  // the last call that had come in when it was made
    std::uint64_t running = 0;      // the call that ran when it was made, if any
    std::uint64_t target = 0;       // that call, if a cancel may end it
    // Calls waited for the object when it was made: each ends with HY008
    // once it has it, the first ending the object's work.
    bool endsWaiting = false;
    // Begun for a noted cancel that another such begin took already: it
    // has nothing to do.
    bool nothingNoted = false;

   private:
    friend class RequestWatch;
    // The watch's list of pending cancels, in the order they began (that of
    // lastEntered), written under the lock.
    Cancel* earlier_ = nullptr;
    Cancel* later_ = nullptr;
    bool listed_ = false;
    // It holds the calls made after it back (not while it goes to the host).
    bool holds_ = false;
    // A call it counted as come in (not yet waiting when it looked) waits
    // for the object since: that call ends with HY008 and does the idle
    // work, as those waiting when it was made do.
    bool waiterCame_ = false;
  };
  // A cancel is pending from its beginning to its end (cancelEnds, on every
  // way out of SQLCancel), and holds the calls made after it back (they
  // defer) from its beginning to its end except while it goes to the host
  // (from cancelGoesToHost to cancelBackFromHost): its link there, however
  // long it takes to open, holds no call. The cancel stays where it is
  // (listed) until it ends. noted: the begin of a noted cancel, on a thread
  // of the driver's own (nothingNoted when there is none to begin).
  void cancelBegins(Cancel& cancel, bool noted = false) noexcept;
  void cancelGoesToHost(Cancel& cancel) noexcept;
  void cancelBackFromHost(Cancel& cancel) noexcept;
  void cancelEnds(Cancel& cancel) noexcept;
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
  // nothing), holding nothing of the watch's but at kMarksRequest; a test
  // stops the call there, or signals the call's own thread there.
  enum class Step {
    kComesIn,     // numbered, before it waits for the object or runs
    kWaits,       // about to sleep for the queue or a descriptor (any call)
    kWaitEnded,   // had the queue or a descriptor after a wait, before it goes on
    kRequestGoes, // a request of its own holds the queue, about to go
    kEnds,        // ending, still running (what it leaves is there)
    // The one step taken holding the watch's own lock: a request of its own
    // being marked (only a signal handler's cancel may come there).
    kMarksRequest,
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
  // No cancel holds calls back.
  static constexpr std::uint64_t kNoneHeld = ~std::uint64_t{0};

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
  // The steps of a call that take the lock. waitsForObject: whether a
  // cancel made before the call holds it back.
  bool waitsForObject(odbcCallEntry& entry) noexcept;
  bool callRunsAfterWaiting(odbcCallEntry& entry) noexcept;
  void consumedCallEnds(odbcCallEntry& entry) noexcept;
  odbcObject::CallWay defersHolding(odbcCallEntry& entry) noexcept;
  odbcObject::CallWay gatedHolding(odbcCallEntry& entry) noexcept;
  void awaitNotedBegun() noexcept;
  void notedBegins(const Cancel& cancel) noexcept;
  void noteGone() noexcept;
  void callEndsSlowly(const odbcCallEntry& entry, bool madeWork) noexcept;
  void callEndsNamed(const odbcCallEntry& entry, bool madeWork) noexcept;
  void keepsWorkOf(std::uint64_t number, bool madeWork) noexcept;
  bool consumesRunningCall() noexcept;
  Seen seenHeld(const Cancel& cancel) const noexcept;
  bool runningCallCancelled() const noexcept;
  // Under the lock: whether a cancel made before the call numbered so (one
  // that did not count it) holds it back.
  bool heldBack(std::uint64_t number) const noexcept {
    return heldAbove_.load(std::memory_order_relaxed) < number;
  }
  void publishHeld() noexcept;
  bool holdsNoMore(Cancel& cancel) noexcept;
  void wakeDeferring(bool wake) noexcept;

  // The watch's own lock: no signal handler ever takes it.
  using Lock = std::mutex;
  void changed(std::unique_lock<Lock>& hold) noexcept;
  // Wakes the cancels asleep in the object's lock (awaitObjectLock) to look
  // again. The watchers' count is read after the change, and a cancel
  // counts itself before it looks: one of the two sees the other.
  void changedUnlocked() noexcept {
    if (watchers_.load(std::memory_order_seq_cst) != 0) objectLock_->nudge();
  }

  PiCoRecursiveLock* objectLock_ = nullptr;
  unsigned bornIn_ = odbcinside::generation();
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
  std::atomic<unsigned> cancelsPending_{0};
  // 1 from a handler's note to the begin of its cancel (a futex word the
  // calls kept outside sleep on), else 0.
  std::atomic<unsigned> noted_{0};
  // The calls numbered above it defer: the last call that had come in when
  // the first cancel still holding calls back was made (0 while a cancel
  // begins), written under the lock and read without it as calls come in.
  std::atomic<std::uint64_t> heldAbove_{kNoneHeld};
  // A futex word deferring calls sleep on: moved whenever a cancel lets
  // calls go.
  std::atomic<unsigned> holdsMoved_{0};

  Lock lock_;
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
  // A call opened work and ended while a noted cancel was still to begin:
  // it stands against that cancel.
  bool notedKept_ = false;
  // The pending cancels, in the order they began, and the calls asleep
  // deferring to them.
  Cancel* firstPending_ = nullptr;
  Cancel* lastPending_ = nullptr;
  unsigned deferring_ = 0;
};

#pragma once
// What a cancel of a statement reads, holding no object lock: which call of
// the statement runs, whether it waits (for the connection's work queue, or
// for a lock other work holds) or has a request at the host, and whether a
// cancel has ended it. Kept under a small lock of its own, taken last (the
// calls mark it holding their statement's lock, a request holding the queue
// too) and held for nothing else; a call's own entering, running and ending
// write atomics alone, as every call on a statement passes there.
//
// A cancel ends the call running when it is made, if ODBC lets it (and
// never one that comes after it): at the host through the host's cancel;
// in the driver at the call's next wait or request, where the call answers
// HY008 and sends nothing more, then does the idle statement's work itself
// (odbcCallEntry). With no call running, the calls waiting for the
// statement end so once they have it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "frame/odbcObject.hpp"

class RequestWatch {
 public:
  // ---- the calls made through the object's handle. Each is numbered as it
  // comes in, before it waits for the object's lock, so a cancel can tell
  // the calls under way when it was made from those that come after it. One
  // that had the lock at once runs from there on; one that waited runs once
  // its begin is done (callRuns), unless a cancel made while it waited ended
  // it (false: it answers HY008 without doing anything).
  void callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept {
    entry.number = entered_.fetch_add(1, std::memory_order_acq_rel) + 1;
    entry.cancellable = cancellable;
    if (!locked) return waitsForObject(entry);
    runs(entry);
    changedUnlocked();
  }
  bool callRuns(odbcCallEntry& entry) noexcept {
    // Had at once: ended only while its begin waited for a lock (lockWaitEnds).
    if (entry.ran) return consumedCall_.load(std::memory_order_acquire) != entry.number;
    return callRunsAfterWaiting(entry);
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
    if (entry.waiting || madeWork || !entry.ran) return callEndsNoted(entry, madeWork);
    running_.store(entry.outer, std::memory_order_release);
    changedUnlocked();
  }

  // ---- the running call's waits and requests
  // A wait for a lock that other work holds; a cancel made meanwhile ends
  // the call once it has the lock (callRuns).
  void lockWaitBegins() noexcept;
  void lockWaitEnds() noexcept;
  enum class QueueWait {
    kPlain,      // no call of the object's that a cancel ends: wait as long as it takes
    kWatched,    // wait in slices, asking queueWaitGoesOn between them
    kCancelled,  // the running call was cancelled: it waits for nothing
  };
  QueueWait queueWaitBegins() noexcept;
  // False once a cancel has ended the waiting call (the wait is over then).
  bool queueWaitGoesOn() noexcept;
  void queueWaitEnds() noexcept;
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
    std::uint64_t target = 0;       // the running call it ends, if any
    // No call ran, but calls waited for the object: each ends with HY008
    // once it has it.
    bool targetsWaiting = false;
  };
  Cancel cancelBegins() noexcept;
  enum class Seen {
    kIdleCancel,   // another cancel is doing the idle statement's work
    kLeftToCalls,  // the calls it ends answer HY008 and end the work themselves
    kAtHost,       // a request the cancel may ask the host to end is there
    kWait,         // the call it ends still works: look again later
    kIdle,         // nothing it ends works: take the lock and do the idle work
    kGiveUp,       // a call made after it holds the object for long: nothing to do
  };
  Seen seen(const Cancel& cancel) noexcept;
  // What seen() gives once something changed, or once `limit` has passed.
  Seen awaitChange(const Cancel& cancel, std::chrono::milliseconds limit) noexcept;
  // Whether the cursor or dialogue the object holds now was left by a call
  // the cancel must leave alone: one running when it was made, or one made
  // after it.
  bool workProtectedFrom(const Cancel& cancel) noexcept;

  // Whether the running call waits for the connection's queue or a lock
  // (tests wait for it).
  bool callWaits() noexcept;

 private:
  // The running call: its number and whether a cancel may end it, in one
  // word, so a cancel never reads the one without the other.
  static std::uint64_t word(std::uint64_t number, bool cancellable) noexcept {
    return number << 1 | (cancellable ? 1u : 0u);
  }
  void runs(odbcCallEntry& entry) noexcept {
    entry.ran = true;
    entry.outer = running_.load(std::memory_order_relaxed);
    running_.store(word(entry.number, entry.cancellable), std::memory_order_release);
  }
  // The steps of a call that take the lock: it waits for the object, it was
  // ended by a cancel, it leaves work or ends without having run.
  void waitsForObject(odbcCallEntry& entry) noexcept;
  bool callRunsAfterWaiting(odbcCallEntry& entry) noexcept;
  void consumedCallEnds(odbcCallEntry& entry) noexcept;
  void callEndsNoted(const odbcCallEntry& entry, bool madeWork) noexcept;
  void parks(bool parked) noexcept;
  bool consumesRunningCall() noexcept;
  Seen seenHeld(const Cancel& cancel) const noexcept;
  bool runningCallCancelled() const noexcept;
  void changed(std::unique_lock<std::mutex>& hold) noexcept;
  // A call's own steps take no lock: a cancel that waits for a change is
  // woken when there is one (and looks again every few milliseconds).
  void changedUnlocked() noexcept {
    if (watchers_.load(std::memory_order_acquire) != 0) change_.notify_all();
  }

  // The calls' own steps (entering, running, ending) write these without
  // the lock: the numbering, the running call, and the call a cancel ended
  // (written by that call's own thread, under the lock, and read by it).
  std::atomic<std::uint64_t> entered_{0};
  std::atomic<std::uint64_t> running_{0};  // word(number, cancellable); 0: none of its handle's
  std::atomic<std::uint64_t> consumedCall_{0};  // ended by a cancel: it unwinds
  std::atomic<unsigned> watchers_{0};       // cancels waiting for a change

  std::mutex lock_;
  std::condition_variable change_;
  bool atHost_ = false;
  bool idleCancel_ = false;
  unsigned waitingCancellable_ = 0;  // cancellable calls waiting for the object
  std::uint64_t parkedCall_ = 0;     // the running call waits for the queue or a lock
  std::uint64_t cancels_ = 0;
  std::uint64_t cancelTarget_ = 0;      // the running call the last cancel ended
  std::uint64_t cancelUpTo_ = 0;        // waiting calls up to this one end with HY008
  std::uint64_t cancelUpToNumber_ = 0;  // made by this cancel
  std::uint64_t workOwner_ = 0;         // the call that left the cursor or dialogue
  std::uint64_t workOwnerEndCancels_ = 0;  // cancels made when it ended
};

#pragma once
// What a cancel of a statement reads, holding no object lock: which call of
// the statement runs, whether it waits (for the connection's work queue, or
// for a lock other work holds) or has a request at the host, and whether a
// cancel has ended it. Kept under a small lock of its own, taken last (the
// calls mark it holding their statement's lock, a request holding the queue
// too) and held for nothing else.
//
// A cancel ends the call running when it is made, if ODBC lets it (and
// never one that comes after it): at the host through the host's cancel;
// in the driver at the call's next wait or request, where the call answers
// HY008 and sends nothing more, then does the idle statement's work itself
// (odbcCallEntry). With no call running, the calls waiting for the
// statement end so once they have it.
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
  void callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept;
  bool callRuns(odbcCallEntry& entry) noexcept;
  // Whether a cancel ended the call (before it ran, or at a wait or request
  // of its own): it answers HY008, and ends the object's work (endsWork).
  bool callCancelled(odbcCallEntry& entry) noexcept;
  // The call ends (holding the object's lock, where it ran). madeWork: it
  // leaves the object with work it did not find there (an open cursor, a
  // data-at-execution dialogue), which no cancel made while it ran undoes.
  void callEnds(const odbcCallEntry& entry, bool madeWork) noexcept;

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
  void runs(odbcCallEntry& entry) noexcept;
  void parks(bool parked, std::unique_lock<std::mutex>& hold) noexcept;
  bool consumesRunningCall() noexcept;
  Seen seenHeld(const Cancel& cancel) const noexcept;
  bool runningCallCancelled() const noexcept;
  void changed(std::unique_lock<std::mutex>& hold) noexcept;

  std::mutex lock_;
  std::condition_variable change_;
  bool atHost_ = false;
  bool idleCancel_ = false;
  std::uint64_t entered_ = 0;        // calls come in so far
  unsigned waitingCancellable_ = 0;  // cancellable calls waiting for the object
  std::uint64_t running_ = 0;        // the call holding the object, if one of its handle's
  bool runningCancellable_ = false;
  bool runningParked_ = false;    // it waits for the queue or a lock
  bool runningConsumed_ = false;  // a cancel ended it: it unwinds
  std::uint64_t cancels_ = 0;
  std::uint64_t cancelTarget_ = 0;      // the running call the last cancel ended
  std::uint64_t cancelUpTo_ = 0;        // waiting calls up to this one end with HY008
  std::uint64_t cancelUpToNumber_ = 0;  // made by this cancel
  std::uint64_t workOwner_ = 0;         // the call that left the cursor or dialogue
  std::uint64_t workOwnerEndCancels_ = 0;  // cancels made when it ended
};

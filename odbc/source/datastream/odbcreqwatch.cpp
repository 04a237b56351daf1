// The watch a cancel reads of a statement's calls and requests.
#include "datastream/odbcreqwatch.hpp"

namespace {

std::uint64_t numberOf(std::uint64_t word) noexcept { return word >> 1; }
bool cancellableIn(std::uint64_t word) noexcept { return (word & 1) != 0; }

}  // namespace

void RequestWatch::changed(std::unique_lock<std::mutex>& hold) noexcept {
  hold.unlock();
  changedUnlocked();
}

// With the lock held, or on the running call's own thread.
bool RequestWatch::runningCallCancelled() const noexcept {
  const std::uint64_t now = running_.load(std::memory_order_acquire);
  return cancellableIn(now) && numberOf(now) == cancelTarget_;
}

// With the lock held, on the running call's thread: the call, ended by a
// cancel, stops here.
bool RequestWatch::consumesRunningCall() noexcept {
  if (!runningCallCancelled()) return false;
  consumedCall_.store(numberOf(running_.load(std::memory_order_relaxed)), std::memory_order_release);
  parkedCall_ = 0;
  return true;
}

void RequestWatch::waitsForObject(odbcCallEntry& entry) noexcept {
  if (!entry.cancellable) return;
  std::lock_guard<std::mutex> hold(lock_);
  entry.waiting = true;
  ++waitingCancellable_;
}

bool RequestWatch::callRunsAfterWaiting(odbcCallEntry& entry) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (entry.waiting) {
    entry.waiting = false;
    --waitingCancellable_;
    if (entry.number <= cancelUpTo_) {
      // The cancel was back at once and left its idle statement's work to
      // the calls it ended, unless a call after it left that work.
      entry.endsWork = workOwner_ <= cancelUpTo_ && workOwnerEndCancels_ < cancelUpToNumber_;
      return false;
    }
  }
  runs(entry);
  changed(hold);
  return true;
}

// Ended at a wait or a request of its own: whatever it found or left,
// nothing of it goes on. The requests of that work are the cancel's own:
// neither refused nor another cancel's to end.
void RequestWatch::consumedCallEnds(odbcCallEntry& entry) noexcept {
  entry.endsWork = true;
  running_.store(word(entry.number, false), std::memory_order_release);
}

// The running call is let go before its work is noted: a cancel made in
// between finds the call over, and the work it left noted as a running
// call's (the cancel's idle work waits for the statement's lock, which the
// call holds until this is done).
void RequestWatch::callEndsNoted(const odbcCallEntry& entry, bool madeWork) noexcept {
  if (entry.waiting) {
    std::lock_guard<std::mutex> hold(lock_);
    --waitingCancellable_;
  }
  if (!entry.ran) return;
  running_.store(entry.outer, std::memory_order_release);
  if (madeWork) {
    std::lock_guard<std::mutex> hold(lock_);
    workOwner_ = entry.number;
    workOwnerEndCancels_ = cancels_;
  }
  changedUnlocked();
}

void RequestWatch::parks(bool parked) noexcept {
  const std::uint64_t now = running_.load(std::memory_order_relaxed);
  if (now == 0) return;
  parkedCall_ = parked ? numberOf(now) : 0;
}

void RequestWatch::lockWaitBegins() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  parks(true);
  changed(hold);
}

void RequestWatch::lockWaitEnds() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (!consumesRunningCall()) parks(false);
  changed(hold);
}

RequestWatch::QueueWait RequestWatch::queueWaitBegins() noexcept {
  if (!cancellableIn(running_.load(std::memory_order_relaxed))) return QueueWait::kPlain;
  std::unique_lock<std::mutex> hold(lock_);
  if (consumesRunningCall()) {
    changed(hold);
    return QueueWait::kCancelled;
  }
  parks(true);
  changed(hold);
  return QueueWait::kWatched;
}

bool RequestWatch::queueWaitGoesOn() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (!consumesRunningCall()) return true;
  changed(hold);
  return false;
}

void RequestWatch::queueWaitEnds() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  parks(false);
  changed(hold);
}

bool RequestWatch::requestHoldsQueue() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (consumesRunningCall()) {
    changed(hold);
    return false;
  }
  atHost_ = true;
  changed(hold);
  return true;
}

void RequestWatch::requestDone() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  atHost_ = false;
  changed(hold);
}

void RequestWatch::idleCancelBegins() noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  idleCancel_ = true;
}

void RequestWatch::idleCancelEnds() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  idleCancel_ = false;
  changed(hold);
}

RequestWatch::Cancel RequestWatch::cancelBegins() noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  Cancel cancel;
  cancel.number = ++cancels_;
  cancel.lastEntered = entered_.load(std::memory_order_acquire);
  const std::uint64_t now = running_.load(std::memory_order_acquire);
  if (now != 0) {
    if (cancellableIn(now)) cancel.target = cancelTarget_ = numberOf(now);
  } else if (waitingCancellable_ > 0) {
    cancel.targetsWaiting = true;
    cancelUpTo_ = cancel.lastEntered;
    cancelUpToNumber_ = cancel.number;
  }
  return cancel;
}

RequestWatch::Seen RequestWatch::seenHeld(const Cancel& cancel) const noexcept {
  if (idleCancel_) return Seen::kIdleCancel;
  if (cancel.targetsWaiting) return Seen::kLeftToCalls;
  const std::uint64_t running = numberOf(running_.load(std::memory_order_acquire));
  const bool parked = running != 0 && parkedCall_ == running;
  if (cancel.target != 0 && running == cancel.target) {
    // Ended, or ending at the end of its wait: it ends the work itself.
    if (consumedCall_.load(std::memory_order_acquire) == running || parked) return Seen::kLeftToCalls;
    return atHost_ ? Seen::kAtHost : Seen::kWait;
  }
  // Nothing the cancel ends runs. A call that came after it is left alone:
  // its request is never cancelled, and a long wait of its own ends the
  // cancel's business.
  if (running > cancel.lastEntered) return atHost_ || parked ? Seen::kGiveUp : Seen::kIdle;
  // The connection's own work on the object (no call of its handle runs).
  if (atHost_ && running == 0) return Seen::kAtHost;
  return Seen::kIdle;
}

RequestWatch::Seen RequestWatch::seen(const Cancel& cancel) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return seenHeld(cancel);
}

RequestWatch::Seen RequestWatch::awaitChange(const Cancel& cancel, std::chrono::milliseconds limit) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  const Seen before = seenHeld(cancel);
  watchers_.fetch_add(1, std::memory_order_acq_rel);
  change_.wait_for(hold, limit, [&] { return seenHeld(cancel) != before; });
  watchers_.fetch_sub(1, std::memory_order_acq_rel);
  return seenHeld(cancel);
}

bool RequestWatch::workProtectedFrom(const Cancel& cancel) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return workOwner_ > cancel.lastEntered || workOwnerEndCancels_ >= cancel.number;
}

bool RequestWatch::callWaits() noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  const std::uint64_t running = numberOf(running_.load(std::memory_order_acquire));
  return running != 0 && parkedCall_ == running;
}

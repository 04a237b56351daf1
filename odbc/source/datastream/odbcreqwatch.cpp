// The watch a cancel reads of a statement's calls and requests.
#include "datastream/odbcreqwatch.hpp"

void RequestWatch::changed(std::unique_lock<std::mutex>& hold) noexcept {
  hold.unlock();
  change_.notify_all();
}

bool RequestWatch::runningCallCancelled() const noexcept {
  return running_ != 0 && runningCancellable_ && running_ == cancelTarget_;
}

// With the lock held: the running call, ended by a cancel, stops here.
bool RequestWatch::consumesRunningCall() noexcept {
  if (!runningCallCancelled()) return false;
  runningConsumed_ = true;
  runningParked_ = false;
  return true;
}

void RequestWatch::runs(odbcCallEntry& entry) noexcept {
  entry.ran = true;
  entry.outer = running_;
  entry.outerCancellable = runningCancellable_;
  running_ = entry.number;
  runningCancellable_ = entry.cancellable;
  runningParked_ = false;
  runningConsumed_ = false;
}

void RequestWatch::callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  entry.number = ++entered_;
  entry.cancellable = cancellable;
  if (locked) {
    runs(entry);
    changed(hold);
    return;
  }
  entry.waiting = cancellable;
  if (cancellable) ++waitingCancellable_;
}

bool RequestWatch::callRuns(odbcCallEntry& entry) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  // Ended while its begin waited for a lock (lockWaitEnds).
  if (entry.ran) return !(running_ == entry.number && runningConsumed_);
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

bool RequestWatch::callCancelled(odbcCallEntry& entry) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  if (!entry.ran) return true;  // ended before it ran (callRuns)
  if (running_ != entry.number || !runningConsumed_) return false;
  // Ended at a wait or a request of its own: whatever it found or left,
  // nothing of it goes on. The requests of that work are the cancel's own:
  // neither refused nor another cancel's to end.
  entry.endsWork = true;
  runningCancellable_ = false;
  return true;
}

void RequestWatch::callEnds(const odbcCallEntry& entry, bool madeWork) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (entry.waiting) --waitingCancellable_;
  if (entry.ran) {
    running_ = entry.outer;
    runningCancellable_ = entry.outerCancellable;
    runningParked_ = false;
    runningConsumed_ = false;
    if (madeWork) {
      workOwner_ = entry.number;
      workOwnerEndCancels_ = cancels_;
    }
  }
  changed(hold);
}

void RequestWatch::parks(bool parked, std::unique_lock<std::mutex>& hold) noexcept {
  if (running_ == 0) return;
  runningParked_ = parked;
  changed(hold);
}

void RequestWatch::lockWaitBegins() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  parks(true, hold);
}

void RequestWatch::lockWaitEnds() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  consumesRunningCall();
  parks(false, hold);
}

RequestWatch::QueueWait RequestWatch::queueWaitBegins() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (running_ == 0 || !runningCancellable_) return QueueWait::kPlain;
  if (consumesRunningCall()) {
    changed(hold);
    return QueueWait::kCancelled;
  }
  parks(true, hold);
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
  parks(false, hold);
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
  cancel.lastEntered = entered_;
  if (running_ != 0) {
    if (runningCancellable_) cancel.target = cancelTarget_ = running_;
  } else if (waitingCancellable_ > 0) {
    cancel.targetsWaiting = true;
    cancelUpTo_ = entered_;
    cancelUpToNumber_ = cancel.number;
  }
  return cancel;
}

RequestWatch::Seen RequestWatch::seenHeld(const Cancel& cancel) const noexcept {
  if (idleCancel_) return Seen::kIdleCancel;
  if (cancel.targetsWaiting) return Seen::kLeftToCalls;
  if (cancel.target != 0 && running_ == cancel.target) {
    // Ended, or ending at the end of its wait: it ends the work itself.
    if (runningConsumed_ || runningParked_) return Seen::kLeftToCalls;
    return atHost_ ? Seen::kAtHost : Seen::kWait;
  }
  // Nothing the cancel ends runs. A call that came after it is left alone:
  // its request is never cancelled, and a long wait of its own ends the
  // cancel's business.
  if (running_ > cancel.lastEntered) return atHost_ || runningParked_ ? Seen::kGiveUp : Seen::kIdle;
  // The connection's own work on the object (no call of its handle runs).
  if (atHost_ && running_ == 0) return Seen::kAtHost;
  return Seen::kIdle;
}

RequestWatch::Seen RequestWatch::seen(const Cancel& cancel) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return seenHeld(cancel);
}

RequestWatch::Seen RequestWatch::awaitChange(const Cancel& cancel, std::chrono::milliseconds limit) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  const Seen before = seenHeld(cancel);
  change_.wait_for(hold, limit, [&] { return seenHeld(cancel) != before; });
  return seenHeld(cancel);
}

bool RequestWatch::workProtectedFrom(const Cancel& cancel) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return workOwner_ > cancel.lastEntered || workOwnerEndCancels_ >= cancel.number;
}

bool RequestWatch::callWaits() noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return runningParked_;
}

// The watch a cancel reads of a statement's calls and requests.
#include "datastream/odbcreqwatch.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

std::uint64_t numberOf(std::uint64_t word) noexcept { return word >> 1; }
bool cancellableIn(std::uint64_t word) noexcept { return (word & 1) != 0; }

}  // namespace

std::atomic<void (*)(RequestWatch&, RequestWatch::Step)> RequestWatch::stepHook_{nullptr};

void RequestWatch::setStepHookForTesting(void (*hook)(RequestWatch& watch, Step step)) noexcept {
  stepHook_.store(hook, std::memory_order_release);
}

void RequestWatch::changed(std::unique_lock<std::mutex>& hold) noexcept {
  hold.unlock();
  changedUnlocked();
}

// With the lock held, or on the running call's own thread.
bool RequestWatch::runningCallCancelled() const noexcept {
  const std::uint64_t now = running_.load(std::memory_order_acquire);
  return now != kStarting && cancellableIn(now) && numberOf(now) == cancelTarget_;
}

// With the lock held, on the running call's thread: the call, ended by a
// cancel, stops here.
bool RequestWatch::consumesRunningCall() noexcept {
  if (!runningCallCancelled()) return false;
  consumedCall_.store(numberOf(running_.load(std::memory_order_relaxed)), std::memory_order_release);
  parkedCall_ = 0;
  waker_ = Waker{};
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
      // The cancel left its idle statement's work to the calls it ended,
      // unless a call made after it began, or the call it named left that
      // work and it stands.
      entry.endsWork = maxStarted_.load(std::memory_order_acquire) <= cancelUpTo_ && keptThrough_ < cancelUpToNumber_;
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
  running_.store(word(entry.number, false), std::memory_order_seq_cst);
}

void RequestWatch::keepsWorkOf(std::uint64_t number, bool madeWork) noexcept {
  if (madeWork && cancelTarget_ == number && consumedCall_.load(std::memory_order_acquire) != number) {
    keptThrough_ = std::max(keptThrough_, cancelTargetCancel_);
  }
}

void RequestWatch::callEndsSlowly(const odbcCallEntry& entry, bool madeWork) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (entry.waiting) --waitingCancellable_;
  if (entry.ran) {
    running_.store(entry.outer, std::memory_order_seq_cst);
    keepsWorkOf(entry.number, madeWork);
  }
  changed(hold);
}

// A cancel named the call while it ran (or is naming its target): under the
// lock the name is settled. What the call opened stands against that
// cancel; anything else it found open the cancel ends once it is over.
void RequestWatch::callEndsNamed(const odbcCallEntry& entry, bool madeWork) noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  keepsWorkOf(entry.number, madeWork);
  changed(hold);
}

// Had the lock at once, but a cancel made before it is pending: not running
// after all (the mark goes), counted among the calls that wait.
odbcObject::CallWay RequestWatch::defersHolding(odbcCallEntry& entry) noexcept {
  running_.store(entry.outer, std::memory_order_seq_cst);
  waitsForObject(entry);
  changedUnlocked();
  return odbcObject::CallWay::kDefers;
}

void RequestWatch::awaitCancelsBefore() noexcept {
  for (unsigned pending; (pending = cancelsPending_.load(std::memory_order_acquire)) != 0;) {
    syscall(SYS_futex, reinterpret_cast<int*>(&cancelsPending_), FUTEX_WAIT_PRIVATE, pending, nullptr, nullptr, 0);
  }
}

void RequestWatch::cancelEnds() noexcept {
  if (cancelsPending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    syscall(SYS_futex, reinterpret_cast<int*>(&cancelsPending_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
}

RequestWatch::Wait RequestWatch::waitBegins(Waker waker) noexcept {
  const std::uint64_t now = running_.load(std::memory_order_relaxed);
  if (now == kStarting || !cancellableIn(now)) return Wait::kPlain;
  std::unique_lock<std::mutex> hold(lock_);
  if (consumesRunningCall()) {
    changed(hold);
    return Wait::kCancelled;
  }
  parkedCall_ = numberOf(now);
  waker_ = waker;
  changed(hold);
  return Wait::kWatched;
}

bool RequestWatch::waitGoesOn() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (!consumesRunningCall()) return true;
  changed(hold);
  return false;
}

void RequestWatch::waitEnds() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  parkedCall_ = 0;
  waker_ = Waker{};
  changed(hold);
  step(*this, Step::kWaitEnded);
}

bool RequestWatch::requestHoldsQueue() noexcept {
  std::unique_lock<std::mutex> hold(lock_);
  if (consumesRunningCall()) {
    changed(hold);
    return false;
  }
  atHost_ = true;
  changed(hold);
  step(*this, Step::kRequestGoes);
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

// Whatever came in before the cancel is running, waiting, or over when it
// looks: the calls come in before they run, and one that had the lock at
// once marks that it is about to run before it takes its number.
RequestWatch::Cancel RequestWatch::cancelBegins() noexcept {
  // Pending before it looks: a call that comes in after the look defers.
  cancelsPending_.fetch_add(1, std::memory_order_seq_cst);
  std::lock_guard<std::mutex> hold(lock_);
  Cancel cancel;
  cancel.number = ++cancels_;
  target_.store(kTargetPending, std::memory_order_seq_cst);
  cancel.lastEntered = entered_.load(std::memory_order_seq_cst);
  std::uint64_t now = running_.load(std::memory_order_seq_cst);
  while (now == kStarting) {
    std::this_thread::yield();  // a few instructions away from its number
    now = running_.load(std::memory_order_seq_cst);
  }
  cancel.running = numberOf(now);
  if (now != 0 && cancellableIn(now)) {
    cancel.target = cancelTarget_ = numberOf(now);
    cancelTargetCancel_ = cancel.number;
    // Asleep in a wait: woken to find itself ended.
    if (parkedCall_ == cancel.target && waker_.wake != nullptr) waker_.wake(waker_.what);
  }
  target_.store(cancelTarget_, std::memory_order_seq_cst);
  cancelUpTo_ = cancel.lastEntered;
  cancelUpToNumber_ = cancel.number;
  cancel.endsWaiting = waitingCancellable_ > 0;
  return cancel;
}

RequestWatch::Seen RequestWatch::seenHeld(const Cancel& cancel) const noexcept {
  if (idleCancel_) return Seen::kIdleCancel;
  const std::uint64_t now = running_.load(std::memory_order_seq_cst);
  if (now == kStarting) return Seen::kWait;
  const std::uint64_t running = numberOf(now);
  if (cancel.target != 0 && running == cancel.target) {
    // Ended, or ending at the end of its wait: it ends the work itself.
    if (consumedCall_.load(std::memory_order_acquire) == running || parkedCall_ == running) {
      return Seen::kLeftToCalls;
    }
    return atHost_ ? Seen::kAtHost : Seen::kWait;
  }
  // A call made after the cancel has begun (it deferred otherwise): what
  // it finds or leaves is not the cancel's to end.
  if (maxStarted_.load(std::memory_order_acquire) > cancel.lastEntered) return Seen::kGiveUp;
  if (cancel.endsWaiting) return Seen::kLeftToCalls;
  // A call the cancel cannot end (or a later one that it cannot end
  // either), or the connection's own work on the object (no call of its
  // handle runs, its lock held): never the host's cancel, the cancel waits
  // for it.
  return running != 0 ? Seen::kWait : Seen::kIdle;
}

RequestWatch::Seen RequestWatch::seen(const Cancel& cancel) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return seenHeld(cancel);
}

bool RequestWatch::awaitObjectLock(const Cancel& cancel, Seen now) noexcept {
  watchers_.fetch_add(1, std::memory_order_seq_cst);
  const bool took = objectLock_->lock_unless([&] { return seen(cancel) != now; });
  watchers_.fetch_sub(1, std::memory_order_acq_rel);
  return took;
}

bool RequestWatch::workProtectedFrom(const Cancel& cancel) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return maxStarted_.load(std::memory_order_acquire) > cancel.lastEntered || keptThrough_ >= cancel.number;
}

unsigned RequestWatch::callsWaitingForObject() noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  return waitingCancellable_;
}

bool RequestWatch::callWaits() noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  const std::uint64_t running = numberOf(running_.load(std::memory_order_acquire));
  return running != 0 && parkedCall_ == running;
}

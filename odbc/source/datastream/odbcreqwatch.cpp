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

void RequestWatch::changed(std::unique_lock<Lock>& hold) noexcept {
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

// A cancel made since the call came in counted it, but found it neither
// running nor waiting: it learns that the call waits now (and leaves the
// idle work to it, as to the calls waiting when it was made). While a noted
// cancel is still to begin, the call does not come in: it waits outside.
bool RequestWatch::waitsForObject(odbcCallEntry& entry) noexcept {
  std::unique_lock<Lock> hold(lock_);
  if (noted_.load(std::memory_order_seq_cst) != 0) {
    entry.gated = true;
    return true;
  }
  entry.waiting = true;
  ++waitingCancellable_;
  const bool held = heldBack(entry.number);
  bool told = false;
  for (Cancel* c = lastPending_; c != nullptr && c->lastEntered >= entry.number; c = c->earlier_) {
    told = told || !c->waiterCame_;
    c->waiterCame_ = true;
  }
  if (told) changed(hold);
  return held;
}

bool RequestWatch::callRunsAfterWaiting(odbcCallEntry& entry) noexcept {
  std::unique_lock<Lock> hold(lock_);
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
  if (!madeWork || consumedCall_.load(std::memory_order_acquire) == number) return;
  if (cancelTarget_ == number) keptThrough_ = std::max(keptThrough_, cancelTargetCancel_);
  if (noted_.load(std::memory_order_seq_cst) != 0) notedKept_ = true;
}

void RequestWatch::callEndsSlowly(const odbcCallEntry& entry, bool madeWork) noexcept {
  std::unique_lock<Lock> hold(lock_);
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
  std::unique_lock<Lock> hold(lock_);
  keepsWorkOf(entry.number, madeWork);
  changed(hold);
}

// Had the lock at once, but a cancel made before it may hold it back: not
// running after all (the mark goes first, as a cancel that is beginning
// waits for it with the lock held), counted among the calls that wait.
odbcObject::CallWay RequestWatch::defersHolding(odbcCallEntry& entry) noexcept {
  running_.store(entry.outer, std::memory_order_seq_cst);
  waitsForObject(entry);
  changedUnlocked();
  return odbcObject::CallWay::kDefers;
}

// Had the lock at once while a noted cancel is still to begin: not running
// after all, and not come in yet either (it lets the lock go and waits
// outside, awaitCancelsBefore).
odbcObject::CallWay RequestWatch::gatedHolding(odbcCallEntry& entry) noexcept {
  running_.store(entry.outer, std::memory_order_seq_cst);
  entry.gated = true;
  changedUnlocked();
  return odbcObject::CallWay::kDefers;
}

void RequestWatch::awaitNotedBegun() noexcept {
  while (noted_.load(std::memory_order_seq_cst) != 0) {
    syscall(SYS_futex, reinterpret_cast<int*>(&noted_), FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

// Asleep while a cancel made before the call (one that did not count it)
// holds the calls after it back. A cancel made after it, or one on its way
// to the host, keeps nobody. A call kept outside by a noted cancel comes in
// once that cancel has begun, numbered anew: after it.
void RequestWatch::awaitCancelsBefore(odbcCallEntry& entry) noexcept {
  while (entry.gated) {
    awaitNotedBegun();
    entry.gated = false;
    entry.number = entered_.fetch_add(1, std::memory_order_seq_cst) + 1;
    step(*this, Step::kComesIn);
    if (!waitsForObject(entry)) return;
  }
  std::unique_lock<Lock> hold(lock_);
  while (heldBack(entry.number)) {
    const unsigned moved = holdsMoved_.load(std::memory_order_relaxed);
    ++deferring_;
    hold.unlock();
    syscall(SYS_futex, reinterpret_cast<int*>(&holdsMoved_), FUTEX_WAIT_PRIVATE, moved, nullptr, nullptr, 0);
    hold.lock();
    --deferring_;
  }
}

// The pending cancels began in the order of their lastEntered: the first
// that holds calls back holds the most.
void RequestWatch::publishHeld() noexcept {
  const Cancel* c = firstPending_;
  while (c != nullptr && !c->holds_) c = c->later_;
  heldAbove_.store(c != nullptr ? c->lastEntered : kNoneHeld, std::memory_order_seq_cst);
}

// Whether calls asleep deferring may have to wake.
bool RequestWatch::holdsNoMore(Cancel& cancel) noexcept {
  if (!cancel.holds_) return false;
  cancel.holds_ = false;
  publishHeld();
  holdsMoved_.fetch_add(1, std::memory_order_release);
  return deferring_ != 0;
}

void RequestWatch::wakeDeferring(bool wake) noexcept {
  if (wake) syscall(SYS_futex, reinterpret_cast<int*>(&holdsMoved_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void RequestWatch::cancelGoesToHost(Cancel& cancel) noexcept {
  bool wake = false;
  {
    std::lock_guard<Lock> hold(lock_);
    wake = holdsNoMore(cancel);
  }
  wakeDeferring(wake);
}

void RequestWatch::cancelBackFromHost(Cancel& cancel) noexcept {
  std::lock_guard<Lock> hold(lock_);
  cancel.holds_ = true;
  publishHeld();
}

void RequestWatch::cancelEnds(Cancel& cancel) noexcept {
  // A noted cancel's begin that found none to begin never listed itself.
  if (cancel.listed_) {
    bool wake = false;
    {
      std::lock_guard<Lock> hold(lock_);
      wake = holdsNoMore(cancel);
      (cancel.earlier_ != nullptr ? cancel.earlier_->later_ : firstPending_) = cancel.later_;
      (cancel.later_ != nullptr ? cancel.later_->earlier_ : lastPending_) = cancel.earlier_;
      cancel.earlier_ = cancel.later_ = nullptr;
      cancel.listed_ = false;
    }
    wakeDeferring(wake);
  }
  cancelsPending_.fetch_sub(1, std::memory_order_acq_rel);
}

RequestWatch::Wait RequestWatch::waitBegins(Waker waker) noexcept {
  const std::uint64_t now = running_.load(std::memory_order_relaxed);
  if (now == kStarting || !cancellableIn(now)) {
    step(*this, Step::kWaits);
    return Wait::kPlain;
  }
  std::unique_lock<Lock> hold(lock_);
  if (consumesRunningCall()) {
    changed(hold);
    return Wait::kCancelled;
  }
  parkedCall_ = numberOf(now);
  waker_ = waker;
  changed(hold);
  step(*this, Step::kWaits);
  return Wait::kWatched;
}

bool RequestWatch::waitGoesOn() noexcept {
  std::unique_lock<Lock> hold(lock_);
  if (!consumesRunningCall()) return true;
  changed(hold);
  return false;
}

void RequestWatch::waitEnds() noexcept {
  std::unique_lock<Lock> hold(lock_);
  parkedCall_ = 0;
  waker_ = Waker{};
  changed(hold);
  step(*this, Step::kWaitEnded);
}

bool RequestWatch::requestHoldsQueue() noexcept {
  std::unique_lock<Lock> hold(lock_);
  step(*this, Step::kMarksRequest);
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
  std::unique_lock<Lock> hold(lock_);
  atHost_ = false;
  changed(hold);
}

void RequestWatch::idleCancelBegins() noexcept {
  std::lock_guard<Lock> hold(lock_);
  idleCancel_ = true;
}

void RequestWatch::idleCancelEnds() noexcept {
  std::unique_lock<Lock> hold(lock_);
  idleCancel_ = false;
  changed(hold);
}

// Whatever came in before the cancel is running, waiting, or over when it
// looks: the calls come in before they run, and one that had the lock at
// once marks that it is about to run before it takes its number.
void RequestWatch::cancelBegins(Cancel& cancel, bool noted) noexcept {
  // Pending before it looks: a call that comes in after the look notes
  // that it starts, or defers.
  cancelsPending_.fetch_add(1, std::memory_order_seq_cst);
  std::lock_guard<Lock> hold(lock_);
  if (noted && noted_.load(std::memory_order_seq_cst) == 0) {
    cancel.nothingNoted = true;
    return;
  }
  cancel.number = ++cancels_;
  // Every call that comes in defers until the cancel knows which calls came
  // in before it: one it did not count then finds it among the cancels
  // that hold it back.
  heldAbove_.store(0, std::memory_order_seq_cst);
  target_.store(kTargetPending, std::memory_order_seq_cst);
  cancel.lastEntered = entered_.load(std::memory_order_seq_cst);
  if (noted) notedBegins(cancel);
  std::uint64_t now = running_.load(std::memory_order_seq_cst);
  while (now == kStarting) {
    std::this_thread::yield();  // a call on another thread, a few instructions away from its number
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
  // A handler may have noted another cancel since: the calls that end
  // tell it what they leave.
  if (noted_.load(std::memory_order_seq_cst) != 0) target_.store(kTargetPending, std::memory_order_seq_cst);
  cancelUpTo_ = cancel.lastEntered;
  cancelUpToNumber_ = cancel.number;
  cancel.endsWaiting = waitingCancellable_ > 0;
  cancel.earlier_ = lastPending_;
  (lastPending_ != nullptr ? lastPending_->later_ : firstPending_) = &cancel;
  lastPending_ = &cancel;
  cancel.listed_ = true;
  cancel.holds_ = true;
  publishHeld();
}

// Under the lock, the calls counted: the noted cancel begins here. The
// calls it kept outside come in after it (numbered past lastEntered, held
// back until it knows its work), and what a call that ended since left
// stands against it.
void RequestWatch::notedBegins(const Cancel& cancel) noexcept {
  noted_.store(0, std::memory_order_seq_cst);
  noteGone();
  if (notedKept_) keptThrough_ = std::max(keptThrough_, cancel.number);
  notedKept_ = false;
}

void RequestWatch::dropNote() noexcept {
  std::lock_guard<Lock> hold(lock_);
  if (noted_.exchange(0, std::memory_order_seq_cst) != 0) noteGone();
}

// The note, just cleared, no longer counts among the pending cancels, and
// the calls it kept outside go on.
void RequestWatch::noteGone() noexcept {
  cancelsPending_.fetch_sub(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<int*>(&noted_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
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
  if (cancel.endsWaiting || cancel.waiterCame_) return Seen::kLeftToCalls;
  // A call the cancel cannot end (or a later one that it cannot end
  // either), or the connection's own work on the object (no call of its
  // handle runs, its lock held): never the host's cancel, the cancel waits
  // for it.
  return running != 0 ? Seen::kWait : Seen::kIdle;
}

RequestWatch::Seen RequestWatch::seen(const Cancel& cancel) noexcept {
  std::lock_guard<Lock> hold(lock_);
  return seenHeld(cancel);
}

bool RequestWatch::awaitObjectLock(const Cancel& cancel, Seen now) noexcept {
  watchers_.fetch_add(1, std::memory_order_seq_cst);
  const bool took = objectLock_->lock_unless([&] { return seen(cancel) != now; });
  watchers_.fetch_sub(1, std::memory_order_acq_rel);
  return took;
}

bool RequestWatch::workProtectedFrom(const Cancel& cancel) noexcept {
  std::lock_guard<Lock> hold(lock_);
  return maxStarted_.load(std::memory_order_acquire) > cancel.lastEntered || keptThrough_ >= cancel.number;
}

unsigned RequestWatch::callsWaitingForObject() noexcept {
  std::lock_guard<Lock> hold(lock_);
  return waitingCancellable_;
}

bool RequestWatch::callWaits() noexcept {
  std::lock_guard<Lock> hold(lock_);
  const std::uint64_t running = numberOf(running_.load(std::memory_order_acquire));
  return running != 0 && parkedCall_ == running;
}

#pragma once
// Exclusive use of a connection's work queue for as long as the guard
// lives: no other statement of the connection sends in between. Guards nest
// (the queue's lock is recursive), so work that spans several exchanges
// holds one around them all; released also when an exception passes.
//
// A call of the object's that a cancel may end waits for the queue asleep
// until the queue is let go or the cancel wakes it, and gives the wait up
// once a cancel has ended it: the guard then holds nothing and is
// cancelled(), and the caller sends nothing.
#include "comm/PiCoServer.hpp"
#include "datastream/odbccomm.hpp"

class ExclusiveAccess {
 public:
  explicit ExclusiveAccess(odbcComm& comm) : comm_(comm), queue_(comm.queue) {
    if (queue_ == nullptr) return;
    if (!queue_->tryExclusiveAccess() && !waitForQueue()) return;
    held_ = true;
    ++comm_.exclusiveHeld;
  }
  ~ExclusiveAccess() {
    if (!held_) return;
    if (request_) comm_.requestWatch.requestDone();
    --comm_.exclusiveHeld;
    queue_->releaseExclusiveAccess();
  }
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

  // A cancel ended the call while it waited for the queue: nothing is held.
  bool cancelled() const { return cancelled_; }

  // From here to the end of the hold, the hold is that of a request of the
  // object's own, about to go and then at the host until its reply is
  // parsed: a cancel of the object may be sent to the host meanwhile. The
  // mark goes before the queue does, so a cancel never takes another
  // object's request for it. False when a cancel has ended the call before
  // the request went: nothing may be sent then.
  bool holdsRequest() noexcept {
    if (cancelled_) return false;
    if (!held_ || request_) return true;
    if (!comm_.requestWatch.requestHoldsQueue()) {
      cancelled_ = true;
      return false;
    }
    request_ = true;
    return true;
  }

 private:
  bool waitForQueue() {
    RequestWatch& watch = comm_.requestWatch;
    const RequestWatch::Waker waker{[](void* what) { static_cast<PiCoServerWorkQueue*>(what)->wakeExclusiveAccessWaiters(); },
                                    queue_};
    switch (watch.waitBegins(waker)) {
      case RequestWatch::Wait::kPlain:
        queue_->requestExclusiveAccess();
        return true;
      case RequestWatch::Wait::kCancelled:
        cancelled_ = true;
        return false;
      case RequestWatch::Wait::kWatched:
        break;
    }
    auto stop = [](void* what) { return !static_cast<RequestWatch*>(what)->waitGoesOn(); };
    if (!queue_->requestExclusiveAccessUnless(stop, &watch)) {
      cancelled_ = true;
      return false;
    }
    watch.waitEnds();
    return true;
  }

  odbcComm& comm_;
  PiCoServerWorkQueue* queue_;
  bool held_ = false;
  bool request_ = false;
  bool cancelled_ = false;
};

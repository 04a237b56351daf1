#pragma once
// Exclusive use of a connection's work queue for as long as the guard
// lives: no other statement of the connection sends in between. Guards nest
// (the queue's lock is recursive), so work that spans several exchanges
// holds one around them all; released also when an exception passes.
#include "comm/PiCoServer.hpp"
#include "datastream/odbccomm.hpp"

class ExclusiveAccess {
 public:
  explicit ExclusiveAccess(odbcComm& comm) : comm_(comm), queue_(comm.queue) {
    if (queue_ == nullptr) return;
    queue_->requestExclusiveAccess();
    ++comm_.exclusiveHeld;
  }
  ~ExclusiveAccess() {
    if (queue_ == nullptr) return;
    if (request_) comm_.requestWatch.requestDone();
    --comm_.exclusiveHeld;
    queue_->releaseExclusiveAccess();
  }
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

  // From here to the end of the hold, the hold is that of a request of the
  // object's own, about to go and then at the host until its reply is
  // parsed: a cancel of the object may be sent to the host meanwhile. The
  // mark goes before the queue does, so a cancel never takes another
  // object's request for it.
  void holdsRequest() noexcept {
    if (queue_ == nullptr || request_) return;
    request_ = true;
    comm_.requestWatch.requestHoldsQueue();
  }

 private:
  odbcComm& comm_;
  PiCoServerWorkQueue* queue_;
  bool request_ = false;
};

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
    --comm_.exclusiveHeld;
    queue_->releaseExclusiveAccess();
  }
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

 private:
  odbcComm& comm_;
  PiCoServerWorkQueue* queue_;
};

// The cancel request (0x1818) for the connection's host job, sent over an
// internal connection while another thread may be waiting for the host in
// a call on one of the connection's statements, and the route the cancel
// takes there.
#include "connection/odbcconn_cancel.hpp"

#include <cstring>
#include <mutex>
#include <new>

#include "connection/odbcconn.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "datastream/odbcreq.hpp"
#include "frame/odbctrcd.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

namespace {

constexpr std::uint16_t kCancelRequest = 0x1818;
constexpr std::uint16_t kJobIdentifier = 0x3826;
constexpr std::size_t kJobIdentifierLength = 26;

CONNECT_INFO* resolveConnection(SQLHDBC dbc) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  odbcObject* object = htoobj::resolve(handleValue(dbc), kKindDbc, rc);
  if (object == nullptr) return nullptr;
  object->addref();
  return static_cast<CONNECT_INFO*>(object);
}

}  // namespace

ScopeCancel::ScopeCancel(const CONNECT_INFO::CancelRoute& route, unsigned long systemCopy) {
  if (odbcInternalConnect(env_, dbc_, route, systemCopy) != SQL_SUCCESS) {
    result_ = odbcmsg::kOperationFailed;
    return;
  }
  CONNECT_INFO* internal = resolveConnection(dbc_);
  if (internal == nullptr) {
    result_ = odbcmsg::kOperationFailed;
    return;
  }
  {
    std::lock_guard<odbcRecursiveLock> hold(internal->ownLock);
    result_ = internal->beginRequest(odbcreq::kServerID, kCancelRequest, 0x80000000u, 80);
    if (result_ == 0) {
      result_ = internal->addVarStrParamNoXLate(kJobIdentifier, route.serverJob, kJobIdentifierLength);
    }
    if (result_ == 0) {
      ParameterPointers reply;
      result_ = internal->sendRcvDataStream(reply);
      if (result_ == 0 && reply.errorClass != 0 && reply.returnCode < 0) result_ = odbcmsg::kOperationFailed;
    }
  }
  odbcObject::release(internal);
}

ScopeCancel::~ScopeCancel() { odbcInternalDisconnect(env_, dbc_); }

unsigned int CONNECT_INFO::cancel() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.cancel");
  CancelRoute route;
  unsigned long systemCopy = 0;
  const RouteTaken taken = takeCancelRoute(route, systemCopy);
  if (taken == RouteTaken::kNoLink) return rc;  // nothing runs on the host for this connection
  if (taken == RouteTaken::kTaken) {
    // The copy of the system object goes to the internal connection, which
    // deletes it with itself.
    ScopeCancel scope(route, systemCopy);
    rc = scope.result();
  } else {
    rc = odbcmsg::kOperationFailed;
  }
  // The details stay on the internal connection: a host error stored here
  // would ask this connection's job for its texts while the cancelled call
  // is still waiting on it. The record goes on under the connection's lock,
  // as other threads read and clear its list under it; SQLCancel holds no
  // other lock here, and whoever holds this one holds it for one call.
  if (rc != 0) {
    std::lock_guard<odbcRecursiveLock> hold(ownLock);
    errList.vstoreError(odbcmsg::kOperationFailed);
    rc = odbcmsg::kOperationFailed;
  }
  return rc;
}

CONNECT_INFO::RouteTaken CONNECT_INFO::takeCancelRoute(CancelRoute& route, unsigned long& systemCopy) {
  systemCopy = 0;
  std::lock_guard<std::mutex> hold(cancelRouteLock_);
  if (!linkOpenForCancel_) return RouteTaken::kNoLink;
  if (cancelRoute_ == nullptr) return RouteTaken::kFailed;
  try {
    route = *cancelRoute_;
  } catch (const std::bad_alloc&) {
    return RouteTaken::kFailed;
  }
  // The system object is copied while the disconnect that would delete it
  // waits for this lock.
  unsigned long copy = 0;
  (void)tqzCO_CloneSystemObject(systemHandle, &copy);
  if (copy == 0) return RouteTaken::kFailed;
  systemCopy = copy;
  return RouteTaken::kTaken;
}

// Called once the connect has written everything the route copies, under
// the connection's lock.
void CONNECT_INFO::openCancelRoute() noexcept {
  std::unique_ptr<CancelRoute> route;
  try {
    route = std::make_unique<CancelRoute>();
    route->opt = opt;
    route->opt.TRACE = 0;  // the host traces belong to this connection's job
    if (system != nullptr && system->getSystemNameW() != nullptr) route->systemName = system->getSystemNameW();
    route->databaseName = databaseName;
    std::memcpy(route->serverJob, serverJob, sizeof route->serverJob);
  } catch (const std::bad_alloc&) {
    route.reset();  // a cancel then fails with 30306 rather than do nothing
  }
  std::lock_guard<std::mutex> hold(cancelRouteLock_);
  cancelRoute_ = std::move(route);
  linkOpenForCancel_ = true;
}

void CONNECT_INFO::closeCancelRoute() noexcept {
  std::unique_ptr<const CancelRoute> gone;
  {
    std::lock_guard<std::mutex> hold(cancelRouteLock_);
    linkOpenForCancel_ = false;
    gone = std::move(cancelRoute_);
  }
}

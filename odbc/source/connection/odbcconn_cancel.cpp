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
  std::memcpy(serverJob_, route.serverJob, sizeof serverJob_);
  if (odbcInternalConnect(env_, dbc_, route, systemCopy) != SQL_SUCCESS) connectResult_ = odbcmsg::kOperationFailed;
}

ScopeCancel::~ScopeCancel() {
  if (connectResult_ == 0) odbcInternalDisconnect(env_, dbc_);
}

unsigned int ScopeCancel::send() {
  if (connectResult_ != 0) return connectResult_;
  CONNECT_INFO* internal = resolveConnection(dbc_);
  if (internal == nullptr) return odbcmsg::kOperationFailed;
  unsigned int rc = 0;
  {
    std::lock_guard<odbcRecursiveLock> hold(internal->ownLock);
    rc = internal->beginRequest(odbcreq::kServerID, kCancelRequest, 0x80000000u, 80);
    if (rc == 0) rc = internal->addVarStrParamNoXLate(kJobIdentifier, serverJob_, kJobIdentifierLength);
    if (rc == 0) {
      ParameterPointers reply;
      rc = internal->sendRcvDataStream(reply);
      if (rc == 0 && reply.errorClass != 0 && reply.returnCode < 0) rc = odbcmsg::kOperationFailed;
    }
  }
  odbcObject::release(internal);
  return rc;
}

HostJobCancel::Link HostJobCancel::open() {
  if (scope_ != nullptr) return Link::kOpen;
  CONNECT_INFO::CancelRoute route;
  unsigned long systemCopy = 0;
  const CONNECT_INFO::RouteTaken taken = connection_.takeCancelRoute(route, systemCopy);
  if (taken == CONNECT_INFO::RouteTaken::kNoLink) return Link::kNoLink;
  if (taken == CONNECT_INFO::RouteTaken::kTaken) {
    // The copy of the system object goes to the internal connection, which
    // deletes it with itself.
    try {
      scope_ = std::make_unique<ScopeCancel>(route, systemCopy);
    } catch (const std::bad_alloc&) {
      tqzCO_DeleteSystem(systemCopy);
    }
    if (scope_ != nullptr && scope_->connectResult() == 0) return Link::kOpen;
    scope_.reset();
  }
  failed();
  return Link::kFailed;
}

unsigned int HostJobCancel::send() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.cancel");
  rc = scope_ != nullptr ? scope_->send() : odbcmsg::kOperationFailed;
  return rc = rc != 0 ? failed() : 0;
}

// The details stay on the internal connection: a host error stored on the
// cancelled connection would ask its job for its texts while the cancelled
// call is still waiting on it. The record goes on under the connection's
// lock, as other threads read and clear its list under it; the cancel holds
// no other lock here, and whoever holds this one holds it for one call.
// Only a call on the connection clears its list, and a program that works
// on its statements alone makes none for as long as it runs: one record
// tells of every cancel that failed since, or they would pile up there.
unsigned int HostJobCancel::failed() {
  std::lock_guard<odbcRecursiveLock> hold(connection_.ownLock);
  if (!connection_.errList.holds(odbcmsg::kOperationFailed)) {
    connection_.errList.vstoreError(odbcmsg::kOperationFailed);
  }
  return odbcmsg::kOperationFailed;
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

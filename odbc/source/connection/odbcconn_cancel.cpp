// The cancel request (0x1818) for the connection's host job, sent over an
// internal connection while another thread may be waiting for the host in
// a call on one of the connection's statements.
#include "connection/odbcconn_cancel.hpp"

#include <mutex>

#include "connection/odbcconn.hpp"
#include "connection/odbcconnect.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "datastream/odbcreq.hpp"
#include "frame/odbctrcd.hpp"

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

ScopeCancel::ScopeCancel(CONNECT_INFO& parent) {
  if (odbcInternalConnect(env_, dbc_, parent) != SQL_SUCCESS) {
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
      result_ = internal->addVarStrParamNoXLate(kJobIdentifier, parent.serverJob, kJobIdentifierLength);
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
  if (connState != kConnected) return rc;
  ScopeCancel scope(*this);
  // The details stay on the internal connection: a host error stored here
  // would ask this connection's job for its texts while the cancelled call
  // is still waiting on it. The record goes on under the connection's lock,
  // as other threads read and clear its list under it; SQLCancel holds no
  // other lock here, and whoever holds this one holds it for one call.
  if (scope.result() != 0) {
    std::lock_guard<odbcRecursiveLock> hold(ownLock);
    errList.vstoreError(odbcmsg::kOperationFailed);
    rc = odbcmsg::kOperationFailed;
  }
  return rc;
}

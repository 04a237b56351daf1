// Sending a request through the database server's work queue, waiting for
// its reply and parsing it. The queue is held in exclusive access from the
// send to the end of the parse, on every path.
#include <cstring>

#include "base/util/winapi.hpp"
#include "comm/PiCoServer.hpp"
#include "comm/wait_bound.hpp"
#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_exclusive.hpp"
#include "datastream/odbcds_reply.hpp"
#include "datastream/odbcds_typed.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"

using tqz::base::getU16BE;
using tqz::base::getU32BE;
using tqz::base::putU16BE;
using tqz::base::putU32BE;

namespace {

constexpr unsigned int kNotConnected = 8409;
// What a host gets beyond a query time-out to send its own answer to it.
constexpr std::uint64_t kQueryTimeoutGraceSeconds = 5;

// The bound of one request's send and reply wait under a query time-out.
void boundByQueryTimeout(tqz::comm::WaitBound& bound, std::uint32_t seconds) {
  if (seconds != 0) bound.arm((seconds + kQueryTimeoutGraceSeconds) * 1000, 0);
}

}  // namespace

// Any failure of the connection itself (a core-library code: the queue has
// dropped the socket after a failed read) and a reply that broke the layout
// leave the connection unusable: later calls report 08S01.
unsigned int odbcComm::storeCommFailure(unsigned int rc) {
  if (rc < odbcmsg::kFirstDriverMessage || rc == odbcmsg::kMalformedReply) markDisconnected();
  if (diagnostics != nullptr) diagnostics->vstoreError(rc);
  return rc;
}

unsigned int odbcComm::refuseMalformedReply() { return storeCommFailure(odbcmsg::kMalformedReply); }

unsigned int odbcComm::sendDataStream() {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcds.sendDataStream");
  if (reqBase_ == nullptr) return rc = odbcmsg::kFunctionSequence;
  if (queue == nullptr || !isConnected()) {
    reqAlloc_.reset();
    reqBase_ = cursor_ = nullptr;
    reqCapacity_ = 0;
    return rc = storeCommFailure(kNotConnected);
  }
  if (compression) {
    if (reqBase_[20] & 0x80) reqBase_[21] |= 0x04;
    try {
      compressRLEDataBuffer();  // any failure sends the request as it is
    } catch (const std::bad_alloc&) {
    }
  }
  const std::size_t length = requestLength();
  putU32BE(reqBase_, static_cast<std::uint32_t>(length));
  putU16BE(reqBase_ + 16, 20);
  const std::uint32_t id = queue->getCorrelationID();
  tqz::base::putU32Host(reqBase_ + 12, id);
  setCorrelationIDField(id);
  putU16BE(reqBase_ + 38, paramCount_);
  sendEntry_.count = 1;
  sendEntry_.totalBytes = static_cast<std::uint32_t>(length);
  sendEntry_.entries[0].length = static_cast<std::uint32_t>(length);
  sendEntry_.entries[0].address = reqBase_;
  sendList = &sendEntry_;
  clearReceiveList();
  ExclusiveAccess hold(*this);
  takeTicket();
  rc = static_cast<unsigned int>(queue->enq(*this));
  // A request is sent once.
  sendList = nullptr;
  reqAlloc_.reset();
  reqBase_ = cursor_ = nullptr;
  reqCapacity_ = 0;
  if (rc != 0) {
    if (replyExpected) queue->deqAbort(*this);
    storeCommFailure(rc);
  }
  return rc;
}

unsigned int odbcComm::sendRcvDataStream(ParameterPointers& pp) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcds.sendRcvDataStream");
  pp.freeServerDataStream();
  clearReceiveList();
  ExclusiveAccess hold(*this);
  tqz::comm::WaitBound bound;
  boundByQueryTimeout(bound, replyWaitSeconds);
  rc = sendDataStream();
  if (rc != 0) return rc;
  if (!replyExpected) return rc;
  rc = static_cast<unsigned int>(queue->deqWait(*this));
  if (rc != 0) {
    // The order must not stay in the queue's list once the wait is over.
    queue->deqAbort(*this);
    clearReceiveList();
    return rc = storeCommFailure(rc);
  }
  pp.reply = std::move(replyBuffer_);
  pp.replyLength = recvEntry_.totalBytes;
  clearReceiveList();
  return rc = parseDataStream(pp);
}

unsigned int odbcComm::sendrecv(odbcRqDs& request, odbcRpDs& reply) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcds.sendrecv");
  if (queue == nullptr || !isConnected()) return rc = storeCommFailure(kNotConnected);
  ExclusiveAccess hold(*this);
  tqz::comm::WaitBound bound;
  boundByQueryTimeout(bound, replyWaitSeconds);
  struct TypedReply {
    odbcRpDs*& slot;
    ~TypedReply() { slot = nullptr; }
  } typed{typedReply_};
  typedReply_ = &reply;
  replyExpected = 1;
  setCorrelationIDField(request.correlationID());
  sendList = request.sendList();
  takeTicket();
  rc = static_cast<unsigned int>(queue->enq(*this));
  if (rc == 0) rc = static_cast<unsigned int>(queue->deqWait(*this));
  sendList = nullptr;
  typedReply_ = nullptr;
  if (rc != 0) {
    queue->deqAbort(*this);
    // A reply longer than the reply object holds was read past by the queue.
    if (reply.overflowed() || rc == tqz::rc::kBufferOverflow) rc = odbcmsg::kMalformedReply;
    return rc = storeCommFailure(rc);
  }
  lastReplyTime = tqz::winapi::GetTickCount();
  rc = reply.parseDataStream();
  if (rc == odbcmsg::kMalformedReply) {
    markDisconnected();
    reply.errors.linkDroppedAfterMalformedReply();
  }
  lastErrorClass = reply.errorClass();
  lastReturnCode = reply.returnCode();
  return rc;
}

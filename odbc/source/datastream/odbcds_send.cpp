// Sending a request through the database server's work queue, waiting for
// its reply and parsing it. The queue is held in exclusive access from the
// send to the end of the parse, on every path, and each request takes its
// ticket once it holds the queue.
#include <atomic>
#include <cstring>
#include <optional>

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

std::atomic<void (*)(odbcComm&)> g_ticketTakenHook{nullptr};

}  // namespace

void odbcComm::setTicketTakenHookForTesting(void (*hook)(odbcComm&)) noexcept {
  g_ticketTakenHook.store(hook, std::memory_order_release);
}

void odbcComm::takeTicket() {
  lastTicket = connectionComm().ticketsIssued.fetch_add(1, std::memory_order_relaxed) + 1;
  if (void (*hook)(odbcComm&) = g_ticketTakenHook.load(std::memory_order_acquire)) hook(*this);
}

// Any failure of the connection itself (a core-library code: the queue has
// dropped the socket after a failed read) and a reply that broke the layout
// leave the connection unusable: later calls report 08S01.
unsigned int odbcComm::refuseCancelled() {
  if (diagnostics != nullptr) diagnostics->vstoreError(odbcmsg::kOperationCancelled);
  return odbcmsg::kOperationCancelled;
}

unsigned int odbcComm::storeCommFailure(unsigned int rc) {
  if (rc < odbcmsg::kFirstDriverMessage || rc == odbcmsg::kMalformedReply) markDisconnected();
  if (diagnostics != nullptr) diagnostics->vstoreError(rc);
  return rc;
}

unsigned int odbcComm::refuseMalformedReply() { return storeCommFailure(odbcmsg::kMalformedReply); }

unsigned int odbcComm::sendDataStream() {
  std::optional<ExclusiveAccess> held;
  return send(held);
}

// The checks come under the hold, so a link another statement lost while
// this one waited for the queue is reported as such, and nothing is sent.
// sendRcvDataStream keeps the hold taken here instead of holding the queue
// around the call: for a statement's request, which nothing above holds the
// queue for, this is where the queue is taken, and the ticket follows it.
unsigned int odbcComm::send(std::optional<ExclusiveAccess>& held) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcds.sendDataStream");
  held.emplace(*this);
  if (reqBase_ == nullptr) return rc = odbcmsg::kFunctionSequence;
  const bool linked = queue != nullptr && isConnected();
  if (!linked || !held->holdsRequest()) {
    reqAlloc_.reset();
    reqBase_ = cursor_ = nullptr;
    reqCapacity_ = 0;
    return rc = linked ? refuseCancelled() : storeCommFailure(kNotConnected);
  }
  takeTicket();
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
  std::optional<ExclusiveAccess> held;  // from the send to the end of the parse
  tqz::comm::WaitBound bound;
  boundByQueryTimeout(bound, replyWaitSeconds);
  rc = send(held);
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
  if (!hold.holdsRequest()) return rc = refuseCancelled();
  takeTicket();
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

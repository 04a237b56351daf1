// The work queue of a server connection: sending orders, reading replies and
// handing each to the order its correlation ID names, completing orders.
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/stream/PiBbBitStream.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "comm/PiCoServer.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/socket_system.hpp"
#include "platform/return_codes.hpp"

namespace {

// How long a waiter without the reading turn sleeps on its event before it
// looks again whether the turn is free.
constexpr unsigned long kTurnPollMs = 20;

}  // namespace

// Lets several threads share one connection with no need for a dedicated reader. enq puts an order
// in receiveList_ and sends it; a thread in deqWait that wins readerMutex_ reads one reply, stores
// it in the order with the matching correlation ID, whoever owns that, and posts its event when it
// is complete. receiveListMutex_ guards the list and filling_, the order whose buffers are being
// written, which must not be taken out meanwhile. A failed send or read ends all waiting orders
// through cleanup.
std::size_t PiCoServer::waitingOrders() {
  std::lock_guard<PiCoRecursiveLock> hold(receiveListMutex_);
  return receiveList_.size();
}

bool PiCoServer::inReceiveList(PiCoWorkOrderBase& order) {
  std::lock_guard<PiCoRecursiveLock> hold(receiveListMutex_);
  return std::find(receiveList_.begin(), receiveList_.end(), &order) != receiveList_.end();
}

unsigned long PiCoServer::enq(PiCoWorkOrderBase& order) {
  unsigned long rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::ULong, &rc, "SVR:enq");
  if (connectCount_.load() == 0 || socket_ == nullptr) {
    // flush_ holds for one enq only: a caller clears it to keep the bytes back this once, and each
    // way out sets it again.
    order.flush_ = true;
    return rc = tqz::rc::kNotConnected;
  }
  order.result_ = 0;
  // An order may be used again, so the result and the post of its last run are cleared before it
  // can be seen by a reader.
  order.event_.resetSem();
  // An order that expects no reply is posted at once and never listed, so deqWait returns without
  // reading. If its send fails, cleanup does not find it and only the return value of enq tells.
  const bool noReply = order.isReceiveDone();
  if (noReply) order.event_.postSem();

  // Held until the last byte of the order is handed over, so orders from different threads do not
  // mix on the wire.
  std::lock_guard<PiCoFifoLock> hold(sendMutex_);
  // The order joins the list before its bytes leave, so a reply that comes
  // back at once always finds it.
  if (!noReply) {
    std::lock_guard<PiCoRecursiveLock> list(receiveListMutex_);
    receiveList_.push_back(&order);
    if (trace_.isActive()) trace_ << "SVR:rcvList: " << receiveList_.size() << " orders" << std::endl;
  }
  rc = sendOrder(order);
  order.flush_ = true;
  return rc;
}

// The casts are unchecked, so type_ must match the real class: anything but SWO_RAW is taken for a
// PiCoSystemWorkOrder.
unsigned int PiCoServer::sendOrder(PiCoWorkOrderBase& order) {
  if (order.type_ == SWO_RAW) return sendWorkOrder(static_cast<PiCoWorkOrder&>(order));
  return sendWorkOrder(static_cast<PiCoSystemWorkOrder&>(order));
}

unsigned int PiCoServer::sendWorkOrder(PiCoWorkOrder& order) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::UInt, &rc, "SVR:sendQuarbel");
  const PiCoBufferList* list = order.sendList;
  if (list == nullptr) {
    // Nothing to send: the order cannot be answered.
    complete(order, tqz::rc::kInvalidParameter);
    return rc = tqz::rc::kInvalidParameter;
  }
  for (std::uint32_t i = 0; i < list->count && rc == 0; ++i) {
    const PiCoBufferEntry& entry = list->entries[i];
    if (entry.length != 0) rc = socket_->send(entry.address, entry.length);
  }
  // Without the flush, bytes the socket still holds wait until a later order or call flushes them.
  if (rc == 0 && order.flush_) rc = socket_->flush();
  // Part of the order may have left already, so the server could misread whatever follows; all
  // waiting orders end, not just this one.
  if (rc != 0) cleanup(rc);
  return rc;
}

unsigned int PiCoServer::sendWorkOrder(PiCoSystemWorkOrder& order) {
  unsigned int rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::UInt, &rc, "SVR:sendWorkOrder");
  PiBbDataStream* failed = nullptr;
  for (PiBbDataStream* stream : order.requests()) {
    if (stream == nullptr) continue;
    PiBbBitStreamList* buffers = stream->getData();
    // Asked after getData, since building the bytes is what may fail. Streams before this one may
    // already be sent, so this error ends the waiting orders too.
    if (stream->result() != 0) {
      rc = stream->result();
      failed = stream;
      break;
    }
    if (buffers == nullptr) continue;
    for (PiBbBitStream* buffer : *buffers) {
      if (buffer == nullptr || buffer->dataLength() == 0) continue;
      rc = socket_->send(buffer->buffer(), static_cast<unsigned long>(buffer->dataLength()));
      if (rc != 0) break;
    }
    if (rc != 0) {
      failed = stream;
      break;
    }
  }
  if (rc == 0 && order.flush_) rc = socket_->flush();
  if (rc != 0) {
    cleanup(rc);
    // Only the low 16 bits of the code fit in the stream's result. A failed flush belongs to no
    // single stream, so failed is null then and none is marked.
    if (failed != nullptr) failed->setResult(static_cast<std::uint16_t>(rc & 0xFFFF));
  }
  return rc;
}

// Ends all waiting orders with rc, except the one being filled. With A, B and C listed and B being
// filled, A and C get rc and their post, and the list is left with B alone.
void PiCoServer::cleanup(unsigned long rc) {
  PiSvDTrace scope(trace_, PiSvDTrace::None, nullptr, "SVR:cleanup");
  stopped_.store(true);
  std::lock_guard<PiCoRecursiveLock> hold(receiveListMutex_);
  std::vector<PiCoWorkOrderBase*> kept;
  for (PiCoWorkOrderBase* order : receiveList_) {
    // The reader completes the order it is filling itself.
    if (order == filling_) {
      kept.push_back(order);
      continue;
    }
    if (trace_.isActive())
      trace_ << "SVR:cleanup - swo: " << toHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(order))) << " key: " << toHex(order->correlationID_)
             << std::endl;
    // The result is set before the post because a waiter reads it as soon as it sees the event.
    // The order is not touched after the post, as its owner may then free it.
    order->result_ = rc;
    order->event_.postSem();
  }
  receiveList_.swap(kept);
}

// An rc of 0 keeps a result set earlier, such as kBufferOverflow. The order need not be in the
// list, which covers one that was sent without expecting a reply.
void PiCoServer::complete(PiCoWorkOrderBase& order, unsigned long rc) {
  std::lock_guard<PiCoRecursiveLock> hold(receiveListMutex_);
  auto at = std::find(receiveList_.begin(), receiveList_.end(), &order);
  if (at != receiveList_.end()) receiveList_.erase(at);
  if (rc != 0) order.result_ = rc;
  order.event_.postSem();
}

bool PiCoServer::deqRemove(PiCoWorkOrderBase& order) {
  std::unique_lock<PiCoRecursiveLock> hold(receiveListMutex_);
  // The wait gives up the list lock until the reader is done with this order. Without it the owner
  // could free buffers that are still being written.
  fillingDone_.wait(hold, [&] { return filling_ != &order; });
  auto at = std::find(receiveList_.begin(), receiveList_.end(), &order);
  if (at == receiveList_.end()) return false;
  receiveList_.erase(at);
  if (trace_.isActive())
    trace_ << "SVR:removing: " << toHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&order))) << " " << toHex(order.correlationID_)
           << " rc: " << order.result_ << std::endl;
  return true;
}

unsigned long PiCoServer::deqQuery(PiCoWorkOrderBase& order) {
  unsigned long rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::ULong, &rc, "SVR:deqQuery");
  // Looks at the event only and reads nothing from the socket, so an order makes progress only
  // while some other call reads replies.
  return rc = order.event_.isPosted() ? 0 : tqz::rc::kOrderNotComplete;
}

unsigned long PiCoServer::deqAbort(PiCoWorkOrderBase& order) {
  unsigned long rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::ULong, &rc, "SVR:deqAbort");
  // Nothing is sent to the server. A reply that still arrives finds no order and is read past by
  // receiveData. An order that had already left the list gives 0.
  if (deqRemove(order)) rc = order.result_;
  return rc;
}

// Sleeps for at most one poll interval. Nothing signals that readerMutex_ has come free, so
// without the limit a waiter could sleep on while no one reads.
void PiCoServer::waitForTurn(PiCoWorkOrderBase& order) {
  // The event stays posted for deqQuery once the wait has seen it.
  if (order.event_.waitSem(kTurnPollMs)) order.event_.postSem();
}

// Each turn reads one reply, which may be for another order. If A holds the turn and reads B's
// reply, B wakes through its event and A goes round again.
unsigned long PiCoServer::deqWait(PiCoWorkOrderBase& order) {
  unsigned long rc = 0;
  PiSvDTrace scope(trace_, PiSvDTrace::ULong, &rc, "SVR:deqWait");
  if (connectCount_.load() == 0) return rc = tqz::rc::kNotConnected;
  for (;;) {
    if (order.event_.isPosted()) return rc = order.result_;
    if (!inReceiveList(order)) {
      // Not waiting for anything: sent without a reply, taken out, or
      // never queued.
      return rc = order.result_;
    }
    if (readerMutex_.try_lock()) {
      unsigned int readRC = 0;
      // The last holder of the turn may have completed this order just before the lock was won;
      // reading now could block for a reply that never comes.
      if (!order.event_.isPosted()) readRC = receiveData();
      readerMutex_.unlock();
      // The order's own result goes before the read's error, as the read may have failed after
      // this order was done.
      if (order.event_.isPosted()) return rc = order.result_;
      // Reached when a reply matched no order. This order is then still listed, so its owner must
      // take it out with deqAbort before freeing it.
      if (readRC != 0) return rc = readRC;
    } else {
      waitForTurn(order);
    }
  }
}

unsigned int PiCoServer::readExactly(unsigned char* buffer, unsigned long length) {
  // A reply without a body, or an empty buffer, needs no read and must not block on the socket.
  if (length == 0) return 0;
  if (socket_ == nullptr) return tqz::rc::kNotConnected;
  unsigned long got = length;
  return socket_->receive(buffer, &got, length);
}

unsigned int PiCoServer::drain(unsigned long length) {
  unsigned char scratch[4096];
  while (length > 0) {
    // Goes through the scratch buffer in pieces: 10000 bytes are read as 4096, 4096 and 1808.
    unsigned long piece = std::min<unsigned long>(length, sizeof scratch);
    unsigned int rc = readExactly(scratch, piece);
    if (rc != 0) return rc;
    length -= piece;
  }
  return 0;
}

// filling_ must be null by now: cleanup would keep a marked order in the list, and no one would be
// left to complete it.
unsigned int PiCoServer::dropConnection(unsigned int rc) {
  if (closing_.load()) rc = tqz::rc::kCancelled;
  trace_ << "SVR:connection ends, rc=" << rc << std::endl;
  // The reading side is out of step: nothing more can be read from this
  // connection. The socket itself is closed by the disconnect.
  if (socket_ != nullptr && socket_->socketDescriptor() != -1)
    tqz::comm::socketSystem().shutdown(socket_->socketDescriptor(), SHUT_RDWR);
  cleanup(rc);
  return rc;
}

unsigned int PiCoServer::receiveData() {
  unsigned char wire[tqz::base::kHeaderLength];
  unsigned int rc = readExactly(wire, sizeof wire);
  if (rc != 0) return dropConnection(rc);
  ds_header header = tqz::base::readHeader(wire);
  // The lower bound must hold before the subtraction below, where a shorter length would wrap
  // round to a huge body. After a bad length the start of the next reply is unknown, so the
  // connection ends.
  if (header.totalLength < tqz::base::kHeaderLength || header.totalLength > kMaxReplyLength) {
    trace_ << "SVR:reply length out of range: " << header.totalLength << std::endl;
    return dropConnection(tqz::rc::kUntrustedReply);
  }
  std::uint32_t id = 0;
  // The ID is compared as it stood on the wire, without a byte swap, so correlationID_ must be
  // held in that same form.
  std::memcpy(&id, wire + 12, sizeof id);

  PiCoWorkOrderBase* order = nullptr;
  {
    std::lock_guard<PiCoRecursiveLock> hold(receiveListMutex_);
    if (trace_.isActive()) trace_ << "SVR:" << "rcvList:" << receiveList_.size() << std::endl;
    for (PiCoWorkOrderBase* candidate : receiveList_)
      if (candidate->correlationID_ == id) order = candidate;
    // Set under the same lock as the search, so deqRemove cannot take the order out between
    // finding and marking it.
    filling_ = order;
  }
  const unsigned long body = header.totalLength - tqz::base::kHeaderLength;
  if (order == nullptr) {
    trace_ << "SVR:corrID not in list: " << toHex(id) << std::endl;
    // Read past the reply so the next header is read where it starts.
    rc = drain(body);
    if (rc != 0) return dropConnection(rc);
    // The stream is still in step after the drain, so the connection stays usable although an
    // error is returned.
    return tqz::rc::kUntrustedReply;
  }
  if (order->type_ == SWO_RAW)
    rc = receiveWorkOrder(static_cast<PiCoWorkOrder&>(*order), header, wire);
  else
    rc = receiveWorkOrder(static_cast<PiCoSystemWorkOrder&>(*order), header, wire);
  {
    std::lock_guard<PiCoRecursiveLock> hold(receiveListMutex_);
    // Cleared before a failure reaches dropConnection, so that cleanup ends this order along with
    // the others. The notify below lets a waiting deqRemove go on.
    filling_ = nullptr;
  }
  fillingDone_.notify_all();
  if (rc != 0) return dropConnection(rc);
  return 0;
}

unsigned int PiCoServer::receiveWorkOrder(PiCoWorkOrder& order, ds_header& header, const unsigned char* wire) {
  // The order sees the header as it came, but for the total length, which
  // is in the machine's order.
  ds_header seen;
  std::memcpy(&seen, wire, sizeof seen);
  seen.totalLength = header.totalLength;
  const unsigned long total = header.totalLength;
  // A null list means the order wants none of this reply; the whole body is then read past and the
  // result is left alone.
  PiCoBufferList* list = order.recvbs(seen);
  unsigned long placed = 0;  // bytes of the reply stored in the order's buffers
  unsigned int rc = 0;
  if (list != nullptr) {
    const unsigned char* headerBytes = reinterpret_cast<const unsigned char*>(&seen);
    for (std::uint32_t i = 0; i < list->count && placed < total && rc == 0; ++i) {
      PiCoBufferEntry& entry = list->entries[i];
      unsigned long room = entry.length;
      unsigned long at = 0;
      // The header has already been read, so it is copied from memory and may span several
      // entries: a first entry of 8 bytes takes bytes 0 to 7 and the next goes on from byte 8.
      if (placed < tqz::base::kHeaderLength) {
        unsigned long n = std::min<unsigned long>(room, tqz::base::kHeaderLength - placed);
        std::memcpy(entry.address, headerBytes + placed, n);
        placed += n;
        at = n;
      }
      // What is left of this entry after its header part, but never more than the reply still
      // holds. An entry used up by the header gives 0.
      unsigned long want = std::min<unsigned long>(room - at, total - placed);
      if (placed >= tqz::base::kHeaderLength && want > 0) {
        rc = readExactly(entry.address + at, want);
        placed += want;
      }
    }
  }
  // What the order has no room for is read past, so the next reply starts
  // where it should; the order learns its buffers were too small.
  if (rc == 0 && placed < total) {
    // Header bytes are off the socket even if they were not stored, so they are not skipped again.
    // With a total of 100 and buffers for 60, 40 bytes are drained.
    unsigned long skipped = total - std::max<unsigned long>(placed, tqz::base::kHeaderLength);
    rc = drain(skipped);
    if (rc == 0 && list != nullptr) order.result_ = tqz::rc::kBufferOverflow;
  }
  if (rc != 0) return rc;
  // More replies are expected, so the order stays listed under its ID. A result other than 0, such
  // as an overflow, ends it early.
  if (order.result_ == 0 && !order.isReceiveDone()) return 0;
  complete(order, 0);
  return 0;
}

unsigned int PiCoServer::receiveWorkOrder(PiCoSystemWorkOrder& order, ds_header& header, const unsigned char* wire) {
  PiBbBitStream headerStream;
  // The stream borrows the caller's bytes, which live on the stack of receiveData, so they must
  // not be used after this reply.
  headerStream.setBufferAddress(const_cast<unsigned char*>(wire), tqz::base::kHeaderLength);
  headerStream.setDataLength(tqz::base::kHeaderLength);
  unsigned long remaining = header.totalLength - tqz::base::kHeaderLength;
  PiBbDataStream* stream = order.getData(headerStream);
  if (stream == nullptr || !stream->setHeader(headerStream)) {
    trace_ << "SVR:swo doesn't want any data!: " << toHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&order))) << std::endl;
    unsigned int rc = drain(remaining);
    if (rc != 0) return rc;
    // Only the order fails: its body has been read past, so 0 is returned and the connection goes
    // on.
    complete(order, tqz::rc::kPeerClosed);
    return 0;
  }
  while (!stream->isDone()) {
    // Asked anew on each pass, after the last buffers were filled, so a stream can size the next
    // ones from what it has received.
    PiBbBitStreamList* buffers = stream->getData(headerStream);
    if (buffers == nullptr) break;
    unsigned long readThisPass = 0;
    for (PiBbBitStream* buffer : *buffers) {
      if (buffer == nullptr) continue;
      // A buffer larger than the rest of the reply is filled only in part: size 100 with 30 bytes
      // remaining reads 30, and its data length says so.
      unsigned long want = std::min<unsigned long>(static_cast<unsigned long>(buffer->size()), remaining);
      unsigned int rc = readExactly(buffer->buffer(), want);
      // The order is not completed here; receiveData drops the connection, and cleanup gives the
      // order this error.
      if (rc != 0) return rc;
      buffer->setDataLength(want);
      remaining -= want;
      readThisPass += want;
    }
    if (readThisPass == 0) break;  // the stream asks for nothing the reply still holds
  }
  if (remaining > 0) {
    unsigned int rc = drain(remaining);
    if (rc != 0) return rc;
  }
  // If the order expects further replies, it stays in the list and the next one with its ID finds
  // it there.
  if (order.isReceiveDone()) complete(order, 0);
  return 0;
}

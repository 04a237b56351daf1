// Work orders: what the server's queue asks of an order and what an order's
// owner sets up.
#include "comm/PiCoWorkOrder.hpp"

#include <cstring>

// Creates work orders and answers, from the result and the state of the data streams, whether
// sending or receiving is still due. The event semaphore is created and closed with the order
// itself. A raw order offers one receive list and never reports a reply as awaited, while a system
// order asks its streams one by one. Streams must be set before the correlation ID, which is
// written only into requests present at that moment.
PiCoWorkOrderBase::PiCoWorkOrderBase(swotype type) : type_(type) { event_.createSem(); }

PiCoWorkOrderBase::~PiCoWorkOrderBase() { event_.closeSem(); }

bool PiCoWorkOrderBase::isReceiveDone() { return true; }

PiCoWorkOrder::PiCoWorkOrder() : PiCoWorkOrderBase(SWO_RAW) {}

PiCoWorkOrder::~PiCoWorkOrder() = default;

bool PiCoWorkOrder::isReceiveDone() { return true; }

// The header plays no part in the choice: every reply is directed to the same list, null if the
// owner set none.
PiCoBufferList* PiCoWorkOrder::recvbs(const ds_header&) { return receiveList; }

PiCoSystemWorkOrder::PiCoSystemWorkOrder() : PiCoWorkOrderBase(SWO_SYSTEM) {}

PiCoSystemWorkOrder::PiCoSystemWorkOrder(PiBbDataStream* request, PiBbDataStream* reply)
    : PiCoWorkOrderBase(SWO_SYSTEM) {
  setDataStreams(request, reply);
}

PiCoSystemWorkOrder::~PiCoSystemWorkOrder() = default;

bool PiCoSystemWorkOrder::isReceiveDone() {
  // A non-zero result ends the wait even if replies are incomplete; an order without replies has
  // nothing to wait for.
  if (result_ != 0 || repliesInUse_ == nullptr || repliesInUse_->empty()) return true;
  for (PiBbDataStream* reply : *repliesInUse_)
    if (reply != nullptr && !reply->isDone()) return false;
  return true;
}

const PiCoSystemWorkOrder::Streams* PiCoSystemWorkOrder::getData() const {
  if (result_ != 0 || requestsInUse_ == nullptr || requestsInUse_->empty()) return nullptr;
  // One unfinished request is enough to return the whole list, so it can also hold finished or
  // null streams.
  for (PiBbDataStream* request : *requestsInUse_)
    if (request != nullptr && !request->isDone()) return requestsInUse_;
  return nullptr;
}

// Replies are filled in list order, whatever the header says.
PiBbDataStream* PiCoSystemWorkOrder::getData(const PiBbBitStream&) const {
  if (repliesInUse_ == nullptr) return nullptr;
  for (PiBbDataStream* reply : *repliesInUse_)
    if (reply != nullptr && !reply->isDone()) return reply;
  return nullptr;
}

bool PiCoSystemWorkOrder::isSendDone() {
  if (result_ != 0 || requestsInUse_ == nullptr || requestsInUse_->empty()) return true;
  for (PiBbDataStream* request : *requestsInUse_)
    if (request != nullptr && !request->isDone()) return false;
  return true;
}

bool PiCoSystemWorkOrder::isDone() { return isSendDone() && isReceiveDone(); }

// A null stream leaves its list empty, which counts as done in that direction.
void PiCoSystemWorkOrder::setDataStreams(PiBbDataStream* request, PiBbDataStream* reply) {
  requests_.clear();
  if (request != nullptr) requests_.push_back(request);
  replies_.clear();
  if (reply != nullptr) replies_.push_back(reply);
}

void PiCoSystemWorkOrder::setCorrelationID(unsigned int id) {
  correlationID_ = id;
  for (PiBbDataStream* request : requests_) {
    if (request == nullptr) continue;
    ds_header header{};
    // A request whose header cannot be read is skipped and does not get the ID.
    if (!request->getHeader(&header)) continue;
    std::uint32_t raw = id;
    // Copies the four bytes in host order: on a little-endian machine 0x01020304 is stored as 04
    // 03 02 01.
    std::memcpy(&header.correlationID, &raw, sizeof raw);
    // The header was a local copy, so the change takes effect only once it is written back.
    request->setHeader(header);
  }
}

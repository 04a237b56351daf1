// The communication part of connections and statements: its life, its
// connection, and the work-order callbacks the core library's queue makes.
#include "datastream/odbccomm.hpp"

#include "datastream/odbcds_alloc.hpp"
#include "datastream/odbchostmsg.hpp"
#include "datastream/odbcds_typed.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

odbcComm::odbcComm(odbcKind objectKind, odbcObject* parentObject, odbcRecursiveLock* objectLock,
                   ERROR_LIST_INFO* list)
    : odbcObject(objectKind, parentObject, objectLock, list) {
  requestWatch.watchObjectLock(objectLock);
  sendEntry_.count = 1;
  recvEntry_.count = 1;
}

odbcComm::~odbcComm() = default;

// A statement has no system object of its own: its connection describes the code.
bool odbcComm::appendCommErrorText(unsigned int code, std::string& text) {
  odbcComm& connection = connectionComm();
  return &connection != this && connection.appendCommErrorText(code, text);
}

void odbcComm::copyCommFrom(const odbcComm& c) {
  hostCCSID = c.hostCCSID;
  clientCodePage = c.clientCodePage;
  hostCCSIDWire[0] = c.hostCCSIDWire[0];
  hostCCSIDWire[1] = c.hostCCSIDWire[1];
  convClientToHost = c.convClientToHost;
  convWideToHost = c.convWideToHost;
  convHostToClient = c.convHostToClient;
  convHostToWide = c.convHostToWide;
  convClientToWide = c.convClientToWide;
  convWideToClient = c.convWideToClient;
  // The connection's code set outlives the statement, its child.
  codeSet_.store(c.codeSet_.load(std::memory_order_acquire), std::memory_order_release);
  serverLevel = c.serverLevel;
  serverFunctionalLevel = c.serverFunctionalLevel;
  compression = c.compression;
  lastReplyTime = c.lastReplyTime;
  queue = c.queue;
  system = c.system;
  hostMessages = c.hostMessages;
}

void odbcComm::attachServer(PiCoSystem* systemObject, PiCoServerWorkQueue* serverQueue) {
  system = systemObject;
  queue = serverQueue;
  connected = serverQueue != nullptr ? 1 : 0;
  dropped = 0;
  hostMessages = serverQueue != nullptr ? &databaseServerMessages() : nullptr;
}

odbcComm& odbcComm::connectionComm() {
  if (kind == kKindStmt && parent != nullptr) return static_cast<odbcComm&>(*parent);
  return *this;
}

bool odbcComm::isConnected() { return connectionComm().connected != 0; }

void odbcComm::markDisconnected() {
  connected = 0;
  connectionComm().connected = 0;
  dropped = 1;
  connectionComm().dropped = 1;
  // A reply not in its form reported before the link was given up for it.
  if (diagnostics != nullptr) diagnostics->linkDroppedAfterMalformedReply();
}

bool odbcComm::linkDropped() { return connectionComm().dropped != 0; }

void odbcComm::clearReceiveList() {
  replyBuffer_.reset();
  recvEntry_.count = 1;
  recvEntry_.totalBytes = 0;
  recvEntry_.entries[0].length = 0;
  recvEntry_.entries[0].address = nullptr;
}

bool odbcComm::isReceiveDone() {
  if (typedReply_ != nullptr) return typedReply_->isReceiveDone();
  if (!replyExpected) return true;
  return recvEntry_.entries[0].address != nullptr || result_ != 0;
}

// Runs on the thread that reads the socket, inside the core library: it must
// not throw. A reply the driver cannot take gets no list; the queue reads
// past it and the order ends with the code set here.
PiCoBufferList* odbcComm::recvbs(const ds_header& header) {
  if (typedReply_ != nullptr) return typedReply_->recvbs(header, *this);
  const std::uint32_t length = header.totalLength;
  std::unique_ptr<unsigned char[]> buffer;
  if (length <= kMaxReplyBytes) buffer = odbcds::tryAllocate(length);
  if (!buffer) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "too much data!: " << toDec(length) << std::endl;
    }
    result_ = length <= kMaxReplyBytes ? odbcmsg::kOutOfMemory : odbcmsg::kMalformedReply;
    return nullptr;
  }
  replyBuffer_ = std::move(buffer);
  recvEntry_.count = 1;
  recvEntry_.totalBytes = length;
  recvEntry_.entries[0].length = length;
  recvEntry_.entries[0].address = replyBuffer_.get();
  return &recvEntry_;
}

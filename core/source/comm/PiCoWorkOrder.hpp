#pragma once
// A work order: one request to a host server together with the means to
// receive its reply. The server's queue sends it, keeps it while a reply is
// due, fills it from the socket and posts its event when it is complete.
// The layout of PiCoWorkOrderBase and PiCoWorkOrder, the order of their
// virtual operations and the buffer-list format are shared with the driver.
#include <cstdint>
#include <vector>

#include "base/os/picoos.hpp"
#include "base/stream/PiBbDataStream.hpp"
#include "base/stream/ds_header.hpp"
#include "platform/export.hpp"

class PiCoServer;

enum swotype : std::int32_t {
  SWO_SYSTEM = 0,  // PiCoSystemWorkOrder: request and reply data streams
  SWO_RAW = 1,     // PiCoWorkOrder: raw buffer lists
};

// One buffer of a list: its length and its address, 12 bytes without padding.
#pragma pack(push, 4)
struct PiCoBufferEntry {
  std::uint32_t length;
  unsigned char* address;
};
// The send and receive lists of a PiCoWorkOrder: the number of buffers, the
// owner's total, then the entries. Built and owned by the order's owner.
struct PiCoBufferList {
  std::uint32_t count;
  std::uint32_t totalBytes;  // kept by the owner; the queue does not read it
  PiCoBufferEntry entries[1];
};
#pragma pack(pop)
static_assert(sizeof(PiCoBufferEntry) == 12, "buffer entries are 12 bytes");
static_assert(offsetof(PiCoBufferList, entries) == 8, "entries follow the two counts");

class TQZ_EXPORT PiCoWorkOrderBase {
 public:
  explicit PiCoWorkOrderBase(swotype type);
  PiCoWorkOrderBase(const PiCoWorkOrderBase&) = delete;
  PiCoWorkOrderBase& operator=(const PiCoWorkOrderBase&) = delete;

  // True when no further reply is awaited.
  virtual bool isReceiveDone();
  virtual ~PiCoWorkOrderBase();

  std::uint32_t getCorrelationID() const { return correlationID_; }
  void setCorrelationIDField(std::uint32_t id) { correlationID_ = id; }
  unsigned long getResult() const { return result_; }
  void setResult(unsigned long result) { result_ = result; }
  swotype getType() const { return type_; }
  bool getFlush() const { return flush_; }
  void setFlush(bool flush) { flush_ = flush; }
  PiCoEventSem& event() { return event_; }

 protected:
  std::uint32_t correlationID_ = 0;
  unsigned long result_ = 0;
  PiCoEventSem event_;
  swotype type_;
  bool flush_ = true;

  friend class PiCoServer;
};

class TQZ_EXPORT PiCoWorkOrder : public PiCoWorkOrderBase {
 public:
  PiCoWorkOrder();
  bool isReceiveDone() override;
  ~PiCoWorkOrder() override;
  // The list into which the reply this header describes is to be read (the
  // header's total length already in host order), or null.
  virtual PiCoBufferList* recvbs(const ds_header& header);

  PiCoBufferList* sendList = nullptr;
  PiCoBufferList* receiveList = nullptr;
};

class TQZ_EXPORT PiCoSystemWorkOrder : public PiCoWorkOrderBase {
 public:
  using Streams = std::vector<PiBbDataStream*>;

  PiCoSystemWorkOrder();
  PiCoSystemWorkOrder(PiBbDataStream* request, PiBbDataStream* reply);
  bool isReceiveDone() override;
  ~PiCoSystemWorkOrder() override;

  // The request streams while one is not done; null otherwise.
  virtual const Streams* getData() const;
  // The first reply stream that is not done, or null.
  virtual PiBbDataStream* getData(const PiBbBitStream& header) const;
  virtual bool isSendDone();
  virtual bool isDone();

  // The order does not own the streams.
  void setDataStreams(PiBbDataStream* request, PiBbDataStream* reply);
  // Stores the ID and writes it, unswapped, into bytes 12 to 15 of every
  // request stream's header.
  void setCorrelationID(unsigned int id);

  Streams& requests() { return *requestsInUse_; }
  Streams& replies() { return *repliesInUse_; }

 private:
  Streams requests_;
  Streams replies_;
  Streams* requestsInUse_ = &requests_;
  Streams* repliesInUse_ = &replies_;
};

#pragma once
// The data streams of a conversion-table download from the host's central
// server: the exchange-attributes request and its reply, the table request,
// and the table reply with its class, return code and table item.
//
// Every number on the wire is big-endian; the correlation ID travels in the
// requester's own byte order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/stream/PiBbDataStream.hpp"
#include "platform/export.hpp"

namespace tqz::nls {

constexpr std::uint16_t kCentralServerID = 0xE000;
constexpr std::uint16_t kExchangeAttributesID = 0x1301;
constexpr std::uint16_t kTableRequestID = 0x1201;
constexpr std::size_t kExchangeAttributesLength = 38;
constexpr std::uint16_t kTableItemCodePoint = 0x0004;
// The workstation CCSID the exchange announces until one is known.
constexpr std::uint32_t kDefaultClientCcsid = 437;
// The exchange-attributes reply is a few dozen bytes; more is no reply of ours.
constexpr std::uint32_t kMaxExchangeReplyLength = 64 * 1024;

// The 38-byte exchange-attributes request with the given client CCSID.
void buildExchangeAttributes(std::uint32_t clientCcsid, unsigned char out[kExchangeAttributesLength]);

// The exchange-attributes reply: its header says how long it is.
class ESAReplyDS : public PiBbDataStream {
 public:
  bool isDone() const override { return done_; }
  PiBbBitStreamList* getData() override { return nullptr; }
  // Sizes the data buffer from the header; null for a total below 20 or
  // above kMaxExchangeReplyLength.
  PiBbBitStreamList* getData(const PiBbBitStream& header) override;
  // Header and data as the work queue keeps them.
  std::vector<unsigned char> whole() const;
  void markDone() { done_ = true; }

 private:
  PiBbBitStream header_;
  PiBbBitStream data_;
  PiBbBitStreamList list_;
  bool done_ = false;
};

// The table request of one CCSID pair. The default character list of the
// source goes with it: the host answers one target value per listed code.
class PiNlRequestDS : public PiBbDataStream {
 public:
  PiNlRequestDS(std::uint32_t correlationID, unsigned long sourceCcsid, unsigned long targetCcsid,
                std::uint16_t one);
  // False when the request could not be built (no memory for its buffer).
  bool ok() const { return ok_; }
  const unsigned char* bytes() const { return stream_.buffer(); }
  std::size_t length() const { return static_cast<std::size_t>(stream_.dataLength()); }

  std::uint32_t getDataLength() const override;
  bool isDone() const override { return true; }
  PiBbBitStreamList* getData() override;
  PiBbBitStreamList* getData(const PiBbBitStream&) override { return nullptr; }

 private:
  PiBbBitStream stream_;
  PiBbBitStreamList list_;
  bool ok_ = false;
};

// The table reply. getData(header) refuses a header of another server or
// request, or one longer than any table reply; setDataMembers reads the
// received data.
class PiNlReplyDS : public PiBbDataStream {
 public:
  // Template (8 bytes) and the largest table item a file may hold.
  static constexpr std::uint32_t kMaxDataLength = 8 + 200000;

  bool isDone() const override { return done_; }
  PiBbBitStreamList* getData() override { return nullptr; }
  PiBbBitStreamList* getData(const PiBbBitStream& header) override;
  // The data buffer getData(header) made, to be filled from the connection.
  PiBbBitStream& dataStream() { return data_; }

  // Reads class and return code, and the item when the data are longer than
  // the template: false when the data are too short for them, or the item's
  // length is below 6 or runs past the data.
  bool setDataMembers();
  std::uint16_t errorClass() const { return class_; }
  std::uint16_t returnCode() const { return returnCode_; }
  // The table item (size word, code point, table) as received, or null.
  const unsigned char* item() const { return item_; }
  std::uint32_t itemLength() const { return itemLength_; }

 private:
  PiBbBitStream data_;
  PiBbBitStreamList list_;
  std::uint16_t templateLength_ = 0;
  std::uint16_t class_ = 0;
  std::uint16_t returnCode_ = 0;
  const unsigned char* item_ = nullptr;
  std::uint32_t itemLength_ = 0;
  bool done_ = false;
};

}  // namespace tqz::nls

#pragma once
// The base of every request and reply data stream of a host server: it holds
// the 20-byte header and a result field, and says through its virtual
// operations what to send and where to read a reply.
#include <cstdint>
#include <vector>

#include "base/stream/PiBbBitStream.hpp"
#include "base/stream/ds_header.hpp"
#include "platform/export.hpp"

// The buffers a data stream gives to send, or to fill from the socket.
using PiBbBitStreamList = std::vector<PiBbBitStream*>;

class TQZ_EXPORT PiBbDataStream {
 public:
  PiBbDataStream();
  PiBbDataStream(const PiBbDataStream& other);
  PiBbDataStream& operator=(const PiBbDataStream& other);
  virtual ~PiBbDataStream();

  // The length of the data after the header; a request class reports the
  // length of what it will send.
  virtual std::uint32_t getDataLength() const;
  // True when the stream needs no more bytes.
  virtual bool isDone() const = 0;
  // The buffers to send (a request), or null.
  virtual PiBbBitStreamList* getData() = 0;
  // The buffers to fill from the socket for the reply this header begins.
  virtual PiBbBitStreamList* getData(const PiBbBitStream& header) = 0;

  // The largest total length (these 20 bytes included) a stream takes from a
  // header. The host's lengths are signed 32-bit values (its largest block
  // and send sizes are 2^31 - 1), so no real data stream is longer; a larger
  // total is a broken or hostile header, refused before anyone sizes a buffer
  // from it. A reply class that knows a smaller bound for its own reply (a
  // conversion table's, say) checks that one too in getData(header).
  static constexpr std::uint32_t kMaxTotalLength = 0x7FFFFFFF;

  // Stores a header of exactly 20 bytes. Refused, leaving the stored header
  // as it was, when the stream does not hold exactly 20 bytes or when the
  // header's total length is below 20 or above kMaxTotalLength.
  bool setHeader(const PiBbBitStream& header);
  bool setHeader(const ds_header& header);
  // Writes the header with total length getDataLength() + 20 into a new owned
  // 20-byte buffer of the stream (refused for a borrowed stream), or into the
  // record; refused when that total does not fit in 32 bits.
  bool getHeader(PiBbBitStream& header) const;
  bool getHeader(ds_header* header) const;

  // Checked before sending; a failed send stores its code here.
  std::uint16_t result() const { return result_; }
  void setResult(std::uint16_t result) { result_ = result; }

 private:
  bool storeHeader(const std::uint8_t wire[tqz::base::kHeaderLength]);
  bool headerForSending(std::uint8_t wire[tqz::base::kHeaderLength]) const;

  // As it travels, except that the first word holds the data length (total
  // less 20), big-endian.
  std::uint8_t header_[tqz::base::kHeaderLength];
  std::uint16_t result_;
};

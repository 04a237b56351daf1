/*
 * Converts between the total length a header carries on the wire and the data length kept in the
 * stored header. Both setHeader forms end in storeHeader, which checks the total and takes off 20;
 * both getHeader forms start from headerForSending, which adds 20 back. A received total of 52 is
 * thus stored as 32 and sent as 52 unless a derived class reports another length.
 */
#include "base/stream/PiBbDataStream.hpp"

#include <cstring>

#include "base/util/byte_order.hpp"

using tqz::base::getU32BE;
using tqz::base::kHeaderLength;
using tqz::base::putU32BE;

PiBbDataStream::PiBbDataStream() : header_{}, result_(0) {}

PiBbDataStream::PiBbDataStream(const PiBbDataStream& other) : result_(other.result_) {
  std::memcpy(header_, other.header_, kHeaderLength);
}

PiBbDataStream& PiBbDataStream::operator=(const PiBbDataStream& other) {
  // Self-assignment makes source and target the same bytes, which memmove permits and memcpy does
  // not.
  std::memmove(header_, other.header_, kHeaderLength);
  result_ = other.result_;
  return *this;
}

PiBbDataStream::~PiBbDataStream() = default;

std::uint32_t PiBbDataStream::getDataLength() const { return getU32BE(header_); }

bool PiBbDataStream::storeHeader(const std::uint8_t wire[kHeaderLength]) {
  std::uint32_t total = getU32BE(wire);
  // A total below the header's own size is a broken stream: taking 20 from it
  // would wrap to a length of about 4 GB.
  if (total < kHeaderLength || total > kMaxTotalLength) return false;
  std::memcpy(header_, wire, kHeaderLength);
  putU32BE(header_, total - static_cast<std::uint32_t>(kHeaderLength));
  return true;
}

bool PiBbDataStream::setHeader(const PiBbBitStream& header) {
  if (header.dataLength() != kHeaderLength || header.buffer() == nullptr) return false;
  return storeHeader(header.buffer());
}

bool PiBbDataStream::setHeader(const ds_header& header) {
  std::uint8_t wire[kHeaderLength];
  tqz::base::writeHeader(header, wire);
  return storeHeader(wire);
}

bool PiBbDataStream::headerForSending(std::uint8_t wire[kHeaderLength]) const {
  // This call is virtual, so a derived class's length replaces the stored first word in the
  // outgoing header.
  std::uint32_t dataLength = getDataLength();
  if (dataLength > UINT32_MAX - kHeaderLength) return false;
  std::memcpy(wire, header_, kHeaderLength);
  putU32BE(wire, dataLength + static_cast<std::uint32_t>(kHeaderLength));
  return true;
}

bool PiBbDataStream::getHeader(PiBbBitStream& header) const {
  std::uint8_t wire[kHeaderLength];
  // The length is checked before allocateBuffer discards the target's old contents. The write then
  // sets the data length to 20, exactly what setHeader demands.
  if (!headerForSending(wire) || !header.allocateBuffer(kHeaderLength)) return false;
  return header.writeData(wire, kHeaderLength, 0);
}

bool PiBbDataStream::getHeader(ds_header* header) const {
  std::uint8_t wire[kHeaderLength];
  if (header == nullptr || !headerForSending(wire)) return false;
  *header = tqz::base::readHeader(wire);
  return true;
}

/*
 * Holds the reader's and writer's operations that are not inline. Each one first claims its bytes
 * through take and touches memory only if the claim succeeds. A refused claim leaves the cursor in
 * place and sets the failure that later claims test.
 */
#include "base/stream/byte_reader.hpp"

#include <cstring>

#include "base/util/byte_order.hpp"

namespace tqz::base {

namespace {
// A range whose ends are missing or reversed holds nothing.
template <typename P>
void normalise(P& first, P& last) {
  if (first == nullptr || last == nullptr || last < first) first = last = nullptr;
}
}  // namespace

bool ByteReader::u32Host(std::uint32_t& v) {
  const std::uint8_t* at;
  if (!take(4, at)) return false;
  v = getU32Host(at);
  return true;
}

bool ByteReader::bytes(void* out, std::size_t n) {
  const std::uint8_t* at;
  // Failing the reader before take makes take refuse, so a null target does not move the cursor.
  if (n != 0 && out == nullptr) ok_ = false;
  if (!take(n, at)) return false;
  if (n != 0) std::memcpy(out, at, n);
  return true;
}

bool ByteReader::sub(std::size_t n, ByteReader& out) {
  const std::uint8_t* at;
  if (!take(n, at)) return false;
  // The parent has already moved past these n bytes, and a later failure in the sub-reader does
  // not reach it; callers must test both.
  out = ByteReader(at, at + n);
  return true;
}

ByteWriter::ByteWriter(std::uint8_t* first, std::uint8_t* last) {
  normalise(first, last);
  first_ = cur_ = first;
  last_ = last;
}

ByteWriter::ByteWriter(void* data, std::size_t capacity)
    : ByteWriter(static_cast<std::uint8_t*>(data),
                 data ? static_cast<std::uint8_t*>(data) + capacity : nullptr) {}

std::uint8_t* ByteWriter::take(std::size_t n) {
  // Comparing n with the space left avoids forming a pointer beyond the range. With 3 bytes left a
  // u32 fails, and a following u8 fails too although it would fit.
  if (!ok_ || n > remaining()) {
    ok_ = false;
    return nullptr;
  }
  std::uint8_t* at = cur_;
  cur_ += n;
  return at;
}

bool ByteWriter::u8(std::uint8_t v) {
  std::uint8_t* at = take(1);
  if (at) *at = v;
  return at != nullptr;
}

bool ByteWriter::u16(std::uint16_t v) {
  std::uint8_t* at = take(2);
  if (at) putU16BE(at, v);
  return at != nullptr;
}

bool ByteWriter::u32(std::uint32_t v) {
  std::uint8_t* at = take(4);
  if (at) putU32BE(at, v);
  return at != nullptr;
}

bool ByteWriter::u32Host(std::uint32_t v) {
  std::uint8_t* at = take(4);
  if (at) putU32Host(at, v);
  return at != nullptr;
}

bool ByteWriter::bytes(const void* data, std::size_t n) {
  if (n != 0 && data == nullptr) {
    ok_ = false;
    return false;
  }
  std::uint8_t* at = take(n);
  if (at && n != 0) std::memcpy(at, data, n);
  return at != nullptr;
}

}  // namespace tqz::base

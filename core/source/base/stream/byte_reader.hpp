#pragma once
// Bounds-checked reading and writing over a [first, last) byte range, for the
// request builders and reply parsers of every host server. A read or write
// that does not fit fails, leaves the cursor where it was and marks the
// reader or writer failed; every later call then fails too, so a parse can run
// its reads in a row and test ok() once at the end.
#include <cstddef>
#include <cstdint>

#include "base/util/byte_order.hpp"
#include "platform/export.hpp"

namespace tqz::base {

class TQZ_EXPORT ByteReader {
 public:
  ByteReader() = default;
  // A range whose ends are missing or reversed holds nothing.
  ByteReader(const std::uint8_t* first, const std::uint8_t* last)
      : first_(first != nullptr && last != nullptr && first <= last ? first : nullptr),
        cur_(first_),
        last_(first_ != nullptr ? last : nullptr) {}
  ByteReader(const void* data, std::size_t length)
      : ByteReader(static_cast<const std::uint8_t*>(data),
                   data ? static_cast<const std::uint8_t*>(data) + length : nullptr) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return static_cast<std::size_t>(last_ - cur_); }
  std::size_t consumed() const { return static_cast<std::size_t>(cur_ - first_); }
  const std::uint8_t* position() const { return cur_; }
  // True when no read failed and every byte was read: a parse that ends here
  // consumed exactly the length it was given.
  bool atEnd() const { return ok_ && cur_ == last_; }
  void fail() { ok_ = false; }

  // The small reads are written here so that a reply walked item by item
  // from another library pays no call for each of them.
  bool u8(std::uint8_t& v) {
    const std::uint8_t* at;
    if (!take(1, at)) return false;
    v = *at;
    return true;
  }
  bool u16(std::uint16_t& v) {  // big-endian
    const std::uint8_t* at;
    if (!take(2, at)) return false;
    v = getU16BE(at);
    return true;
  }
  bool u32(std::uint32_t& v) {  // big-endian
    const std::uint8_t* at;
    if (!take(4, at)) return false;
    v = getU32BE(at);
    return true;
  }
  bool u32Host(std::uint32_t& v);  // four bytes as they stand (correlation ID)
  bool bytes(void* out, std::size_t n);
  // Points view at the next n bytes, which stay in the caller's buffer.
  bool view(const std::uint8_t*& out, std::size_t n) { return take(n, out); }
  bool skip(std::size_t n) {
    const std::uint8_t* at;
    return take(n, at);
  }
  // Splits off the next n bytes as a reader of their own (a template or an
  // item), so their parse can be checked to consume exactly n.
  bool sub(std::size_t n, ByteReader& out);

 private:
  bool take(std::size_t n, const std::uint8_t*& at) {
    if (!ok_ || n > remaining()) {
      ok_ = false;
      return false;
    }
    at = cur_;
    cur_ += n;
    return true;
  }

  const std::uint8_t* first_ = nullptr;
  const std::uint8_t* cur_ = nullptr;
  const std::uint8_t* last_ = nullptr;
  bool ok_ = true;
};

class TQZ_EXPORT ByteWriter {
 public:
  ByteWriter(std::uint8_t* first, std::uint8_t* last);
  ByteWriter(void* data, std::size_t capacity);

  bool ok() const { return ok_; }
  std::size_t remaining() const { return static_cast<std::size_t>(last_ - cur_); }
  std::size_t written() const { return static_cast<std::size_t>(cur_ - first_); }
  // True when no write failed and the range was filled exactly.
  bool full() const { return ok_ && cur_ == last_; }
  void fail() { ok_ = false; }

  bool u8(std::uint8_t v);
  bool u16(std::uint16_t v);  // big-endian
  bool u32(std::uint32_t v);  // big-endian
  bool u32Host(std::uint32_t v);  // four bytes in host order (correlation ID)
  bool bytes(const void* data, std::size_t n);

 private:
  std::uint8_t* take(std::size_t n);

  std::uint8_t* first_;
  std::uint8_t* cur_;
  std::uint8_t* last_;
  bool ok_ = true;
};

}  // namespace tqz::base

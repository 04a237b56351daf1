#pragma once
// Bounds-checked reading and writing over a [first, last) byte range, for the
// request builders and reply parsers of every host server. A read or write
// that does not fit fails, leaves the cursor where it was and marks the
// reader or writer failed; every later call then fails too, so a parse can run
// its reads in a row and test ok() once at the end.
#include <cstddef>
#include <cstdint>

#include "platform/export.hpp"

namespace tqz::base {

class TQZ_EXPORT ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const std::uint8_t* first, const std::uint8_t* last);
  ByteReader(const void* data, std::size_t length);

  bool ok() const { return ok_; }
  std::size_t remaining() const { return static_cast<std::size_t>(last_ - cur_); }
  std::size_t consumed() const { return static_cast<std::size_t>(cur_ - first_); }
  const std::uint8_t* position() const { return cur_; }
  // True when no read failed and every byte was read: a parse that ends here
  // consumed exactly the length it was given.
  bool atEnd() const { return ok_ && cur_ == last_; }
  void fail() { ok_ = false; }

  bool u8(std::uint8_t& v);
  bool u16(std::uint16_t& v);  // big-endian
  bool u32(std::uint32_t& v);  // big-endian
  bool u32Host(std::uint32_t& v);  // four bytes as they stand (correlation ID)
  bool bytes(void* out, std::size_t n);
  // Points view at the next n bytes, which stay in the caller's buffer.
  bool view(const std::uint8_t*& out, std::size_t n);
  bool skip(std::size_t n);
  // Splits off the next n bytes as a reader of their own (a template or an
  // item), so their parse can be checked to consume exactly n.
  bool sub(std::size_t n, ByteReader& out);

 private:
  bool take(std::size_t n, const std::uint8_t*& at);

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

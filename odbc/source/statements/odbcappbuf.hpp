#pragma once
// Lengths and indicators in buffers the application lays out. Row-wise
// binding puts them wherever the application's row puts them: a bulk client
// packs each SQLLEN right behind its value, so a slot may stand on any byte.
// A slot is therefore read and written byte for byte, never through an
// SQLLEN pointer.
#include <cstdint>
#include <cstring>

#include <sql.h>

namespace odbcappbuf {

class LengthSlot {
 public:
  LengthSlot() = default;
  // The slot `bytes` past `base` (none when there is no base).
  LengthSlot(SQLLEN* base, std::uint64_t bytes)
      : at_(base == nullptr ? nullptr : reinterpret_cast<unsigned char*>(base) + bytes) {}

  explicit operator bool() const { return at_ != nullptr; }
  SQLLEN get() const {
    SQLLEN v;
    std::memcpy(&v, at_, sizeof v);
    return v;
  }
  void set(SQLLEN v) const { std::memcpy(at_, &v, sizeof v); }
  const void* address() const { return at_; }
  // One word may serve as both indicator and octet length.
  bool sameAs(const LengthSlot& other) const { return at_ == other.at_; }

 private:
  unsigned char* at_ = nullptr;
};

}  // namespace odbcappbuf

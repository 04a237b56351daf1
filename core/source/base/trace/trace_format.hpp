#pragma once
// Formatter objects for trace records: each holds its text in a fixed buffer
// and is passed to a record's << as text.
#include <cstddef>

#include "platform/export.hpp"

// Decimal text; signed types signed.
class TQZ_EXPORT toDec {
 public:
  toDec(short v);
  toDec(unsigned short v);
  toDec(int v);
  toDec(unsigned int v);
  toDec(long v);
  toDec(unsigned long v);
  toDec(long long v);
  toDec(unsigned long long v);
  operator const char*() const { return text_; }
  const char* c_str() const { return text_; }

 private:
  char text_[24];
};

// "0x" and upper-case hexadecimal; signed values are widened to 64 bits with
// their sign, so (short)-1 gives sixteen F digits.
class TQZ_EXPORT toHex {
 public:
  toHex(short v);
  toHex(unsigned short v);
  toHex(int v);
  toHex(unsigned int v);
  toHex(long v);
  toHex(unsigned long v);
  toHex(long long v);
  toHex(unsigned long long v);
  toHex(const void* p);
  operator const char*() const { return text_; }
  const char* c_str() const { return text_; }

 private:
  char text_[24];
};

// Lower-case hexadecimal, two digits per byte: "*" for no bytes; over 200
// bytes, the first 184, "..." and the last 16.
class TQZ_EXPORT toHexStr {
 public:
  static constexpr std::size_t kWhole = 200;
  static constexpr std::size_t kHead = 184;
  static constexpr std::size_t kTail = 16;

  toHexStr(const void* bytes, std::size_t length);
  operator const char*() const { return text_; }
  const char* c_str() const { return text_; }

 private:
  char text_[2 * kWhole + 5];
};

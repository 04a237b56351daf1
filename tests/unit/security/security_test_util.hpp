/*
 * Converts test data between text, numbers and bytes. The functions are inline and share no state,
 * so several test files can include them.
 */
#pragma once
// Byte helpers shared by the security tests.
#include <cstdint>
#include <string>
#include <vector>

namespace sectest {

using Bytes = std::vector<unsigned char>;

inline std::string hex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string hex(const Bytes& b) { return hex(b.data(), b.size()); }

// Characters that are not hex digits are skipped, so spaces may separate bytes; an odd last digit
// is dropped. "4 1f" gives the single byte 41.
inline Bytes fromHex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Eight bytes, highest first: 1 gives seven zeros and then 01.
inline Bytes sequence(std::uint64_t value) {
  Bytes out(8);
  for (int i = 7; i >= 0; --i, value >>= 8) out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value);
  return out;
}

// UTF-16 big-endian of a wide text (surrogate pairs for characters past U+FFFF).
inline Bytes utf16be(const std::wstring& text) {
  Bytes out;
  auto unit = [&out](std::uint32_t u) {
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u));
  };
  for (wchar_t wc : text) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c > 0xFFFF) {
      // U+1F600 leaves 0xF600 after the subtraction, which gives D83D and DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

}  // namespace sectest

#pragma once
// Stepping through Unicode text one scalar value at a time, and writing one
// back. No allocation, no lock, no logging: these sit inside the conversion loops.
#include <cstddef>
#include <cstdint>

namespace tqz::nls {

constexpr std::uint32_t kInvalidValue = 0xFFFFFFFFu;     // ill-formed sequence or value
constexpr std::uint32_t kIncompleteValue = 0xFFFFFFFEu;  // input ends inside a sequence
constexpr std::uint32_t kNoRoom = 0xFFFFFFFDu;           // output too small

inline bool isSurrogate(std::uint32_t v) { return v >= 0xD800 && v <= 0xDFFF; }
inline bool isScalarValue(std::uint32_t v) { return v <= 0x10FFFF && !isSurrogate(v); }

inline std::uint16_t loadUnit(const unsigned char* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
inline void storeUnit(unsigned char* p, std::uint16_t u, bool bigEndian) {
  p[bigEndian ? 0 : 1] = static_cast<unsigned char>(u >> 8);
  p[bigEndian ? 1 : 0] = static_cast<unsigned char>(u);
}
inline std::uint32_t load32(const unsigned char* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                   : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}
inline void store32(unsigned char* p, std::uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads one value. Overlong forms, encoded surrogates and values above
// U+10FFFF are ill-formed (kInvalidValue over the whole sequence), so no byte
// string a filter has passed can decode to a character it did not see. An
// invalid continuation byte ends the sequence before it (bytesUsed counts the
// bytes accepted); input ending inside a sequence gives kIncompleteValue with
// bytesUsed the bytes that remained.
inline std::uint32_t read_utf32_value_from_utf8(const unsigned char* s, std::size_t length,
                                                std::size_t& bytesUsed) {
  if (length == 0) {
    bytesUsed = 0;
    return kIncompleteValue;
  }
  bytesUsed = 1;
  unsigned char b = s[0];
  if (b < 0x80) return b;
  std::size_t need;
  std::uint32_t v, min;
  if (b < 0xC0 || b >= 0xF8) return kInvalidValue;
  if (b < 0xE0) { need = 2; v = b & 0x1F; min = 0x80; }
  else if (b < 0xF0) { need = 3; v = b & 0x0F; min = 0x800; }
  else { need = 4; v = b & 0x07; min = 0x10000; }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= length) return kIncompleteValue;
    unsigned char c = s[i];
    if ((c & 0xC0) != 0x80) return kInvalidValue;
    ++bytesUsed;
    v = v << 6 | (c & 0x3F);
  }
  if (v < min || !isScalarValue(v)) return kInvalidValue;
  return v;
}

// Reads one value; a lone surrogate is kInvalidValue over its own unit only
// (bytesUsed 2), so the character after it is read on its own.
inline std::uint32_t read_utf32_value_from_utf16(const unsigned char* s, std::size_t length,
                                                 std::size_t& bytesUsed, bool bigEndian) {
  if (length < 2) {
    bytesUsed = 0;
    return kIncompleteValue;
  }
  bytesUsed = 2;
  std::uint32_t u = loadUnit(s, bigEndian);
  if (u >= 0xDC00 && u <= 0xDFFF) return kInvalidValue;
  if (u < 0xD800 || u > 0xDBFF) return u;
  if (length < 4) return kIncompleteValue;
  std::uint32_t l = loadUnit(s + 2, bigEndian);
  if (l < 0xDC00 || l > 0xDFFF) return kInvalidValue;
  bytesUsed = 4;
  return 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
}

std::uint16_t read_varsel_from_utf16(const unsigned char* s, std::size_t length, bool bigEndian);

inline std::size_t utf8Length(std::uint32_t v) {
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

// Standard UTF-8 form of the value; a surrogate or a value above U+10FFFF is
// still encoded but the result is kInvalidValue. 0 or kNoRoom otherwise.
inline std::uint32_t write_utf32_value_to_utf8(std::uint32_t v, unsigned char* out, std::size_t room,
                                               std::size_t& bytesWritten) {
  std::uint32_t rc = isScalarValue(v) ? 0 : kInvalidValue;
  std::size_t n = utf8Length(v);
  bytesWritten = n;
  if (room < n) return kNoRoom;
  switch (n) {
    case 1: out[0] = static_cast<unsigned char>(v); break;
    case 2:
      out[0] = static_cast<unsigned char>(0xC0 | v >> 6);
      out[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
      break;
    case 3:
      out[0] = static_cast<unsigned char>(0xE0 | v >> 12);
      out[1] = static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
      break;
    default:
      out[0] = static_cast<unsigned char>(0xF0 | (v >> 18 & 0x07));
      out[1] = static_cast<unsigned char>(0x80 | (v >> 12 & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
  }
  return rc;
}

// One unit or a surrogate pair in the chosen order, then the variation selector
// (0: none) as one more unit. A value that is no scalar value becomes U+FFFD
// and the result is kInvalidValue.
inline std::uint32_t write_utf32_value_to_utf16(std::uint32_t v, unsigned char* out, std::size_t room,
                                                std::size_t& bytesWritten, bool bigEndian,
                                                std::uint16_t varsel = 0) {
  std::uint32_t rc = 0;
  if (!isScalarValue(v)) {
    v = 0xFFFD;
    rc = kInvalidValue;
  }
  std::size_t n = v > 0xFFFF ? 4 : 2;
  bytesWritten = n;
  if (room < n) return kNoRoom;
  if (n == 2) {
    storeUnit(out, static_cast<std::uint16_t>(v), bigEndian);
  } else {
    storeUnit(out, static_cast<std::uint16_t>(0xD800 + ((v - 0x10000) >> 10)), bigEndian);
    storeUnit(out + 2, static_cast<std::uint16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)), bigEndian);
  }
  if (varsel != 0) {
    bytesWritten += 2;
    if (room < bytesWritten) return kNoRoom;
    storeUnit(out + n, varsel, bigEndian);
  }
  return rc;
}

bool isDBCSSpace(long codePage, const unsigned char* s, std::size_t length);
std::size_t getUnPaddedLength(const unsigned char* s, std::size_t length, unsigned long ccsid);
std::size_t getUnPaddedLengthASCII(const unsigned char* s, std::size_t length);
std::size_t getUnPaddedLengthDBCSASCII(const unsigned char* s, std::size_t length, long codePage);
std::size_t getUnPaddedLengthUTF16(const unsigned char* s, std::size_t length, unsigned long ccsid);
std::size_t getUnPaddedLengthUTF32(const unsigned char* s, std::size_t length, unsigned long ccsid);
std::size_t getUnPaddedLengthUTF8(const unsigned char* s, std::size_t length);

}  // namespace tqz::nls

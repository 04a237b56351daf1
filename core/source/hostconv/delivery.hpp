#pragma once
// Building blocks of the members: scratch text, the ASCII and narrowed
// copies of host text, the text and wide-text deliveries, and the rules that
// turn numeric text into the C integer, bit, numeric and floating-point values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "hostconv/conv_types.hpp"
#include "hostconv/helpers/Number.hpp"

namespace tqz::hostconv {

// A text buffer of at least `size` bytes: on the stack up to kLocal bytes,
// so values of up to 100 bytes never touch the heap.
class ScratchText {
 public:
  static constexpr std::size_t kLocal = 128;
  explicit ScratchText(std::size_t size) {
    if (size > kLocal) {
      heap_.reset(new char[size]);
      data_ = heap_.get();
    }
  }
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;
  char* data() { return data_; }
  const char* data() const { return data_; }

 private:
  char local_[kLocal];
  std::unique_ptr<char[]> heap_;
  char* data_ = local_;
};

// The ASCII form of host character bytes: as they are for UTF-8 (1208),
// otherwise through E2A; NUL-terminated.
class AsciiCopy {
 public:
  AsciiCopy(const unsigned char* src, std::size_t n, std::uint16_t ccsid);
  const char* text() const { return buf_.data(); }
  std::size_t length() const { return n_; }

 private:
  ScratchText buf_;
  std::size_t n_;
};

// Host graphic text (big-endian 2-byte units) narrowed to ASCII. A unit above
// 0x7F has no single-byte form: ok() is then false.
class NarrowCopy {
 public:
  NarrowCopy(const unsigned char* src, std::size_t byteLength);
  bool ok() const { return ok_; }
  const char* text() const { return buf_.data(); }
  std::size_t length() const { return n_; }

 private:
  ScratchText buf_;
  std::size_t n_;
  bool ok_ = true;
};

// The length a prefix announces, clamped to the bytes that follow it, and
// where the data behind the prefix starts (the end of a shorter source).
std::uint64_t prefixedLength(const unsigned char* src, std::uint64_t srcLen, int prefixBytes);
inline std::uint64_t prefixSkip(std::uint64_t srcLen, int prefixBytes) {
  return srcLen < static_cast<std::uint64_t>(prefixBytes) ? srcLen : static_cast<std::uint64_t>(prefixBytes);
}

// Writes a C integer of `width` bytes (1, 2, 4, 8) in the client's order.
void storeInt(unsigned char* dst, std::uint64_t width, std::uint64_t value);
template <typename T>
void storeValue(unsigned char* dst, T value) {
  std::memcpy(dst, &value, sizeof value);
}

// Text delivery: the text and its NUL when they fit (0); else 31003 with the
// text cut and NUL-terminated inside a non-empty target. outLen = length.
std::uint32_t deliverText(const char* text, std::size_t length, unsigned char* dst, std::uint64_t dstLen,
                          std::uint64_t& outLen);

// Wide delivery of decimal text: 16-bit units; when the target holds no more
// than the characters, it is filled without a terminator and 31011 returned;
// otherwise the rest is zero-filled. outLen = 2 x length.
std::uint32_t deliverWide(const char* text, std::size_t length, unsigned char* dst, std::uint64_t dstLen,
                          std::uint64_t& outLen);

// Wide delivery with a terminator: the units and a zero unit when they fit
// (0); else 31003 with the text cut and terminated inside a target of 2
// bytes or more. outLen = 2 x length.
std::uint32_t deliverWideTerminated(const char* text, std::size_t length, unsigned char* dst,
                                    std::uint64_t dstLen, std::uint64_t& outLen);

// What an integer target holds after 31012: left as it was, or (the rule of
// the host decimal families) 0, or the value's low bits when it had no more
// digits than the type's limit.
enum class RangeStore { kKeep, kDecimalRule };

// Numeric text into the C integer `type`; the exponent is applied. Returns 0,
// 31007 (fraction dropped), 31012 (out of range), 31005 (not a number),
// 31004 (target shorter than the type). outLen = the type's width.
std::uint32_t numberToInteger(const Number& n, CType type, unsigned char* dst, std::uint64_t dstLen,
                              std::uint64_t& outLen, RangeStore store);
std::uint32_t textToInteger(const char* text, CType type, unsigned char* dst, std::uint64_t dstLen,
                            std::uint64_t& outLen, RangeStore store);

// Numeric text into a C BIT by the ODBC rule: 0 and 1 as they are; above 0
// and below 2 truncated with 31007; below 0, or 2 and above, 31012; not a
// number 31005. The target is written only on 0 and 31007. outLen = 1.
std::uint32_t numberToBit(const Number& n, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);
std::uint32_t textToBit(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);

// Numeric text into the ODBC numeric structure at the target column's
// precision and scale; 31004 for a target shorter than 19 bytes. outLen = 19.
std::uint32_t textToNumeric(const char* text, unsigned char* dst, std::uint64_t dstLen,
                            const TqzDbColInfo& dstCol, std::uint64_t& outLen);

// Decimal text into DOUBLE or FLOAT, correctly rounded. Overflow gives 31004
// (infinity stored); FLOAT also reports underflow and the other exceptions of
// narrowing. outLen = 8 or 4; 31004 for a shorter target.
std::uint32_t decimalToDouble(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);
std::uint32_t decimalToFloat(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);

// The same for text the caller has not normalised: it must read as a number
// (31005; 31012 when too long for the record).
std::uint32_t textToDouble(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);
std::uint32_t textToFloat(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);

// True when every character is allowed in numeric text.
bool isNumericLiteral(const char* text, std::size_t length);

// Copies min(srcLen, dstLen) bytes; outLen = reported; cutCode when cut.
std::uint32_t rawCopy(const unsigned char* src, std::uint64_t srcLen, unsigned char* dst, std::uint64_t dstLen,
                      std::uint64_t& outLen, std::uint64_t reported, std::uint32_t cutCode);

}  // namespace tqz::hostconv

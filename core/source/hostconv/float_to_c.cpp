// Host FLOAT values (IEEE binary, big-endian: single precision for a 4-byte
// source, double otherwise) into every C type. Text is the shortest that
// reads back to the same value; integers truncate, then are range-tested.
#include <cmath>
#include <cstring>

#include "hostconv/delivery.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/members.hpp"
#include "hostconv/text_family.hpp"

namespace tqz::hostconv {

namespace {

struct HostFloat {
  bool single = false;
  float f = 0;
  double d = 0;  // the value, widened for a single
};

// Builds the bits from the most significant byte down, so the result does not depend on the
// client's byte order. Lengths 0 to 3 and 5 to 7 are refused; beyond 8 bytes only the first 8 are
// read.
bool readFloat(const unsigned char* src, std::uint64_t srcLen, HostFloat& out) {
  if (srcLen == 4) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | src[i];
    std::memcpy(&out.f, &bits, 4);
    out.single = true;
    out.d = out.f;
    return true;
  }
  if (srcLen < 8) return false;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | src[i];
  std::memcpy(&out.d, &bits, 8);
  return true;
}

// A single must be formatted from f: 0.1 held as a single reads 0.1, but its widened double would
// read 0.10000000149011612.
std::size_t text(const HostFloat& v, char* out) { return v.single ? shortestText(v.f, out) : shortestText(v.d, out); }

// Bounds of the integer targets: lowest allowed value and the first value
// above the range, both exact as doubles.
void bounds(const IntTarget& t, double& low, double& above) {
  // One byte gives -128 and 128 signed, 0 and 256 unsigned. The upper bound is exclusive because
  // 2^63 - 1 and 2^64 - 1 have no exact double.
  const int bits = static_cast<int>(8 * t.width);
  if (t.isSigned) {
    low = -std::ldexp(1.0, bits - 1);
    above = std::ldexp(1.0, bits - 1);
  } else {
    low = 0;
    above = std::ldexp(1.0, bits);
  }
}

// The range is tested after truncation: 127.9 fits a signed byte as 127 and -0.5 an unsigned
// target as 0, both with kConvFractionTruncated. A refused value leaves dst untouched.
std::uint32_t floatToInteger(CType type, double v, unsigned char* dst, std::uint64_t dstLen) {
  const IntTarget& t = intTarget(type);
  if (dstLen < t.width) return rc::kConvNotRepresentable;
  if (std::isnan(v)) return rc::kConvNotRepresentable;
  const double whole = std::trunc(v);
  double low = 0, above = 0;
  bounds(t, low, above);
  if (!(whole >= low && whole < above)) return rc::kConvNotRepresentable;
  // Negative values go through int64_t because converting a negative double straight to an
  // unsigned type is undefined; unsigned targets convert directly because values from 2^63 up do
  // not fit int64_t.
  const std::uint64_t bits = t.isSigned ? static_cast<std::uint64_t>(static_cast<std::int64_t>(whole))
                                        : static_cast<std::uint64_t>(whole);
  storeInt(dst, t.width, bits);
  return whole != v ? rc::kConvFractionTruncated : rc::kOk;
}

// Here the range is tested before truncation: -0.5 is out of range, while 1.5 stores 1 with
// kConvFractionTruncated.
std::uint32_t floatBit(double v, unsigned char* dst, std::uint64_t dstLen) {
  if (dstLen < 1) return rc::kConvNotRepresentable;
  // NaN fails both range comparisons below, so without this test it would be stored as 0.
  if (std::isnan(v)) return rc::kConvNotRepresentable;
  if (v < 0 || v >= 2) return rc::kConvOutOfRange;
  dst[0] = v >= 1 ? 1 : 0;
  return v == 0 || v == 1 ? rc::kOk : rc::kConvFractionTruncated;
}

std::uint32_t floatToC(CType type, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                       std::uint64_t dstLen, const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  const std::uint64_t fixed = fixedWidth(type);
  if (fixed) outLen = fixed;
  // Copied before decoding, so the bytes stay in host order and lengths readFloat refuses are
  // still accepted.
  if (type == kCBinary) return rawCopy(src, srcLen, dst, dstLen, outLen, srcLen, rc::kConvCharTruncated);
  HostFloat v;
  if (!readFloat(src, srcLen, v)) return rc::kConvInvalidChar;
  char buf[kShortestTextSize];
  switch (type) {
    case kCChar:
    case kCWChar:
      if (std::isnan(v.d)) {
        outLen = 0;
        return rc::kConvNotRepresentable;
      }
      return type == kCChar ? deliverText(buf, text(v, buf), dst, dstLen, outLen)
                            : deliverWideTerminated(buf, text(v, buf), dst, dstLen, outLen);
    case kCBit:
      return floatBit(v.d, dst, dstLen);
    case kCNumeric:
      if (!std::isfinite(v.d)) return rc::kConvNotRepresentable;
      text(v, buf);
      return textToNumeric(buf, dst, dstLen, dstCol, outLen);
    case kCFloat: {
      if (dstLen < sizeof(float)) return rc::kConvNotRepresentable;
      if (v.single) {
        storeValue(dst, v.f);
        return rc::kOk;
      }
      float f = 0;
      const std::uint32_t code = doubleToFloat(v.d, f);
      // Stored whatever code doubleToFloat returned, so the target is written even when the
      // narrowing is reported.
      storeValue(dst, f);
      return code;
    }
    case kCDouble:
      if (dstLen < sizeof(double)) return rc::kConvNotRepresentable;
      storeValue(dst, v.d);
      return rc::kOk;
    // Any type without a case above is treated as an integer, so a new non-integer C type needs
    // its own case.
    default:
      return floatToInteger(type, v.d, dst, dstLen);
  }
}

}  // namespace

}  // namespace tqz::hostconv

#define TQZ_FLOAT_MEMBER(FAMILY, CTYPE)                                                                      \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                             \
    return tqz::hostconv::floatToC(static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), src, srcLen, dst, dstLen, \
                                   dstCol, outLen);                                                          \
  }

TQZ_C_TYPES_1_15(TQZ_FLOAT_MEMBER, FLOAT)

// Host SMALLINT, INTEGER and BIGINT values (big-endian two's complement) into
// every C type.
#include <charconv>
#include <limits>

#include "hostconv/delivery.hpp"
#include "hostconv/members.hpp"
#include "hostconv/binary_source.hpp"

namespace tqz::hostconv {

// Converts big-endian host integers of 2, 4 or 8 bytes into the C type asked for. readBigEndian
// widens the source to a signed 64-bit value, and integerToC derives text, bit, numeric, floating
// point or integer results from it; the binary type takes the source bytes instead. A source
// shorter than the width is refused before the target is written, and bytes beyond the width are
// ignored. The macros at the end generate a member per type pair, fixing the width and the
// out-of-range code.
bool readBigEndian(const unsigned char* src, std::uint64_t srcLen, unsigned width, std::int64_t& value) {
  if (srcLen < width) return false;
  std::uint64_t u = 0;
  for (unsigned i = 0; i < width; ++i) u = (u << 8) | src[i];
  // Moves the value's sign bit to bit 63 so that the shift back copies it down: FF FE with width 2
  // is shifted by 48 and comes back as -2. A width of 8 shifts by 0.
  const unsigned shift = 64 - 8 * width;
  value = static_cast<std::int64_t>(u << shift) >> shift;  // sign-extends
  return true;
}

// to_chars adds no NUL, so one byte is held back for it. The result is not tested, so the buffer
// must take the 20 characters of -9223372036854775808 plus the NUL.
std::size_t integerText(std::int64_t v, char* out) {
  const auto r = std::to_chars(out, out + kIntegerTextSize - 1, v);
  *r.ptr = '\0';
  return static_cast<std::size_t>(r.ptr - out);
}

std::uint32_t integerBit(std::int64_t v, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  // Set before the tests, so the length is reported on a refusal too.
  outLen = 1;
  if (dstLen < 1) return rc::kConvNotRepresentable;
  if (v != 0 && v != 1) return rc::kConvOutOfRange;
  dst[0] = static_cast<unsigned char>(v);
  return rc::kOk;
}

std::uint32_t rawInteger(const unsigned char* src, unsigned width, unsigned char* dst, std::uint64_t dstLen,
                         std::uint64_t& outLen) {
  return rawCopy(src, width, dst, dstLen, outLen, width, rc::kConvBinaryTruncated);
}

namespace {

// The unscaled rows: every C type from the value itself.
std::uint32_t integerToC(CType type, const unsigned char* src, std::uint64_t srcLen, unsigned width,
                         unsigned char* dst, std::uint64_t dstLen, const TqzDbColInfo& dstCol,
                         std::uint64_t& outLen, std::uint32_t rangeCode) {
  // Fixed-size types report their length even when the conversion fails. For the others 0 leaves
  // outLen to their own branch below.
  const std::uint64_t fixed = type == kCFloat    ? sizeof(float)
                              : type == kCDouble ? sizeof(double)
                              : isIntType(type)  ? intTarget(type).width
                                                 : 0;
  if (fixed) outLen = fixed;
  std::int64_t v = 0;
  if (!readBigEndian(src, srcLen, width, v)) {
    // A short source returns before the binary branch runs, so its length is set here.
    if (type == kCBinary) outLen = width;
    return rc::kConvInvalidChar;
  }
  char text[kIntegerTextSize];
  switch (type) {
    case kCChar:
      return deliverText(text, integerText(v, text), dst, dstLen, outLen);
    case kCWChar:
      return deliverWideTerminated(text, integerText(v, text), dst, dstLen, outLen);
    case kCBit:
      return integerBit(v, dst, dstLen, outLen);
    case kCNumeric:
      integerText(v, text);
      return textToNumeric(text, dst, dstLen, dstCol, outLen);
    case kCFloat:
      if (dstLen < sizeof(float)) return rc::kConvNotRepresentable;
      // Large values are rounded without a code: 16777217 becomes 16777216.
      storeValue(dst, static_cast<float>(v));
      return rc::kOk;
    case kCDouble:
      if (dstLen < sizeof(double)) return rc::kConvNotRepresentable;
      storeValue(dst, static_cast<double>(v));
      return rc::kOk;
    case kCBinary:
      return rawInteger(src, width, dst, dstLen, outLen);
    default: {
      const IntTarget& t = intTarget(type);
      if (dstLen < t.width) return rc::kConvNotRepresentable;
      const unsigned bits = static_cast<unsigned>(8 * t.width);
      bool inRange;
      // The 64-bit case is tested first because the shifts would be invalid at that width. A
      // signed 2-byte target takes -32768 to 32767; an unsigned one needs v >= 0 before the cast,
      // or a negative value would turn into a huge one.
      if (t.isSigned)
        inRange = bits == 64 || (v >= -(std::int64_t{1} << (bits - 1)) && v < (std::int64_t{1} << (bits - 1)));
      else
        inRange = v >= 0 && (bits == 64 || static_cast<std::uint64_t>(v) < (std::uint64_t{1} << bits));
      // The target is left unwritten, and the code is the one the member's macro passed in.
      if (!inRange) return rangeCode;
      storeInt(dst, t.width, static_cast<std::uint64_t>(v));
      return rc::kOk;
    }
  }
}

}  // namespace

}  // namespace tqz::hostconv

// The members are defined outside the namespace, hence the qualified names. integerToC has
// internal linkage, so these expansions must stay in the same source file.
#define TQZ_INTEGER_MEMBER(FAMILY, CTYPE, WIDTH, RANGE_CODE)                                                   \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                               \
    return tqz::hostconv::integerToC(static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), src, srcLen, WIDTH, dst, \
                                     dstLen, dstCol, outLen, RANGE_CODE);                                      \
  }
#define TQZ_SMALLINT_MEMBER(FAMILY, CTYPE) TQZ_INTEGER_MEMBER(FAMILY, CTYPE, 2, tqz::rc::kConvOutOfRange)
#define TQZ_INT_MEMBER(FAMILY, CTYPE) TQZ_INTEGER_MEMBER(FAMILY, CTYPE, 4, tqz::rc::kConvOutOfRange)
// BIGINT sources report an out-of-range integer as not representable, where the two narrower
// families report out of range.
#define TQZ_BIGINT_MEMBER(FAMILY, CTYPE) TQZ_INTEGER_MEMBER(FAMILY, CTYPE, 8, tqz::rc::kConvNotRepresentable)

// After the shared row, each family adds the C integers of the other two widths.
TQZ_INT_ROW_TYPES(TQZ_SMALLINT_MEMBER, SMALLINT)
TQZ_SMALLINT_MEMBER(SMALLINT, LONG)
TQZ_SMALLINT_MEMBER(SMALLINT, BIGINT)
TQZ_INT_ROW_TYPES(TQZ_INT_MEMBER, INTEGER)
TQZ_INT_MEMBER(INTEGER, SHORT)
TQZ_INT_MEMBER(INTEGER, BIGINT)
TQZ_INT_ROW_TYPES(TQZ_BIGINT_MEMBER, BIGINT)
TQZ_BIGINT_MEMBER(BIGINT, SHORT)
TQZ_BIGINT_MEMBER(BIGINT, LONG)

// C BIT and C NUMERIC (the ODBC numeric structure) into host types. Both
// become short decimal text first, which the text targets write as host
// character or graphic fields and the numeric targets read as the C CHAR row
// does.
#include <cstring>

#include "hostconv/c_text.hpp"
#include "hostconv/helpers/Int128.hpp"
#include "hostconv/members_c_to_sql.hpp"

namespace tqz::hostconv {

// Turns a C BIT or an ODBC numeric structure into a host field, mostly by way of short decimal
// text. The numeric structure is first rendered as signed, scaled text, and an out-of-range result
// stops the conversion there. The target kind then decides whether that text is written as
// characters, parsed into a number or reduced to a boolean. The members generated at the end only
// bind a target kind to one of the two converters.
unsigned numericToChar(const unsigned char* numeric, char* text, char point) {
  Int128 magnitude;
  for (int i = 7; i >= 0; --i) {
    // The 16 magnitude bytes are little-endian from offset 3, so each half is built from its
    // highest byte down. Bytes 0x39, 0x30 followed by zeros give 0x3039, which is 12345.
    magnitude.low = (magnitude.low << 8) | numeric[3 + i];
    magnitude.high = (magnitude.high << 8) | numeric[11 + i];
  }
  // The scale byte is signed, so the cast is needed to keep a negative scale negative.
  const int scale = static_cast<std::int8_t>(numeric[1]);
  char digits[Int128::kTextSize + 1];
  char* d = digits;
  // A sign byte of 0 means negative. The minus takes the extra byte of digits, leaving toChar its
  // full size.
  if (numeric[2] == 0) *d++ = '-';
  magnitude.toChar(d, Int128::kTextSize);
  Number n;
  n.parse(digits);
  if (scale != 0 && n.scale(scale, point) != rc::kOk) return rc::kConvOutOfRange;
  if (n.status != kNumberValid) return rc::kConvOutOfRange;
  // The extra byte copies the terminator, which the callers' strlen and parse rely on.
  std::memcpy(text, n.text, n.length + 1);
  return rc::kOk;
}

namespace {

std::uint32_t numericToHost(HostKind kind, const unsigned char* src, unsigned char* dst, std::uint64_t dstLen,
                            const TqzDbColInfo& dstCol, std::uint64_t& outLen, const TqzDbConvInfo& info) {
  // A graphic target without a Unicode code page gets empty text whatever the number is. This
  // precedes the conversion, so an out-of-range number raises no error here.
  if (isGraphicText(kind) && !isUnicodeGraphicCcsid(dstCol.ccsid))
    return writeGraphicText(kind, "", 0, dst, dstLen, dstCol.ccsid, outLen);
  const bool text = isCharText(kind) || isGraphicText(kind);
  // Only text targets follow the separator setting; the others always receive a point, as their
  // text is parsed again.
  const char point = text && info.outDecimalSeparator == 1 ? ',' : '.';
  char digits[Number::kTextSize];
  if (const unsigned code = numericToChar(src, digits, point)) {
    outLen = 0;
    return code;
  }
  if (text) return writeText(kind, digits, std::strlen(digits), dst, dstLen, dstCol.ccsid, outLen);
  if (kind != HostKind::BOOLEAN) return numericTextToHost(kind, digits, dst, dstLen, dstCol, outLen, info);
  outLen = 1;
  if (!holds(dstLen, 1)) return rc::kConvHostFieldTooSmall;
  Number n;
  n.parse(digits);
  // The cast precedes the status tests so that they see the state it leaves in n.
  const long value = static_cast<long>(n);
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  if (n.status == kNumberFractionLost) return rc::kConvHostFieldTooSmall;
  // Any non-zero value counts as true, so 5 and -3 both store 0xF1, the EBCDIC digit 1.
  dst[0] = value ? 0xF1 : 0xF0;
  return rc::kOk;
}

std::uint32_t bitToHost(HostKind kind, const unsigned char* src, unsigned char* dst, std::uint64_t dstLen,
                        const TqzDbColInfo& dstCol, std::uint64_t& outLen, const TqzDbConvInfo& info) {
  // Any non-zero byte counts as 1, so 0x02 converts like 0x01.
  const bool one = src[0] != 0;
  const char* text = one ? "1" : "0";
  if (isCharText(kind)) {
    if (dstLen == 0) {
      putPrefix(dst, prefixBytes(kind), 0);
      // Reports the length that would be needed, although the prefix says that nothing was stored.
      outLen = 1;
      return rc::kConvNotRepresentable;
    }
    return writeCharText(kind, text, 1, dst, dstLen, dstCol.ccsid, outLen);
  }
  if (isGraphicText(kind)) {
    // One graphic character takes two bytes. GRAPHIC has no prefix to reset and returns a
    // different code from the varying kinds.
    if (dstLen < 2) {
      outLen = 2;
      if (kind == HostKind::GRAPHIC) return rc::kConvHostFieldTooSmall;
      putPrefix(dst, prefixBytes(kind), 0);
      return rc::kConvNotRepresentable;
    }
    const std::uint32_t code = writeGraphicText(kind, text, 1, dst, dstLen, dstCol.ccsid, outLen);
    // On success the length is set to the single character, two bytes, replacing what
    // writeGraphicText reported.
    if (code == rc::kOk) outLen = 2;
    return code;
  }
  switch (kind) {
    case HostKind::SMALLINT:
    case HostKind::INTEGER:
    case HostKind::BIGINT:
    case HostKind::SMALLINT_WITH_SCALE:
    case HostKind::INTEGER_WITH_SCALE: {
      // The with-scale columns hold the value times 10^scale.
      const unsigned width = hostIntWidth(kind);
      outLen = width;
      if (!holds(dstLen, width)) return rc::kConvHostFieldTooSmall;
      Number n;
      n.parse(text);
      // Unscaled kinds pass scale 0. In a column of scale 2, a bit of 1 is held as 100.
      return numberToHostInt(n, width, isScaledInt(kind) ? dstCol.scale : 0, dst, IntRules::kFloat);
    }
    case HostKind::FLOAT:
      return doubleToHostFloat(one ? 1.0 : 0.0, dst, dstLen, outLen);
    case HostKind::BOOLEAN:
      outLen = 1;
      if (!holds(dstLen, 1)) return rc::kConvHostFieldTooSmall;
      dst[0] = one ? 0xF1 : 0xF0;
      return rc::kOk;
    default:  // PACKED_DEC, ZONED_DEC, DECFLOAT
      return numericTextToHost(kind, text, dst, dstLen, dstCol, outLen, info);
  }
}

}  // namespace

}  // namespace tqz::hostconv

// TARGET forms both the member's name and the HostKind enumerator, so the two must be spelled
// alike.
#define TQZ_BIT_MEMBER(CTYPE, TARGET)                                                                         \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                              \
    return tqz::hostconv::bitToHost(tqz::hostconv::HostKind::TARGET, src, dst, dstLen, dstCol, outLen, info); \
  }
// The source must have at least 19 readable bytes, as the magnitude ends at offset 18 and no
// length is passed on.
#define TQZ_NUMERIC_MEMBER(CTYPE, TARGET)                                                                         \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                  \
    return tqz::hostconv::numericToHost(tqz::hostconv::HostKind::TARGET, src, dst, dstLen, dstCol, outLen, info); \
  }
// Each list expands to one member per target, so a target added to the list needs a matching
// HostKind that both converters handle.
TQZ_NUMBER_BOOLEAN_TARGETS(TQZ_BIT_MEMBER, BIT)
TQZ_NUMBER_BOOLEAN_TARGETS(TQZ_NUMERIC_MEMBER, NUMERIC)

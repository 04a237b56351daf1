// Host numbers written from numeric text: binary integers, packed decimal,
// floating point and DECFLOAT.
#include <cmath>
#include <cstring>
#include <limits>

#include "decimal128.h"
#include "decimal64.h"
#include "hostconv/delivery.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/host_write.hpp"

namespace tqz::hostconv {

namespace {

// Turns numeric text, parsed numbers and doubles into host integer, packed, IEEE and decimal
// floating point images. Apart from DECFLOAT, text is parsed into a Number whose status is tested
// before its digits are used. The integer and packed writers then let split apply the scale and
// build the field from the digits it returns, while the float writer reads a double and passes it
// to storeHostFloat. DECFLOAT text goes straight to the decimal library, and the context's status
// becomes the return code.
struct IntLimits {
  const char* max;           // largest positive value
  const char* minMagnitude;  // magnitude of the most negative value
};

// The limits are digit text because numberToHostInt compares digits, so a magnitude too large for
// 64 bits can still be refused. Any width other than 2 or 4 gets the 8-byte limits.
IntLimits limitsOf(unsigned width) {
  switch (width) {
    case 2:
      return {"32767", "32768"};
    case 4:
      return {"2147483647", "2147483648"};
    default:
      return {"9223372036854775807", "9223372036854775808"};
  }
}

// Index 0 is the high half of the first byte, so index 3 is the low half of field[1]. The other
// half of the byte is kept.
void setNibble(unsigned char* field, std::size_t index, unsigned value) {
  unsigned char& b = field[index / 2];
  b = index % 2 == 0 ? static_cast<unsigned char>((b & 0x0F) | (value << 4))
                     : static_cast<unsigned char>((b & 0xF0) | (value & 0x0F));
}

// The IEEE image of the value, big-endian, in `width` bytes (4: narrowed,
// refused with 31004 when the narrowing raised an exception).
std::uint32_t storeHostFloat(double value, unsigned char* dst, unsigned width) {
  if (width == 8) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    storeBigEndian(dst, 8, bits);
    return rc::kOk;
  }
  float f = 0;
  // Returning here leaves dst untouched, although doubleToFloat has stored a value in f.
  if (doubleToFloat(value, f) != rc::kOk) return rc::kConvNotRepresentable;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  storeBigEndian(dst, 4, bits);
  return rc::kOk;
}

// "1E999" and "-1E999" stand for the infinities (either case of the letter).
int infinityMarker(const char* text) {
  const bool negative = text[0] == '-';
  const char* t = text + (negative ? 1 : 0);
  if (t[0] == '1' && (t[1] == 'E' || t[1] == 'e') && std::strcmp(t + 2, "999") == 0) return negative ? -1 : 1;
  return 0;
}

}  // namespace

std::uint32_t numberToHostInt(const Number& n, unsigned width, unsigned scale, unsigned char* dst, IntRules rules) {
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  // Only a 2-byte target keeps low bits: 70000 stores 4464 (70000 - 65536) along with the range
  // code. Wider targets get 0, and under kFloat the target is left alone.
  auto outOfRange = [&](bool keepLowBits, std::uint64_t value) {
    if (rules == IntRules::kFloat) return rc::kConvNotRepresentable;
    storeBigEndian(dst, width, width == 2 && keepLowBits ? value : 0);
    return rc::kConvOutOfRange;
  };
  if (n.status == kNumberOutOfRange) return outOfRange(false, 0);
  if (n.isZero) {
    storeBigEndian(dst, width, 0);
    return rc::kOk;
  }
  char digits[21];
  char unused[1];
  // Twenty digits are enough to hold any 64-bit limit (19 digits) and to show that a number is
  // longer. No fraction digits are requested, so fracMore alone tells that some were dropped.
  const DigitSplit d = n.split(scale, digits, 20, unused, 0);
  if (!d.fits) return outOfRange(false, 0);
  std::uint64_t magnitude = 0;  // wraps only for values the range test refuses
  for (std::size_t i = 0; i < d.intLen; ++i) magnitude = magnitude * 10 + static_cast<unsigned>(digits[i] - '0');
  // Unsigned negation gives the two's complement pattern and also works for 9223372036854775808,
  // which has no positive signed 64-bit form.
  const std::uint64_t value = n.isNegative ? 0 - magnitude : magnitude;
  const IntLimits lim = limitsOf(width);
  const char* limit = n.isNegative ? lim.minMagnitude : lim.max;
  const std::size_t limitLen = std::strlen(limit);
  // More digits means a larger number, and at equal length byte order is numeric order; this holds
  // only for digits without leading zeros. 99999 has five digits and may keep its low bits, 100000
  // may not.
  if (d.intLen > limitLen || (d.intLen == limitLen && std::memcmp(digits, limit, limitLen) > 0))
    return outOfRange(d.intLen <= 5, value);
  storeBigEndian(dst, width, value);
  return d.fracMore ? rc::kConvHostFieldTooSmall : rc::kOk;
}

// The caller must supply precision / 2 + 1 bytes, as no length is checked here. "-12.5" with
// precision 4 and scale 2 gives the digits 1250 and the field 01 25 0D.
unsigned charToPacked(const char* text, unsigned char* field, unsigned precision, unsigned scale) {
  const std::size_t bytes = precision / 2 + 1;
  // Digits are placed right-aligned, so the nibbles in front of them rely on this zeroing. After
  // an error return the field stays all zero, without a sign nibble.
  std::memset(field, 0, bytes);
  Number n;
  n.parse(text);
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  // The unscaled integer (value times 10^scale) must have at most `precision` digits.
  ScratchText digits(precision + 1);
  char unused[1];
  const DigitSplit d = n.split(scale, digits.data(), precision, unused, 0);
  if (!d.fits) return rc::kConvOutOfRange;
  const std::size_t nibbles = 2 * bytes - 1;  // digit nibbles; an even precision has a filler in front
  for (std::size_t i = 0; i < d.intLen; ++i)
    setNibble(field, nibbles - d.intLen + i, static_cast<unsigned>(digits.data()[i] - '0'));
  setNibble(field, nibbles, n.isNegative ? 0x0D : 0x0F);
  return d.fracMore ? rc::kConvHostFieldTooSmall : rc::kOk;
}

std::uint32_t textToHostFloat(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  // Only a length of exactly 4 selects a single. A length of 6 selects the 8-byte form and is then
  // refused by holds.
  const unsigned width = dstLen == 4 ? 4 : 8;
  outLen = width;
  if (!holds(dstLen, width)) return rc::kConvHostFieldTooSmall;
  Number n;
  n.parse(text);
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  // This must come before decimalTextToDouble, which would report 1E999 as an overflow.
  if (const int inf = infinityMarker(n.text))
    return storeHostFloat(inf * std::numeric_limits<double>::infinity(), dst, width);
  double v = 0;
  if (decimalTextToDouble(n.text, v) != rc::kOk) return rc::kConvNotRepresentable;
  return storeHostFloat(v, dst, width);
}

std::uint32_t doubleToHostFloat(double value, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  const unsigned width = dstLen == 4 ? 4 : 8;
  outLen = width;
  if (!holds(dstLen, width)) return rc::kConvHostFieldTooSmall;
  return storeHostFloat(value, dst, width);
}

std::uint32_t decimalStatusCode(std::uint32_t status) {
  if (status == 0) return rc::kOk;
  // Row order is priority, since one operation can set several bits. Dropping nonzero digits sets
  // both inexact and rounded and returns the inexact code; dropping only zeros sets rounded alone.
  static const struct {
    std::uint32_t bits;
    std::uint32_t code;
  } kMap[] = {
      {DEC_CONVERSION_SYNTAX, rc::kConvNotSupported},
      {DEC_DIVISION_BY_ZERO | DEC_DIVISION_IMPOSSIBLE | DEC_DIVISION_UNDEFINED, rc::kConvDecDivision},
      {DEC_INVALID_OPERATION, rc::kConvDecInvalidOperation},
      {DEC_INVALID_CONTEXT, rc::kConvDecInvalidContext},
      {DEC_INSUFFICIENT_STORAGE, rc::kConvDecInsufficientStorage},
      {DEC_OVERFLOW, rc::kConvDecOverflow},
      {DEC_UNDERFLOW, rc::kConvDecUnderflow},
      {DEC_INEXACT, rc::kConvDecInexact},
      {DEC_ROUNDED, rc::kConvBinaryTruncated},
      {DEC_CLAMPED, rc::kConvDecClamped},
      {DEC_SUBNORMAL, rc::kConvDecSubnormal},
  };
  for (const auto& m : kMap)
    if (status & m.bits) return m.code;
  return rc::kConvDecDivision;  // lost digits, or a bit no row names
}

std::uint64_t decFloatBytes(std::uint16_t precision) { return precision == 16 ? 8 : 16; }

std::uint32_t textToDecFloat(const char* text, char point, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint32_t roundingOption, std::uint64_t& outLen) {
  const std::uint64_t bytes = decFloatBytes(dstCol.precision);
  // A 16-byte target with precision 16 is accepted, but only its first 8 bytes are written and
  // outLen is 8.
  if ((dstLen != 8 && dstLen != 16) || dstLen < bytes) {
    outLen = 0;
    return rc::kConvNotRepresentable;
  }
  decContext context;
  decContextDefault(&context, bytes == 8 ? DEC_INIT_DECIMAL64 : DEC_INIT_DECIMAL128);
  // Set after decContextDefault, which puts in a rounding mode of its own.
  context.round = roundingMode(roundingOption);
  context.decimalPoint = point;
  if (bytes == 8) {
    decimal64 image;
    decimal64FromString(&image, text, &context);
    std::memcpy(dst, image.bytes, 8);
  } else {
    decimal128 image;
    decimal128FromString(&image, text, &context);
    std::memcpy(dst, image.bytes, 16);
  }
  // The image has been stored whatever the status says, so an inexact value arrives together with
  // its code.
  outLen = bytes;
  return decimalStatusCode(context.status);
}

}  // namespace tqz::hostconv

// Range rules, binary copies and diagnostics of the host-to-C members.
#include "odbcconv_fromhost_common.hpp"

#include <cstring>

#include "hostconv/helpers/numeric_helpers.hpp"
#include "odbcconv_number.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace odbcconv::fromhost {

namespace {

// Stores host numbers and fixed bytes into C targets. Integer and BIT targets go through a
// WholePart, made from a scaled integer or decimal text, which storeWhole checks against the
// target's range before writing. Floating-point and numeric targets are filled from decimal text
// directly. Failures are posted and returned as a message id, while a dropped fraction is only
// posted as a warning and the result stays 0.
constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// Width in bytes and signedness are all storeWhole needs to derive both limits of a type.
struct IntRange {
  std::size_t width;
  bool isSigned;
};

// Any name not listed counts as an unsigned 8-byte integer, so only integer names belong here;
// storeWhole handles BIT before calling it.
IntRange rangeOf(CName c) {
  switch (c) {
    case CName::STINYINT: return {1, true};
    case CName::UTINYINT: return {1, false};
    case CName::SSHORT: return {2, true};
    case CName::USHORT: return {2, false};
    case CName::SLONG: return {4, true};
    case CName::ULONG: return {4, false};
    case CName::SBIGINT: return {8, true};
    default: return {8, false};  // UBIGINT
  }
}

// Copies bytes in the machine's own order, so the target needs no particular alignment.
template <class T>
void put(unsigned char* target, T value) {
  std::memcpy(target, &value, sizeof value);
}

}  // namespace

// For example, -12345 at scale 2 gives magnitude 123, negative, with the fraction 45 reported as
// lost.
WholePart wholeOfScaled(std::int64_t value, int scale) {
  WholePart w;
  w.negative = value < 0;
  // The negation is done unsigned because the lowest 64-bit value has no positive signed
  // counterpart; here it yields 2^63.
  const std::uint64_t magnitude = w.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // The table ends at 10^19, the largest power of ten that fits 64 bits. From scale 20 on the
  // divisor exceeds every possible magnitude, so the whole part is 0 and a non-zero value is all
  // fraction.
  if (scale >= 20) {
    w.fractionLost = magnitude != 0;
    return w;
  }
  const std::uint64_t divisor = kPow10[scale];
  w.magnitude = magnitude / divisor;
  w.fractionLost = magnitude % divisor != 0;
  return w;
}

// Reading stops at the first character that does not fit the form, without an error. "-12.50"
// gives magnitude 12, negative, fraction lost.
WholePart wholeOfDecimalText(const char* text) {
  WholePart w;
  const char* p = text;
  if (*p == '-') {
    w.negative = true;
    ++p;
  }
  for (; *p >= '0' && *p <= '9'; ++p) {
    const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
    // Tests before multiplying, so the magnitude never wraps: after 1844674407370955161 a digit 5
    // still fits, a 6 does not. Once beyond64 is set the magnitude stops growing and means
    // nothing, so readers must check the flag first.
    if (w.beyond64 || w.magnitude > (~0ULL - digit) / 10) {
      w.beyond64 = true;
    } else {
      w.magnitude = w.magnitude * 10 + digit;
    }
  }
  if (*p == '.' || *p == ',') {
    // Only a non-zero digit counts as a loss: "5.00" converts without a warning.
    for (++p; *p >= '0' && *p <= '9'; ++p) w.fractionLost = w.fractionLost || *p != '0';
  }
  // A value that is zero is not negative (-0, -.000).
  if (w.magnitude == 0 && !w.beyond64 && !w.fractionLost) w.negative = false;
  return w;
}

std::size_t cTypeWidth(CName c) {
  switch (c) {
    case CName::BIT: case CName::STINYINT: case CName::UTINYINT: return 1;
    case CName::SSHORT: case CName::USHORT: return 2;
    case CName::SLONG: case CName::ULONG: case CName::FLOAT: return 4;
    case CName::SBIGINT: case CName::UBIGINT: case CName::DOUBLE: return 8;
    case CName::NUMERIC: return sizeof(SQL_NUMERIC_STRUCT);
    case CName::TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    case CName::TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
    case CName::TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    default: return 0;
  }
}

// The order is size, range, write, warning, so a refused value posts no truncation warning as
// well.
unsigned int storeWhole(ConversionContext& context, CName c, const WholePart& whole, unsigned char* target,
                        SQLLEN targetLength, unsigned int rangeId) {
  const std::size_t width = cTypeWidth(c);
  if (target == nullptr || targetLength < static_cast<SQLLEN>(width)) return notConverted(context);
  // 1.9 is stored as 1 with a warning, but -0.5 is refused here although the integer types accept
  // it as 0.
  if (c == CName::BIT) {
    // 0 and 1 as they are, 0 < v < 2 cut to 0 or 1; anything else is out of range.
    if (whole.beyond64 || whole.magnitude > 1 || (whole.negative && (whole.magnitude > 0 || whole.fractionLost))) {
      return refuse(context, rangeId);
    }
    target[0] = static_cast<unsigned char>(whole.magnitude);
  } else {
    const IntRange r = rangeOf(c);
    const int bits = static_cast<int>(8 * r.width);
    // Largest magnitude of each sign; a negative value whose whole part is 0
    // is 0 for an unsigned type too.
    const std::uint64_t maxPositive = r.isSigned ? (1ULL << (bits - 1)) - 1 : (bits == 64 ? ~0ULL : (1ULL << bits) - 1);
    // Two's complement reaches one further below zero: for two signed bytes the limits are 32767
    // and 32768. The unsigned 8-byte maximum is written as ~0ULL because shifting by 64 is
    // undefined.
    const std::uint64_t maxNegative = r.isSigned ? 1ULL << (bits - 1) : 0;
    if (whole.beyond64 || whole.magnitude > (whole.negative ? maxNegative : maxPositive)) {
      return refuse(context, rangeId);
    }
    // Negating modulo 2^64 leaves the two's complement pattern in the low bytes, so the narrowing
    // casts below keep the value: magnitude 5 becomes 0xFB in one byte, which is -5.
    const std::uint64_t bitsValue = whole.negative ? 0 - whole.magnitude : whole.magnitude;
    switch (r.width) {
      case 1: target[0] = static_cast<unsigned char>(bitsValue); break;
      case 2: put(target, static_cast<std::uint16_t>(bitsValue)); break;
      case 4: put(target, static_cast<std::uint32_t>(bitsValue)); break;
      default: put(target, bitsValue); break;
    }
  }
  if (whole.fractionLost) warn(context, odbcmsg::kFractionalTruncation);
  return 0;
}

// Neither this nor storeFloat checks the target; the caller must have made sure of its size.
void storeDouble(double value, unsigned char* target) { put(target, value); }
void storeFloat(float value, unsigned char* target) { put(target, value); }

unsigned int storeDoubleFromText(ConversionContext& context, const char* text, unsigned char* target,
                                 SQLLEN targetLength) {
  if (target == nullptr || targetLength < 8) return notConverted(context);
  // Parsing into a local keeps the target untouched when the text is refused.
  double value = 0;
  if (tqz::hostconv::decimalTextToDouble(text, value) != 0) return refuse(context, odbcmsg::kNumericOutOfRange);
  storeDouble(value, target);
  return 0;
}

unsigned int storeFloatFromText(ConversionContext& context, const char* text, unsigned char* target,
                                SQLLEN targetLength) {
  if (target == nullptr || targetLength < 4) return notConverted(context);
  float value = 0;
  if (tqz::hostconv::decimalTextToFloat(text, value) != 0) return refuse(context, odbcmsg::kNumericOutOfRange);
  storeFloat(value, target);
  return 0;
}

unsigned int storeNumericFromText(ConversionContext& context, const char* text, unsigned char* target,
                                  SQLLEN targetLength, int precision, int scale) {
  if (target == nullptr || targetLength < static_cast<SQLLEN>(sizeof(SQL_NUMERIC_STRUCT))) {
    return notConverted(context);
  }
  // The structure is filled in place in the caller's buffer, and the result of charToNumeric is
  // passed on unchanged.
  return charToNumeric(text, *reinterpret_cast<SQL_NUMERIC_STRUCT*>(target), precision, scale, context);
}

unsigned int copyWholeBytes(ConversionContext& context, const unsigned char* source, SQLLEN bytes,
                            unsigned char* target, SQLLEN targetLength, SQLLEN& outLength) {
  if (bytes < 0) bytes = 0;
  // Set before the checks, so a refused caller still learns the size needed.
  outLength = bytes;
  // An empty value succeeds even with a null target or a zero-length buffer.
  if (bytes == 0) return 0;
  if (source == nullptr || target == nullptr || targetLength < bytes) {
    return refuse(context, odbcmsg::kNumericOutOfRange);
  }
  std::memcpy(target, source, static_cast<std::size_t>(bytes));
  return 0;
}

unsigned int refuse(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id, context.currentColumn);
}

// Returns nothing, so callers go on to report success.
void warn(ConversionContext& context, unsigned int id) { context.messageList->vstoreError(odbcmsg::warning(id)); }

// Unlike refuse, this passes no column number.
unsigned int notConverted(ConversionContext& context) {
  return context.messageList->fail(odbcmsg::kDataNotConverted);
}

// Width must be 1 to 8, since a width of 0 would shift by 64. Bytes FF FE at width 2 are moved to
// the top of the word and shifted back by 48, giving -2.
std::int64_t readBigEndian(const unsigned char* source, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | source[i];
  const int shift = 64 - 8 * width;
  // Sign-extend from the top bit of the width.
  return static_cast<std::int64_t>(v << shift) >> shift;
}

}  // namespace odbcconv::fromhost

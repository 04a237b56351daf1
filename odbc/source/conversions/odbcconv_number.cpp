// The driver's number record and the helpers that read numeric text into
// ODBC numeric structures, unsigned C integers and big-endian host integers.
#include "odbcconv_number.hpp"

#include <cstdio>
#include <cstring>
#include <limits>

#include "hostconv/helpers/Int128.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace odbcconv {

using tqz::hostconv::DigitSplit;
using tqz::hostconv::kNumberFractionLost;
using tqz::hostconv::kNumberOutOfRange;
using tqz::hostconv::kNumberSyntax;
using tqz::hostconv::kNumberValid;

namespace {

// Both marks count because the record keeps the point as it was written.
bool isPointChar(char c) { return c == '.' || c == ','; }
bool isExpLetter(char c) { return c == 'E' || c == 'e'; }

// The return value of fail is handed on, so a caller can post and leave in one statement.
unsigned int postWithColumn(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id, context.currentColumn);
}

// Text that is not a number names its column too: the message has its place.
unsigned int postRefusal(ConversionContext& context, unsigned int why) { return postWithColumn(context, why); }

// Posts a warning only: the callers go on to return 0 with the shortened value stored.
void postFractionDropped(ConversionContext& context) {
  context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kFractionalTruncation));
}

}  // namespace

// Edits a copy of the text and parses that copy back into the record, so the digit counts and the
// status are always worked out anew. An overflow found while editing changes only the status and
// leaves the text as it was.
bool Number::scale(int shift, char point) {
  if (status == kNumberSyntax || status == kNumberOutOfRange) return false;
  char buf[kTextChars + 1];
  std::size_t len = std::strlen(text);
  std::memcpy(buf, text, len + 1);
  auto find = [&](bool (*pred)(char)) {
    std::size_t i = 0;
    while (i < len && !pred(buf[i])) ++i;
    return i;
  };
  // Inserts n copies of c at `at`; false when the record would overflow.
  auto insert = [&](std::size_t at, std::size_t n, char c) {
    if (len + n > kTextChars) return false;
    // The extra byte carries the terminator along; buf has room for it because len never passes
    // kTextChars.
    std::memmove(buf + at + n, buf + at, len - at + 1);
    std::memset(buf + at, c, n);
    len += n;
    return true;
  };
  auto overflow = [&] {
    status = kNumberOutOfRange;
    return false;
  };
  // Widened before the sign is turned, since the smallest int has no positive counterpart in int.
  const long long wide = shift;
  const std::size_t k = static_cast<std::size_t>(wide < 0 ? -wide : wide);
  // Bounds k before it is used as a move length below.
  if (k > kTextChars) return overflow();
  if (shift < 0) {
    // Multiply: the point moves k places right.
    const std::size_t e = find(isExpLetter);
    if (fracDigits > 0) {
      // Zeros go in front of the exponent, so they count as fraction digits the point can pass.
      // "1.5" with shift -3 becomes "1.500", then "1500." once the point has moved.
      if (fracDigits < k && !insert(e, k - fracDigits, '0')) return overflow();
      const std::size_t pp = find(isPointChar);
      const char pc = buf[pp];
      std::memmove(buf + pp, buf + pp + 1, k);
      buf[pp + k] = pc;
    } else if (!insert(e, k, '0')) {
      return overflow();
    }
  } else if (shift > 0) {
    // Divide: the point moves k places left, zeros in front as needed.
    const std::size_t sign = buf[0] == '-' ? 1 : 0;
    // The padding goes behind a minus sign. "-5" with shift 3 becomes "-005", and the point
    // inserted below makes it "-.005".
    if (intDigits < k && !insert(sign, k - intDigits, '0')) return overflow();
    if (fracDigits > 0) {
      const std::size_t pp = find(isPointChar);
      const char pc = buf[pp];
      // The k digits before the point slide one place right over it, and the point takes the freed
      // place: "12.5" with shift 1 gives "1.25".
      std::memmove(buf + pp - k + 1, buf + pp - k, k);
      buf[pp - k] = pc;
    } else {
      const std::size_t e = find(isExpLetter);
      // The point itself needs a place, so a full record can overflow here even when no zeros were
      // added.
      if (!insert(e - k, 1, point)) return overflow();
    }
  }
  parse(buf);
  return status != kNumberOutOfRange;
}

// The outcome is left in status, so a caller must run the conversion first and test status
// afterwards.
Number::operator long long() {
  if (status == kNumberSyntax || status == kNumberOutOfRange) return 0;
  status = kNumberValid;
  if (isZero) return 0;
  char digits[20];
  char unused[1];
  const DigitSplit d = split(0, digits, 19, unused, 0);
  static const char kMax[] = "9223372036854775807";
  static const char kMinMagnitude[] = "9223372036854775808";
  // With both sides 19 digits long, byte order is numeric order; shorter values need no
  // comparison. The negative limit is one higher, so 9223372036854775808 passes only with a minus
  // sign.
  if (!d.fits || (d.intLen == 19 && std::memcmp(digits, isNegative ? kMinMagnitude : kMax, 19) > 0)) {
    status = kNumberOutOfRange;
    return 0;
  }
  if (d.fracMore) status = kNumberFractionLost;
  std::uint64_t v = 0;
  // Nineteen digits stay below 2^64, so the unsigned sum cannot wrap.
  for (std::size_t i = 0; i < d.intLen; ++i) v = v * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  // The subtraction is done unsigned because the magnitude of the smallest value does not fit a
  // signed long long.
  return isNegative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
}

unsigned int Number::refusal() const {
  if (status == kNumberSyntax) return odbcmsg::kInvalidCharacterValue;
  if (status != kNumberOutOfRange) return 0;
  // The text stops where the record was full: no point or exponent stored
  // means the integer digits did not fit.
  for (const char* p = text; *p; ++p) {
    if (isPointChar(*p) || isExpLetter(*p)) return odbcmsg::kInvalidCharacterValue;
  }
  return odbcmsg::kNumericValueOutOfRange;
}

unsigned int charToNumeric(const char* text, SQL_NUMERIC_STRUCT& target, int precision, int scale,
                           ConversionContext& context) {
  Number n;
  n.parse(text);
  if (const unsigned int why = n.refusal()) return postRefusal(context, why);
  char digits[tqz::hostconv::Int128::kMaxDigits];
  char unused[1];
  // The scale is applied as a power of ten before the digits are counted: "12.345" with scale 2
  // gives the integer digits 1234 and a lost fraction, and those four digits are what precision is
  // held against.
  const DigitSplit d = n.split(scale, digits, sizeof digits, unused, 0);
  tqz::hostconv::Int128 magnitude;
  // The order matters: the digits are read only once they are known to fit, and target is not
  // touched until every check has passed.
  if (!d.fits || static_cast<long long>(d.intLen) > precision || magnitude.fromChar(digits, d.intLen) != 0) {
    return postWithColumn(context, odbcmsg::kNumericValueOutOfRange);
  }
  if (d.fracMore) postFractionDropped(context);
  std::memset(&target, 0, sizeof target);
  target.precision = static_cast<SQLCHAR>(precision);
  target.scale = static_cast<SQLSCHAR>(scale);
  // ODBC uses 1 for positive and 0 for negative. A negative value with no integer digits left is
  // stored as a positive zero.
  target.sign = (n.isNegative && d.intLen > 0) ? 0 : 1;
  for (int i = 0; i < 8; ++i) {
    // The magnitude is stored lowest byte first whatever the client's byte order: 300 gives 0x2C,
    // 0x01, then zeros.
    target.val[i] = static_cast<SQLCHAR>(magnitude.low >> (8 * i));
    target.val[8 + i] = static_cast<SQLCHAR>(magnitude.high >> (8 * i));
  }
  return 0;
}

namespace {

// Every width goes through a 64-bit value and is narrowed last, so one set of checks serves all
// four unsigned types.
template <class T>
unsigned int charToUnsigned(const char* text, T& target, ConversionContext& context) {
  Number n;
  n.parse(text);
  if (const unsigned int why = n.refusal()) {
    if (why == odbcmsg::kNumericValueOutOfRange) target = 0;
    return postRefusal(context, why);
  }
  // Zero leaves before the sign test below, so a minus sign on a zero does not make it out of
  // range.
  if (n.isZero) {
    target = 0;
    return 0;
  }
  char digits[21];
  char unused[1];
  const DigitSplit d = n.split(0, digits, 20, unused, 0);
  static const char kMax64[] = "18446744073709551615";
  // Any other negative value is refused, even -0.4, whose integer part is 0. Twenty-digit values
  // are compared as text because the sum below could wrap beyond the limit.
  if (n.isNegative || !d.fits || (d.intLen == 20 && std::memcmp(digits, kMax64, 20) > 0)) {
    target = 0;
    return postWithColumn(context, odbcmsg::kNumericValueOutOfRange);
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < d.intLen; ++i) v = v * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  // The fraction is already gone here: for an 8-bit target "255.9" stores 255 with a warning,
  // while "256" is refused.
  if (v > std::numeric_limits<T>::max()) {
    target = 0;
    return postWithColumn(context, odbcmsg::kNumericValueOutOfRange);
  }
  target = static_cast<T>(v);
  if (d.fracMore) postFractionDropped(context);
  return 0;
}

void storeBigEndian(unsigned char* target, int width, long long value) {
  // Shifting the unsigned form gives the two's complement bytes: -2 in two bytes is FF FE.
  const auto u = static_cast<unsigned long long>(value);
  for (int i = 0; i < width; ++i) target[i] = static_cast<unsigned char>(u >> (8 * (width - 1 - i)));
}

unsigned int charToHostInteger(const char* text, unsigned char* target, int width, long long low, long long high,
                               ConversionContext& context) {
  Number n;
  n.parse(text);
  if (const unsigned int why = n.refusal()) {
    if (why == odbcmsg::kNumericValueOutOfRange) storeBigEndian(target, width, 0);
    return postRefusal(context, why);
  }
  // Eight bytes need no range test of their own, since the conversion to long long already
  // enforces that range and gives 0 beyond it.
  const bool bigint = width == 8;
  if (!bigint && n.isZero) {
    storeBigEndian(target, width, 0);
    return 0;
  }
  // This sets n.status, which the tests below depend on.
  const long long v = static_cast<long long>(n);
  if (!bigint && (n.status == kNumberOutOfRange || v < low || v > high)) {
    storeBigEndian(target, width, 0);
    return postWithColumn(context, odbcmsg::kNumericValueOutOfRange);
  }
  // Stored before the status is reported, so "12.5" leaves 12 in the target although the call
  // returns an error.
  storeBigEndian(target, width, v);
  if (n.status == kNumberFractionLost) return postWithColumn(context, odbcmsg::kParameterTooLong);
  if (n.status == kNumberOutOfRange) return postWithColumn(context, odbcmsg::kNumericValueOutOfRange);
  return 0;
}

}  // namespace

unsigned int charToU8(const char* text, std::uint8_t& target, ConversionContext& context) {
  return charToUnsigned(text, target, context);
}
unsigned int charToU16(const char* text, std::uint16_t& target, ConversionContext& context) {
  return charToUnsigned(text, target, context);
}
unsigned int charToU32(const char* text, std::uint32_t& target, ConversionContext& context) {
  return charToUnsigned(text, target, context);
}
unsigned int charToU64(const char* text, std::uint64_t& target, ConversionContext& context) {
  return charToUnsigned(text, target, context);
}

unsigned int charToSMALLINT(const char* text, unsigned char* target, ConversionContext& context) {
  return charToHostInteger(text, target, 2, -32768, 32767, context);
}
unsigned int charToINTEGER(const char* text, unsigned char* target, ConversionContext& context) {
  return charToHostInteger(text, target, 4, -2147483647LL - 1, 2147483647LL, context);
}
unsigned int charToBIGINT(const char* text, unsigned char* target, ConversionContext& context) {
  return charToHostInteger(text, target, 8, std::numeric_limits<long long>::min(),
                           std::numeric_limits<long long>::max(), context);
}

std::uint64_t ctoll(const char* digits, std::size_t n) {
  std::uint64_t v = 0;
  // The low four bits give the digit for both ASCII (0x30 to 0x39) and EBCDIC (0xF0 to 0xF9).
  // Nothing checks that the characters are digits, and a value beyond 64 bits wraps.
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (static_cast<unsigned char>(digits[i]) & 0x0F);
  return v;
}

unsigned int doubleToFloat(double value, float& target, ConversionContext& context) {
  // The qualified name is needed, as the plain one would find this function instead.
  if (tqz::hostconv::doubleToFloat(value, target) != 0) {
    return postWithColumn(context, odbcmsg::kNumericOutOfRange);
  }
  return 0;
}

std::size_t ConvToExpSz(char* buffer, std::size_t size, int precision, double value) {
  if (buffer == nullptr || size == 0) return 0;
  const int written = std::snprintf(buffer, size, "%.*E", precision, value);
  // snprintf returns the length the whole text needs, so a result of size or more means it was
  // cut.
  if (written < 0 || static_cast<std::size_t>(written) >= size) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t length = static_cast<std::size_t>(written);
  const char* e = std::strchr(buffer, 'E');
  if (e == nullptr) return length;  // INF, NAN
  const std::size_t ePos = static_cast<std::size_t>(e - buffer);
  // The point is the first character of the mantissa that is neither sign
  // nor digit (the locale's); only zeros after it go.
  std::size_t point = 0;
  while (point < ePos && (buffer[point] == '-' || (buffer[point] >= '0' && buffer[point] <= '9'))) ++point;
  // Precision 0 normally writes no point, so there are no fraction zeros to drop.
  if (point >= ePos) return length;
  std::size_t keep = ePos;
  while (keep > point + 1 && buffer[keep - 1] == '0') --keep;
  // Moves the exponent and its terminator down over the zeros: for 1.500000E+01 keep is 3 and ePos
  // 8, and the length falls from 12 to 7.
  std::memmove(buffer + keep, buffer + ePos, length - ePos + 1);
  length -= ePos - keep;
  return length;
}

}  // namespace odbcconv

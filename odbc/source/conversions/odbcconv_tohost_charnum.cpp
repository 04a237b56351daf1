// C CHAR and C WCHAR parameters into the host's numbers: integers, scaled
// integers, packed and zoned decimals, floating point and DECFLOAT. Numeric
// text is read once by odbcconv::Number (its exponent applied decimally,
// never through a binary double), so "1.5E2" packs as 150 exactly and text
// past the record's 318 characters is refused, not cut.
#include <cstring>

#include "hostconv/helpers/numeric_helpers.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_packed.hpp"
#include "odbcconv_tohost.hpp"
#include "odbcconv_tohost_numhelp.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

namespace {

using odbcconv::tohost::refuseParam;
using odbcconv::tohost::num::toDecFloat;
using odbcconv::tohost::WorkText;

// Used in this file where the field is shorter than the value needs. It is posted before the text
// is read, so a short field hides any error in the text.
unsigned int notConverted(ConversionContext& context) {
  return context.messageList->fail(odbcmsg::kDataNotConverted);
}

// Writes the low `width` bytes of v, highest first: 100 in width 4 is 00 00 00 64. A negative
// number arrives as its two's complement, so -2 in width 2 is FF FE. Shifting keeps this
// independent of the machine's byte order; width must not exceed 8.
void putBigEndian(unsigned char* target, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) target[i] = static_cast<unsigned char>(v >> (8 * (width - 1 - i)));
}

// The work text of a source, or 22018 for a wide unit that is no ASCII.
bool readText(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength, std::size_t unitBytes,
              WorkText& text, unsigned int& rc) {
  // rc is set only on failure, so callers may return it only when this function gives false.
  if (text.assign(source, sourceLength, unitBytes)) return true;
  rc = refuseParam(context, odbcmsg::kInvalidCharacterValue);
  return false;
}

using IntegerReader = unsigned int (*)(const char*, unsigned char*, ConversionContext&);

// Checks the room, narrows the text and leaves parsing, range check and storing to `read`. Width
// and reader are chosen separately by the entry points and have to agree.
unsigned int toInteger(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                       std::size_t unitBytes, unsigned char* target, SQLLEN targetLength, int width,
                       IntegerReader read) {
  // The reader is given no length, so this is the only check that the field can take its bytes.
  if (targetLength < width) return notConverted(context);
  WorkText text;
  unsigned int rc = 0;
  if (!readText(context, source, sourceLength, unitBytes, text, rc)) return rc;
  return read(text.c_str(), target, context);
}

// An integer holding value x 10^scale. Out of range stores 0 (22003); a
// dropped fraction keeps the whole part (22001).
unsigned int toScaledInteger(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                             std::size_t unitBytes, unsigned char* target, SQLLEN targetLength, int width,
                             int scale) {
  if (targetLength < width) return notConverted(context);
  WorkText text;
  unsigned int rc = 0;
  if (!readText(context, source, sourceLength, unitBytes, text, rc)) return rc;
  odbcconv::Number n;
  n.parse(text.c_str());
  if (const unsigned int refused = n.refusal()) return refuseParam(context, refused);
  // The sign is turned round to multiply: "1.5" at scale 2 becomes 150. A failure here is reported
  // as out of range, with 0 stored.
  if (!n.scale(-scale, '.')) {
    putBigEndian(target, 0, width);
    return refuseParam(context, odbcmsg::kNumericOutOfRange);
  }
  // Clears what parsing and scaling left in the status, so that the two tests below see only the
  // outcome of the conversion to long long.
  n.status = tqz::hostconv::kNumberValid;
  if (n.isZero) {
    putBigEndian(target, 0, width);
    return 0;
  }
  const long long v = static_cast<long long>(n);
  // The negative side reaches one further, as -limit - 1. In a SMALLINT with scale 2, "-327.68"
  // fits as -32768, but "327.68" would be 32768 and is refused.
  const long long limit = width == 2 ? 32767 : 2147483647;
  // The status is tested as well as v, because a number beyond long long leaves no value that
  // could be compared with the limits.
  if (n.status == tqz::hostconv::kNumberOutOfRange || v > limit || v < -limit - 1) {
    putBigEndian(target, 0, width);
    return refuseParam(context, odbcmsg::kNumericOutOfRange);
  }
  putBigEndian(target, static_cast<std::uint64_t>(v), width);
  // The field is already written at this point. "1.239" at scale 2 stores 123 and still returns
  // the too-long message, so a non-zero result does not mean an untouched field.
  return n.status == tqz::hostconv::kNumberFractionLost ? refuseParam(context, odbcmsg::kParameterTooLong) : 0;
}

using DecimalWriter = unsigned int (*)(const char*, unsigned char*, int, int, ConversionContext&);

// The writers read the number themselves; an empty or blank text is no
// number (22018), as the core library holds it.
unsigned int toDecimal(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                       std::size_t unitBytes, unsigned char* target, SQLLEN targetLength,
                       const COLUMN_INFO& hostColumn, std::size_t fieldBytes, DecimalWriter write) {
  // The writers receive precision and scale but no field length, so the room for the whole decimal
  // has to be ensured here.
  if (targetLength < static_cast<SQLLEN>(fieldBytes)) return notConverted(context);
  WorkText text;
  unsigned int rc = 0;
  if (!readText(context, source, sourceLength, unitBytes, text, rc)) return rc;
  return write(text.c_str(), target, hostColumn.precision, hostColumn.scale, context);
}

// Matches the entire text despite its name: the terminator must follow "999", so "1E9990" is no
// infinity. Each test runs only if the one before held, which keeps short texts from being read
// past their end.
bool startsWithInfinity(const char* text, bool negative) {
  if (negative && *text++ != '-') return false;
  return text[0] == '1' && (text[1] == 'E' || text[1] == 'e') && std::strncmp(text + 2, "999", 3) == 0 &&
         (text[5] == '\0');
}

// IEEE single (4 bytes) or double (8), big-endian. "1E999" and "-1E999" are
// the infinities; any other value beyond the type's range is 22003 with
// nothing written.
unsigned int toFloat(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                     std::size_t unitBytes, unsigned char* target, SQLLEN targetLength) {
  // Only a length of exactly 4 selects the single. Any other length is treated as a double, so 5
  // to 7 bytes fail the next check, and a longer field has its first 8 bytes written.
  const int width = targetLength == 4 ? 4 : 8;
  if (targetLength < width) return notConverted(context);
  WorkText text;
  unsigned int rc = 0;
  if (!readText(context, source, sourceLength, unitBytes, text, rc)) return rc;
  odbcconv::Number n;
  n.parse(text.c_str());
  if (const unsigned int refused = n.refusal()) return refuseParam(context, refused);
  // Has to come before the decimal conversion, since 10^999 lies beyond the range of a double and
  // would be refused there.
  for (bool negative : {false, true}) {
    if (startsWithInfinity(n.text, negative)) {
      // An IEEE infinity has all exponent bits set and a zero fraction; the negative one adds the
      // sign bit.
      const std::uint64_t bits = width == 4 ? (negative ? 0xFF800000u : 0x7F800000u)
                                            : (negative ? 0xFFF0000000000000ULL : 0x7FF0000000000000ULL);
      putBigEndian(target, bits, width);
      return 0;
    }
  }
  if (width == 4) {
    float f = 0;
    if (tqz::hostconv::decimalTextToFloat(n.text, f) != 0) return refuseParam(context, odbcmsg::kNumericOutOfRange);
    // The comparison f == 0 holds for either sign of zero, so the sign has to come from the parsed
    // number.
    if (n.isNegative && f == 0) f = -0.0f;  // '-0' keeps its sign, as in every numeric field
    std::uint32_t bits = 0;
    // Copying the bytes gives the bit pattern without breaking the aliasing rules. 1.5 is 3FC00000
    // and is stored as 3F C0 00 00.
    std::memcpy(&bits, &f, 4);
    putBigEndian(target, bits, 4);
    return 0;
  }
  double d = 0;
  if (tqz::hostconv::decimalTextToDouble(n.text, d) != 0) return refuseParam(context, odbcmsg::kNumericOutOfRange);
  if (n.isNegative && d == 0) d = -0.0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, 8);
  putBigEndian(target, bits, 8);
  return 0;
}

// A packed field holds two digits per byte plus a half byte for the sign: precision 5 takes 3
// bytes and precision 6 takes 4. A precision of 0 or less counts as one byte.
std::size_t packedBytes(const COLUMN_INFO& c) { return c.precision > 0 ? static_cast<std::size_t>(c.precision) / 2 + 1 : 1; }
// One byte per digit; the sign shares a byte with a digit, so it adds nothing.
std::size_t zonedBytes(const COLUMN_INFO& c) { return c.precision > 0 ? static_cast<std::size_t>(c.precision) : 1; }

}  // namespace

// The width of 2 must match what charToSMALLINT stores, just as 4 and 8 go with the INTEGER and
// BIGINT readers. Of the conversions here, only DECFLOAT passes outLength on.
unsigned int odbcConv_C_CHAR_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return toInteger(context, source, sourceLength, 1, target, targetLength, 2, odbcconv::charToSMALLINT);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return toInteger(context, source, sourceLength, 1, target, targetLength, 4, odbcconv::charToINTEGER);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return toInteger(context, source, sourceLength, 1, target, targetLength, 8, odbcconv::charToBIGINT);
}

// The scale is read from the column, and a fraction finer than it is reported after the whole part
// has been stored.
unsigned int odbcConv_C_CHAR_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return toScaledInteger(context, source, sourceLength, 1, target, targetLength, 2, hostColumn.scale);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return toScaledInteger(context, source, sourceLength, 1, target, targetLength, 4, hostColumn.scale);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return toDecimal(context, source, sourceLength, 1, target, targetLength, hostColumn, packedBytes(hostColumn),
                   odbcconv::charToPacked);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return toDecimal(context, source, sourceLength, 1, target, targetLength, hostColumn, zonedBytes(hostColumn),
                   odbcconv::charToZoned);
}

// Single or double is decided by targetLength alone; the column description is not consulted.
unsigned int odbcConv_C_CHAR_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return toFloat(context, source, sourceLength, 1, target, targetLength);
}

// The source goes on as it came, without being narrowed by readText first.
unsigned int odbcConv_C_CHAR_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return toDecFloat(context, 1, source, sourceLength, target, targetLength, hostColumn, outLength);
}

// Wide text is narrowed to ASCII before parsing, so the same readers and writers serve both text
// types and only the unit size of 2 differs.
unsigned int odbcConv_C_WCHAR_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return toInteger(context, source, sourceLength, 2, target, targetLength, 2, odbcconv::charToSMALLINT);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return toInteger(context, source, sourceLength, 2, target, targetLength, 4, odbcconv::charToINTEGER);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return toInteger(context, source, sourceLength, 2, target, targetLength, 8, odbcconv::charToBIGINT);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return toScaledInteger(context, source, sourceLength, 2, target, targetLength, 2, hostColumn.scale);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return toScaledInteger(context, source, sourceLength, 2, target, targetLength, 4, hostColumn.scale);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return toDecimal(context, source, sourceLength, 2, target, targetLength, hostColumn, packedBytes(hostColumn),
                   odbcconv::charToPacked);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return toDecimal(context, source, sourceLength, 2, target, targetLength, hostColumn, zonedBytes(hostColumn),
                   odbcconv::charToZoned);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return toFloat(context, source, sourceLength, 2, target, targetLength);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return toDecFloat(context, 2, source, sourceLength, target, targetLength, hostColumn, outLength);
}

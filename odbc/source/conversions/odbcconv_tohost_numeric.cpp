// C NUMERIC parameters (SQL_NUMERIC_STRUCT) into host fields. The structure
// becomes decimal text first, from all 128 bits of its magnitude, so every
// one of its 39 digits reaches the host; the text is then placed as
// character or graphic data, read again into an integer, packed or zoned,
// or handed to the C CHAR FLOAT member. DECFLOAT takes the structure itself.
#include <cstring>

#include "hostconv/helpers/Int128.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_tohost_numbers.hpp"
#include "odbcconv_tohost_numhelp.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

namespace {

using odbcconv::HName;
using namespace odbcconv::tohost::num;

// Smallest source length accepted. numericText reads up to source[18], so this check has to come
// before it.
constexpr SQLLEN kStructSize = 19;  // precision, scale, sign, 16 bytes of magnitude

// Rows whose field holds the number as characters. For these alone the point may be a comma; the
// text for the other rows is read again as a number and keeps '.'.
bool isTextRow(HName host) {
  switch (host) {
    case HName::CHAR: case HName::VARCHAR: case HName::CLOB: case HName::GRAPHIC: case HName::VARGRAPHIC:
    case HName::DBCLOB:
      return true;
    default:
      return false;
  }
}

// The structure's value as a number record: '-' when the sign byte is 0,
// the magnitude's digits, the point placed by the structure's scale (a
// negative scale appends zeros). False when the result would not fit the
// record (a scale far beyond the magnitude's 39 digits).
bool numericText(const unsigned char* source, char point, odbcconv::Number& n) {
  // The magnitude is little-endian: source[3] is its lowest byte, source[18] its highest. Counting
  // i down shifts the higher bytes in first, for both 64-bit halves in one loop. Hex bytes 39 30
  // followed by zeros give 0x3039, which is 12345.
  tqz::hostconv::Int128 magnitude;
  for (int i = 7; i >= 0; --i) {
    magnitude.low = (magnitude.low << 8) | source[3 + i];
    magnitude.high = (magnitude.high << 8) | source[11 + i];
  }
  // digits[0] stays '-' and the magnitude is written behind it, so the sign is chosen below just
  // by where parse starts reading.
  char digits[2 + tqz::hostconv::Int128::kTextSize] = "-";
  magnitude.toChar(digits + 1, tqz::hostconv::Int128::kTextSize);
  const bool negative = source[2] == 0;
  n.parse(negative ? digits : digits + 1);
  // The scale byte is signed, so it must not be taken from the unsigned source as it is: 0xFE
  // means -2, not 254. Magnitude 12345 becomes 123.45 with scale 2 and 1234500 with scale -2.
  const int scale = static_cast<signed char>(source[1]);
  return scale == 0 || n.scale(scale, point);
}

// Reads decimal text into a binary integer field. The target is checked here because the three
// readers are passed no target length. Width must be 2, 4 or 8, as anything else takes the BIGINT
// branch; the callers get it from intWidth, for integer rows only.
unsigned int toHostInteger(ConversionContext& context, const char* text, int width, unsigned char* target,
                           SQLLEN targetLength) {
  if (!holds(target, targetLength, width)) return notConverted(context);
  switch (width) {
    case 2: return odbcconv::charToSMALLINT(text, target, context);
    case 4: return odbcconv::charToINTEGER(text, target, context);
    default: return odbcconv::charToBIGINT(text, target, context);
  }
}

// Common path of the members below, which differ only in the host row they name. The order
// matters: the source length is checked before the structure is read, DECFLOAT leaves before text
// is made, and the target is left to the branch that fills it. A scale too large for the record is
// therefore reported ahead of a target that is too short.
unsigned int numericToHost(ODBCCONV_TOHOST_ARGS, HName host) {
  if (!holds(source, sourceLength, kStructSize)) return notConverted(context);
  if (host == HName::DECFLOAT)
    return toDecFloat(context, TQZ_C_NUMERIC, source, sourceLength, target, targetLength, hostColumn, outLength);
  const char point = isTextRow(host) && context.options().DEC == 1 ? ',' : '.';
  odbcconv::Number n;
  if (!numericText(source, point, n)) return odbcconv::tohost::refuseParam(context, odbcmsg::kNumericValueOutOfRange);
  const std::size_t length = std::strlen(n.text);
  switch (host) {
    case HName::SMALLINT: case HName::INTEGER: case HName::BIGINT:
      return toHostInteger(context, n.text, intWidth(host), target, targetLength);
    case HName::SMALLINT_WITH_SCALE:
    case HName::INTEGER_WITH_SCALE: {
      // The point moves right by the host scale, so the field holds value x
      // 10^scale.
      char scaled[odbcconv::Number::kTextChars + 1];
      // length + 1 takes the terminating NUL along. adjustScale works in place on the copy: 123.45
      // with a host scale of 2 is passed with -2 and becomes 12345.
      std::memcpy(scaled, n.text, length + 1);
      if (tqz::hostconv::adjustScale(scaled, sizeof scaled, -hostColumn.scale) != 0) {
        // A short target is reported ahead of the range, the same order toHostInteger keeps when
        // the scaling succeeds.
        if (!holds(target, targetLength, intWidth(host))) return notConverted(context);
        return odbcconv::tohost::refuseParam(context, odbcmsg::kNumericValueOutOfRange);
      }
      return toHostInteger(context, scaled, intWidth(host), target, targetLength);
    }
    case HName::PACKED_DEC: case HName::ZONED_DEC:
      return placeDecimal(context, n.text, host, target, targetLength, hostColumn);
    case HName::FLOAT:
      // The source is now the text, so its length is passed instead of that of the structure.
      return odbcConv_C_CHAR_to_SQLVELK_FLOAT(context, reinterpret_cast<const unsigned char*>(n.text), target,
                                              static_cast<SQLLEN>(length), targetLength, appColumn, hostColumn,
                                              outLength);
    default:
      // The six rows of isTextRow end here; the others have returned above.
      return placeNumberText(context, n.text, length, host, target, targetLength, hostColumn, outLength);
  }
}

}  // namespace

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::CHAR);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::VARCHAR);
}

// The output length counts characters here: 6 for 123.45, where VARGRAPHIC and DBCLOB report 12.
unsigned int odbcConv_C_NUMERIC_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::GRAPHIC);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::VARGRAPHIC);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::CLOB);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::DBCLOB);
}

// With a host scale of 2, 327.67 is the largest value that fits, held as 32767.
unsigned int odbcConv_C_NUMERIC_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::INTEGER_WITH_SCALE);
}

// A host precision of 7 needs a 4-byte field here, but 7 bytes in the zoned row.
unsigned int odbcConv_C_NUMERIC_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::PACKED_DEC);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::ZONED_DEC);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::FLOAT);
}

// The one row that skips numericText, so the 39-digit text and its record set no limit here.
unsigned int odbcConv_C_NUMERIC_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::DECFLOAT);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::SMALLINT);
}

unsigned int odbcConv_C_NUMERIC_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::INTEGER);
}

// hostColumn is not consulted for the three plain integer rows, so a host scale has no effect on
// them.
unsigned int odbcConv_C_NUMERIC_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return numericToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                       HName::BIGINT);
}

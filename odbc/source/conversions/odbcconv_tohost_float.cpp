// C FLOAT and DOUBLE parameters into host fields. Both sources follow one
// set of rules, a FLOAT widened to double wherever it is compared or
// rounded:
// - text is the shortest that reads back to the same value (a FLOAT read as
//   a float), made without the process locale;
// - binary integers take the value once it is known to lie within the
//   field's range (NaN never does: 22003, nothing stored); the with-scale
//   rows scale the shortest text decimally, so 0.57 at scale 2 is 57, not
//   the 56 of 0.57 x 100 in binary;
// - packed and zoned fields get, once the integer part is known to fit, the
//   shortest text at scale 0 (as a character parameter would) and the value
//   rounded to the scale at a larger scale;
// - a fraction the field cannot hold is 22001 (the whole part stored, as
//   for a character parameter), never a silent truncation;
// - a DOUBLE that a 4-byte host FLOAT cannot hold (overflow, or a value
//   lost below its range) is 22003 with nothing stored.
#include <charconv>
#include <cmath>
#include <cstring>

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
using odbcconv::tohost::refuseParam;

struct Value {
  bool single;
  float f;   // a FLOAT's own value
  double d;  // the value, widened for a FLOAT
};

std::size_t shortest(const Value& v, char* out) {
  return v.single ? tqz::hostconv::shortestText(v.f, out) : tqz::hostconv::shortestText(v.d, out);
}

unsigned int outOfRange(ConversionContext& context) {
  return context.messageList->fail(odbcmsg::kNumericOutOfRange);
}

// Binary integers without scale: within the field's range compared as
// doubles (NaN never is), then truncated toward zero.
unsigned int toInteger(ConversionContext& context, double v, int width, unsigned char* target, SQLLEN targetLength) {
  if (!holds(target, targetLength, width)) return notConverted(context);
  const double low = -std::ldexp(1.0, 8 * width - 1);  // exact for every width
  const bool inRange = width == 8 ? v >= low && v < -low : v >= low && v <= -low - 1;
  if (!inRange) return outOfRange(context);
  const double whole = std::trunc(v);
  putBigEndian(target, static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)), width);
  return whole == v ? 0 : refuseParam(context, odbcmsg::kParameterTooLong);
}

// With scale: the shortest text times 10^scale; a fraction left is 22001.
unsigned int toScaledInteger(ConversionContext& context, const Value& v, int width, int scale, unsigned char* target,
                             SQLLEN targetLength) {
  if (!holds(target, targetLength, width)) return notConverted(context);
  if (!std::isfinite(v.d)) return outOfRange(context);
  char text[tqz::hostconv::kShortestTextSize];
  shortest(v, text);
  odbcconv::Number n;
  n.parse(text);
  if (!n.scale(-scale, '.')) return outOfRange(context);
  const long long whole = static_cast<long long>(n);
  if (n.status == tqz::hostconv::kNumberOutOfRange) return outOfRange(context);
  const unsigned int rc = storeInteger(context, whole, width, target, targetLength, odbcmsg::kNumericOutOfRange, false);
  if (rc == 0 && n.status == tqz::hostconv::kNumberFractionLost) return refuseParam(context, odbcmsg::kParameterTooLong);
  return rc;
}

// Packed and zoned: |v| < 10^(precision - scale) first, then the shortest
// text placed as a character parameter's (fraction digits beyond the scale
// are 22001).
unsigned int toDecimal(ConversionContext& context, const Value& v, HName host, unsigned char* target,
                       SQLLEN targetLength, const COLUMN_INFO& hostColumn) {
  const int p = hostColumn.precision > 0 ? hostColumn.precision : 0;
  const int s = hostColumn.scale > 0 ? hostColumn.scale : 0;
  const SQLLEN bytes = host == HName::PACKED_DEC ? p / 2 + 1 : (p > 0 ? p : 1);
  if (!holds(target, targetLength, bytes)) return notConverted(context);
  if (!(std::fabs(v.d) < std::pow(10.0, p - s))) return refuseParam(context, odbcmsg::kNumericValueOutOfRange);
  if (s == 0) {
    // No fraction places: a fraction is lost whole, which is 22001.
    char text[tqz::hostconv::kShortestTextSize];
    shortest(v, text);
    return placeDecimal(context, text, host, target, targetLength, hostColumn);
  }
  // A binary value has no exact decimal fraction to keep: it is rounded to
  // the field's scale.
  char text[odbcconv::Number::kTextChars + 1];
  const auto r = std::to_chars(text, text + sizeof text - 1, v.d, std::chars_format::fixed, s);
  if (r.ec != std::errc()) return refuseParam(context, odbcmsg::kNumericValueOutOfRange);
  *r.ptr = '\0';
  return placeDecimal(context, text, host, target, targetLength, hostColumn);
}

unsigned int toHostFloat(ConversionContext& context, const Value& v, unsigned char* target, SQLLEN targetLength) {
  if (std::isnan(v.d)) return outOfRange(context);
  if (v.single || targetLength != 4) return storeHostFloat(context, v.f, v.d, target, targetLength);
  float narrowed = 0;
  if (tqz::hostconv::doubleToFloat(v.d, narrowed) != 0) return outOfRange(context);
  return storeHostFloat(context, narrowed, v.d, target, targetLength);
}

unsigned int floatingToHost(ODBCCONV_TOHOST_ARGS, bool single, HName host) {
  (void)appColumn;
  if (!holds(source, sourceLength, single ? 4 : 8)) return notConverted(context);
  Value v{single, 0, 0};
  if (single) {
    std::memcpy(&v.f, source, 4);
    v.d = v.f;
  } else {
    std::memcpy(&v.d, source, 8);  // v.f unused: a DOUBLE is narrowed only with its range checked
  }
  switch (host) {
    case HName::SMALLINT: case HName::INTEGER: case HName::BIGINT:
      return toInteger(context, v.d, intWidth(host), target, targetLength);
    case HName::SMALLINT_WITH_SCALE: case HName::INTEGER_WITH_SCALE:
      return toScaledInteger(context, v, intWidth(host), hostColumn.scale, target, targetLength);
    case HName::PACKED_DEC: case HName::ZONED_DEC:
      return toDecimal(context, v, host, target, targetLength, hostColumn);
    case HName::FLOAT:
      return toHostFloat(context, v, target, targetLength);
    case HName::DECFLOAT:
      return toDecFloat(context, single ? TQZ_C_FLOAT : TQZ_C_DOUBLE, source, sourceLength, target,
                        targetLength, hostColumn, outLength);
    case HName::BOOLEAN:
      return storeBoolean(context, v.d != 0 || std::isnan(v.d), target, targetLength, outLength);
    default:
      break;
  }
  // Text and graphic rows. NaN has no text that reads back as a number.
  if (std::isnan(v.d)) {
    outLength = 0;
    return outOfRange(context);
  }
  char text[tqz::hostconv::kShortestTextSize];
  const std::size_t length = shortest(v, text);
  return placeNumberText(context, text, length, host, target, targetLength, hostColumn, outLength);
}

}  // namespace

unsigned int odbcConv_C_FLOAT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::CHAR);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::VARCHAR);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::GRAPHIC);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::VARGRAPHIC);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::CLOB);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::DBCLOB);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::PACKED_DEC);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::ZONED_DEC);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::FLOAT);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::DECFLOAT);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::SMALLINT);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::INTEGER);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::BIGINT);
}

unsigned int odbcConv_C_FLOAT_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, true,
                        HName::BOOLEAN);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::CHAR);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::VARCHAR);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::GRAPHIC);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::VARGRAPHIC);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::CLOB);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::DBCLOB);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::PACKED_DEC);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::ZONED_DEC);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::FLOAT);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::DECFLOAT);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::SMALLINT);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::INTEGER);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::BIGINT);
}

unsigned int odbcConv_C_DOUBLE_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  return floatingToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, false,
                        HName::BOOLEAN);
}

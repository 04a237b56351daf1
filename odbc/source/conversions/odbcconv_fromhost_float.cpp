// Host FLOAT values (IEEE binary, big-endian: single precision for a 4-byte
// source, double for an 8-byte one) into every C type they convert to.
// Text is the shortest that reads back to the same value (a single as a
// single); integers are truncated toward zero, then range-tested; NaN has no
// value outside FLOAT and DOUBLE.
#include <cmath>
#include <cstring>

#include "hostconv/helpers/numeric_helpers.hpp"
#include "odbcconv_fromhost.hpp"
#include "odbcconv_fromhost_common.hpp"
#include "odbcconv_numtext.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using odbcconv::CName;
using namespace odbcconv::fromhost;

// Both widths share this holder. `d` is filled for either width, so the range, NaN and integer
// steps work on it alone. `f` means something only when `single` is set; after an 8-byte source it
// is still 0.
struct HostFloat {
  bool single = false;
  float f = 0;
  double d = 0;  // the value, a single widened
};

// Exactly 4 bytes select the single form. Lengths of 5 to 7, or under 4, return false, and a
// source longer than 8 bytes is read from its first 8. For example 3F C0 00 00 gives the bits
// 0x3FC00000, which is 1.5.
bool readHostFloat(const unsigned char* source, SQLLEN sourceLength, HostFloat& out) {
  if (source == nullptr) return false;
  if (sourceLength == 4) {
    // The bits go through an unsigned integer of the same width and memcpy, because a numeric cast
    // would convert the integer's value instead of reinterpreting its pattern.
    const auto bits = static_cast<std::uint32_t>(readBigEndian(source, 4));
    std::memcpy(&out.f, &bits, 4);
    out.single = true;
    out.d = out.f;
    return true;
  }
  if (sourceLength < 8) return false;
  const auto bits = static_cast<std::uint64_t>(readBigEndian(source, 8));
  std::memcpy(&out.d, &bits, 8);
  return true;
}

// Callers must refuse NaN first, since it would fail the comparison below and come out as a number
// too large. -3.7 gives negative, magnitude 3 and fractionLost; infinity gives beyond64.
WholePart wholeOf(double v) {
  WholePart w;
  const double whole = std::trunc(v);
  // The sign comes from the value before truncation, so -0.5 is reported as negative with
  // magnitude 0, while -0.0 is not negative.
  w.negative = v < 0;
  w.fractionLost = whole != v;
  const double magnitude = std::fabs(whole);
  // The limit is 2 to the 64th, which a double holds exactly. Casting a double at or above it to a
  // 64-bit integer is undefined, so the test has to come before the cast.
  if (magnitude < 18446744073709551616.0) {
    w.magnitude = static_cast<std::uint64_t>(magnitude);
  } else {
    w.beyond64 = true;
  }
  return w;
}

template <CName C>
unsigned int floatToC(ODBCCONV_FROMHOST_ARGS) {
  HostFloat v;
  if (!readHostFloat(source, sourceLength, v)) return notConverted(context);
  if constexpr (C == CName::BINARY) {
    // The length follows the form that was read, not sourceLength, so a longer source still hands
    // over 8 bytes.
    return copyWholeBytes(context, source, v.single ? 4 : 8, target, targetLength, outLength);
  } else if constexpr (C == CName::DOUBLE) {
    if (target == nullptr || targetLength < 8) return notConverted(context);
    storeDouble(v.d, target);
    return 0;
  } else if constexpr (C == CName::FLOAT) {
    if (target == nullptr || targetLength < 4) return notConverted(context);
    float f = v.f;
    // Only a double needs narrowing, and a nonzero result from doubleToFloat means refusal. NaN
    // skips that test and is narrowed by the plain cast below.
    if (!v.single && !std::isnan(v.d) && tqz::hostconv::doubleToFloat(v.d, f) != 0) {
      return refuse(context, odbcmsg::kNumericOutOfRange);
    }
    if (!v.single && std::isnan(v.d)) f = static_cast<float>(v.d);
    storeFloat(f, target);
    return 0;
  } else {
    // Text, NUMERIC and integer targets all pass this point, so the code below can rely on an
    // ordered value, though it may still be infinite.
    if (std::isnan(v.d)) return refuse(context, odbcmsg::kNumericOutOfRange);
    if constexpr (C == CName::CHAR || C == CName::WCHAR) {
      char text[tqz::hostconv::kShortestTextSize];
      // The overload matters: a single 0.1 gives "0.1", but its widened double would give
      // 0.10000000149011612.
      const std::size_t length = v.single ? tqz::hostconv::shortestText(v.f, text)
                                          : tqz::hostconv::shortestText(v.d, text);
      return odbcconv::numericTextToC(context, text, length, C == CName::WCHAR, target, targetLength,
                                      outLength);
    } else if constexpr (C == CName::NUMERIC) {
      // Infinity has no decimal digits for a NUMERIC. The text targets have no such test and pass
      // it to shortestText.
      if (std::isinf(v.d)) return refuse(context, odbcmsg::kNumericOutOfRange);
      char text[tqz::hostconv::kShortestTextSize];
      if (v.single) {
        tqz::hostconv::shortestText(v.f, text);
      } else {
        tqz::hostconv::shortestText(v.d, text);
      }
      return storeNumericFromText(context, text, target, targetLength, appColumn.precision, appColumn.scale);
    } else {
      return storeWhole(context, C, wholeOf(v.d), target, targetLength, odbcmsg::kNumericOutOfRange);
    }
  }
}

}  // namespace

unsigned int odbcConv_SQLVELK_FLOAT_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::CHAR>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::WCHAR>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

// 0.5 reaches storeWhole as magnitude 0 with fractionLost set.
unsigned int odbcConv_SQLVELK_FLOAT_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::BIT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::NUMERIC>(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                  outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::STINYINT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                   outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::UTINYINT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                   outLength);
}

// 65535.9 is truncated before the range test, so it arrives as 65535 and not as 65536.
unsigned int odbcConv_SQLVELK_FLOAT_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::USHORT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::ULONG>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

// 18446744073709551616.0 is the first value flagged beyond64; the double just below it is still
// cast.
unsigned int odbcConv_SQLVELK_FLOAT_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::UBIGINT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                  outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::FLOAT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::DOUBLE>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::BINARY>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::SSHORT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_FLOAT_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::SLONG>(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

// 9223372036854775808.0 fits the unsigned magnitude, so the signed limit is left to storeWhole,
// which needs the sign as well to accept the same magnitude for the lowest BIGINT.
unsigned int odbcConv_SQLVELK_FLOAT_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return floatToC<CName::SBIGINT>(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                  outLength);
}

// Host SMALLINT, INTEGER and BIGINT (with or without a scale), packed and
// zoned decimals into every C type they convert to.
//
// Plain integers reach their targets without text; scaled integers and
// decimals go through their decimal text (the packed field's own form: an
// optional '-', the integer digits without leading zeros, '.' and exactly
// `scale` fraction digits; zero is "0"), which also feeds the text, NUMERIC
// and floating-point targets.
#include <charconv>
#include <cstring>

#include "odbcconv_fromhost.hpp"
#include "odbcconv_fromhost_common.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_numtext.hpp"
#include "odbcconv_packed.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using odbcconv::CName;
using odbcconv::HName;
using namespace odbcconv::fromhost;

// Scales beyond this are no host's; their text would not fit the work area.
constexpr int kMaxScale = 300;
// Work text: sign, up to 20 integer digits or 63 decimal digits, point, the
// scale's digits, NUL.
constexpr std::size_t kWorkText = 3 + 63 + kMaxScale + 1;
// This DEBUG bit has an effect only together with DEC equal to 1, and only for packed and zoned
// sources going to text.
constexpr std::uint32_t kDebugCommaPoint = 0x20000;

// True for the binary integers whose column scale is ignored. The WITH_SCALE kinds answer false
// both here and in isDecimal, which is how numberToC tells the three families apart.
constexpr bool isPlain(HName h) { return h == HName::SMALLINT || h == HName::INTEGER || h == HName::BIGINT; }
// False means a binary integer of fixed width, so numberToC may ask widthOf for its size. True
// means the field's size is known only from sourceLength.
constexpr bool isDecimal(HName h) { return h == HName::PACKED_DEC || h == HName::ZONED_DEC; }
// The range test leans on the order of the CName enumerators: whatever stands between STINYINT and
// UBIGINT is sent to storeWhole. A new enumerator placed inside that range must therefore be an
// integer type. BIT is tested on its own.
constexpr bool isWholeTarget(CName c) { return c == CName::BIT || (c >= CName::STINYINT && c <= CName::UBIGINT); }

// Any kind that isn't named here falls to 4, which is right for INTEGER and INTEGER_WITH_SCALE.
// Packed and zoned kinds would get 4 too, so the function must be asked only when isDecimal is
// false. A new integer kind of another width needs its own case.
constexpr int widthOf(HName h) {
  return h == HName::SMALLINT || h == HName::SMALLINT_WITH_SCALE ? 2 : h == HName::BIGINT ? 8 : 4;
}

// The host value as decimal text in `out` (kWorkText bytes); its length, or
// 0 when it has no such text here.
std::size_t scaledText(std::int64_t v, int scale, char* out) {
  // An unsigned 64-bit value has at most 20 digits, so to_chars cannot run out of room and its
  // error code needs no test.
  char digits[21];
  // The negation is done in unsigned arithmetic because the lowest int64 has no positive
  // counterpart. For -9223372036854775808 the subtraction wraps to 9223372036854775808, the right
  // magnitude, where -v would overflow.
  const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
  const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
  // Zero leaves early as a bare "0" at any scale. The general path would turn zero with scale 2
  // into ".00", which is not the form promised for zero.
  if (magnitude == 0) {
    out[0] = '0';
    out[1] = '\0';
    return 1;
  }
  char* p = out;
  if (v < 0) *p++ = '-';
  const std::size_t s = static_cast<std::size_t>(scale);
  // The digits are split from the right: the last `scale` of them are the fraction. 12345 with
  // scale 2 has n = 5 and whole = 3, giving "123.45". When the scale takes all the digits, whole
  // is 0 and the text starts with the point. The comparison also keeps the unsigned subtraction
  // from wrapping.
  const std::size_t whole = n > s ? n - s : 0;
  std::memcpy(p, digits, whole);
  p += whole;
  *p++ = '.';
  // Zeros fill the gap between the point and the first digit when there are fewer digits than the
  // scale. 5 with scale 3 has n = 1, so two zeros go in and the text is ".005". 12 with scale 2
  // needs none and gives ".12".
  if (s > n) {
    std::memset(p, '0', s - n);
    p += s - n;
  }
  // Copies the digits not used before the point. With scale 0 there are none left, so 7 becomes
  // "7." with the point as its last character.
  std::memcpy(p, digits + whole, n - whole);
  p += n - whole;
  *p = '\0';
  // The length leaves out the terminating NUL, but the text carries one for the helpers that take
  // no length.
  return static_cast<std::size_t>(p - out);
}

// `out` must hold at least 21 bytes: the longest value, -9223372036854775808, takes 20 characters
// and the NUL one more. to_chars writes no terminator, so it is added here. Unlike scaledText,
// this text never has a point.
std::size_t plainText(std::int64_t v, char* out) {
  const auto r = std::to_chars(out, out + 21, v);
  *r.ptr = '\0';
  return static_cast<std::size_t>(r.ptr - out);
}

// The host's scale is already expressed by the point in the text, so only the application column's
// precision and scale are passed on. `text` must be NUL-terminated, because no length goes with
// it.
unsigned int toNumeric(ConversionContext& context, const char* text, unsigned char* target, SQLLEN targetLength,
                       const COLUMN_INFO& appColumn) {
  return storeNumericFromText(context, text, target, targetLength, appColumn.precision, appColumn.scale);
}

// Everything other than WCHAR counts as narrow text here, so callers must have dealt with the
// numeric and binary targets before they get this far.
unsigned int toText(ConversionContext& context, CName c, const char* text, std::size_t length,
                    unsigned char* target, SQLLEN targetLength, SQLLEN& outLength) {
  return odbcconv::numericTextToC(context, text, length, c == CName::WCHAR, target, targetLength, outLength);
}

// The one body behind all the entry points below. The host kind and C type are template arguments,
// so each instance keeps a single route: raw bytes for BINARY, a sign and magnitude for integer
// targets, a direct cast or quotient for some floating-point ones, and decimal text for the rest.
// Source checks come first, then the scale where it matters, then the target.
template <HName H, CName C>
unsigned int numberToC(ODBCCONV_FROMHOST_ARGS) {
  // Range errors of SMALLINT and INTEGER sources and of the decimal paths
  // are 30160, of BIGINT 30018; both are 22003.
  constexpr unsigned int rangeId = H == HName::BIGINT ? odbcmsg::kNumericOutOfRange : odbcmsg::kNumericValueOutOfRange;
  if constexpr (!isDecimal(H)) {
    constexpr int width = widthOf(H);
    // A source longer than the width is accepted and only its leading bytes are read. A shorter
    // one is refused before anything is decoded, which keeps readBigEndian inside the buffer.
    if (source == nullptr || sourceLength < width) return notConverted(context);
    // BINARY leaves before the value is decoded and before the scale is looked at, so a column
    // whose scale would be refused below can still be fetched as bytes.
    if constexpr (C == CName::BINARY) {
      return copyWholeBytes(context, source, width, target, targetLength, outLength);
    }
    // The steps below depend on sign extension from the source width: the two bytes FF FE have to
    // arrive as -2, not as 65534.
    const std::int64_t v = readBigEndian(source, width);
    if constexpr (isPlain(H)) {
      // Integer targets get the sign and the magnitude apart, so one form covers both the lowest
      // BIGINT and the unsigned types. -5 becomes negative with magnitude 5. The other WholePart
      // members keep their defaults, as an integer has no fraction to lose and fits 64 bits.
      if constexpr (isWholeTarget(C)) {
        WholePart whole;
        whole.negative = v < 0;
        whole.magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        return storeWhole(context, C, whole, target, targetLength, rangeId);
      } else if constexpr (C == CName::FLOAT) {
        if (target == nullptr || targetLength < 4) return notConverted(context);
        // No range test is needed, since even the largest BIGINT is far below the largest float.
        // Precision can go, though: 16777217 is stored as 16777216 and the call still returns 0.
        storeFloat(static_cast<float>(v), target);
        return 0;
      } else if constexpr (C == CName::DOUBLE) {
        if (target == nullptr || targetLength < 8) return notConverted(context);
        // Exact up to 2 to the 53rd in magnitude; beyond that the cast rounds, so a BIGINT of
        // 9007199254740993 is stored as 9007199254740992 without any message.
        storeDouble(static_cast<double>(v), target);
        return 0;
      } else {
        // Room for the 20 characters of the lowest BIGINT and its NUL, with a little to spare.
        char text[24];
        const std::size_t length = plainText(v, text);
        if constexpr (C == CName::NUMERIC) {
          (void)length;
          return toNumeric(context, text, target, targetLength, appColumn);
        } else {
          return toText(context, C, text, length, target, targetLength, outLength);
        }
      }
    } else {
      const int scale = hostColumn.scale;
      // This check guards two things further down: the index into kPow10 must not be negative, and
      // the text with its `scale` fraction digits must fit kWorkText.
      if (scale < 0 || scale > kMaxScale) return notConverted(context);
      if constexpr (isWholeTarget(C)) {
        // Integer targets skip the text and let wholeOfScaled separate the whole part from the
        // fraction. 12345 with scale 2 stands for 123.45, so it is 123 that has to fit the target,
        // not 12345.
        return storeWhole(context, C, wholeOfScaled(v, scale), target, targetLength, rangeId);
      }
      if constexpr (C == CName::DOUBLE) {
        // Both operands are exact, so the quotient is the correctly rounded value.
        constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // 1e22 is the last power of ten that a double holds exactly, which is why the table ends
        // there. The scaled sources are 2 or 4 bytes wide, so `v` is exact as well and the
        // division rounds only once: 12345 with scale 2 is 12345.0 / 100.0. Larger scales fall
        // through to the text route.
        if (scale <= 22) {
          if (target == nullptr || targetLength < 8) return notConverted(context);
          storeDouble(static_cast<double>(v) / kPow10[scale], target);
          return 0;
        }
      }
      char text[kWorkText];
      // From here on the value exists as text for each remaining target. No zero-length test is
      // needed, because scaledText returns at least 1.
      const std::size_t length = scaledText(v, scale, text);
      if constexpr (C == CName::NUMERIC) {
        return toNumeric(context, text, target, targetLength, appColumn);
      } else if constexpr (C == CName::FLOAT) {
        // FLOAT has no quotient shortcut; whatever the scale, it is read from the decimal text.
        return storeFloatFromText(context, text, target, targetLength);
      } else if constexpr (C == CName::DOUBLE) {
        // Reached only with scales from 23 to 300, since the smaller ones returned from the
        // quotient above.
        return storeDoubleFromText(context, text, target, targetLength);
      } else {
        return toText(context, C, text, length, target, targetLength, outLength);
      }
    }
  } else {
    // Decimal fields have no fixed width, so any positive length passes here. The zero and
    // negative lengths must be stopped before sourceLength is cast to an unsigned size.
    if (source == nullptr || sourceLength <= 0) return notConverted(context);
    if constexpr (C == CName::BINARY) {
      // The whole field is offered as it stands, sign included, and its length is sourceLength
      // rather than a constant.
      return copyWholeBytes(context, source, sourceLength, target, targetLength, outLength);
    }
    const int scale = hostColumn.scale;
    // The same limits as for scaled integers, needed here because the scale is passed to the
    // decoders and decides how many fraction digits they write.
    if (scale < 0 || scale > kMaxScale) return notConverted(context);
    char text[kWorkText];
    const std::size_t bytes = static_cast<std::size_t>(sourceLength);
    // Both decoders give the same text form, so nothing after this line depends on which kind the
    // source was. The packed bytes 12 34 5C with scale 2 become "123.45". They are told the size
    // of the work area, and a length of 0 is their sign of failure.
    const std::size_t length = H == HName::PACKED_DEC ? odbcconv::packedToChar(source, text, sizeof text, bytes, scale)
                                                      : odbcconv::zonedToChar(source, text, sizeof text, bytes, scale);
    if (length == 0) return notConverted(context);  // more digits than any host field has
    if constexpr (isWholeTarget(C)) {
      // The whole part is taken from the digits themselves, since a decimal field can hold more
      // digits than a 64-bit integer or a double could carry exactly.
      return storeWhole(context, C, wholeOfDecimalText(text), target, targetLength, rangeId);
    } else if constexpr (C == CName::NUMERIC) {
      return toNumeric(context, text, target, targetLength, appColumn);
    } else if constexpr (C == CName::FLOAT) {
      return storeFloatFromText(context, text, target, targetLength);
    } else if constexpr (C == CName::DOUBLE) {
      return storeDoubleFromText(context, text, target, targetLength);
    } else {
      const ConversionOptions& opt = context.options();
      // The swap sits in the text branch alone. NUMERIC, FLOAT, DOUBLE and integer targets parse
      // the text and have been served above with the '.' still in place.
      if ((opt.DEBUG & kDebugCommaPoint) != 0 && opt.DEC == 1) {
        // Zero is the bare "0" and has no point, so the search may find nothing. One character
        // replaces another, which leaves `length` valid.
        if (char* point = static_cast<char*>(std::memchr(text, '.', length))) *point = ',';
      }
      return toText(context, C, text, length, target, targetLength, outLength);
    }
  }
}

}  // namespace

// The bytes 80 00 read as -32768, which gives the longest text this source has, six characters.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::CHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

// Builds the same narrow digits as the CHAR conversion; only the wide flag that toText derives
// from the target differs.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::WCHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// The value isn't reduced to zero or nonzero here: 2 reaches storeWhole as magnitude 2, and what a
// bit accepts is decided there.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::BIT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                appColumn, outLength);
}

// 125 arrives as "125" without a point, because the host column's scale is not consulted for a
// plain SMALLINT.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::NUMERIC>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// -129 is handed on as negative with magnitude 129, one past the -128 a signed byte can hold.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::STINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

// -1 arrives as magnitude 1 with the sign set, so the size alone does not show that it is out of
// range.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::UTINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

// Every non-negative SMALLINT fits an unsigned 16-bit target, so only the sign can put a value out
// of range.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::USHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::ULONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// The magnitude of -1 is 1, not the 18446744073709551615 that a plain cast to unsigned would give.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::UBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// A float has 24 significant bits, so every 16-bit integer is stored exactly.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::FLOAT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::DOUBLE>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// 258 is handed over as the host bytes 01 02, without reordering for the local machine.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::BINARY>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// Purely a widening: the extremes -32768 and 32767 lie well inside a 32-bit integer.
unsigned int odbcConv_SQLVELK_SMALLINT_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::SLONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT, CName::SBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// The longest text is "-2147483648", eleven characters.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::CHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::WCHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::BIT>(context, source, target, sourceLength, targetLength, hostColumn,
                                               appColumn, outLength);
}

// The digits go over as text, so no precision is lost before the application column's own
// precision and scale are applied.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::NUMERIC>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::STINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::UTINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// 65536 is passed on in full and can be recognised as too large; cutting it to 16 bits first would
// have made it 0.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::USHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// The largest INTEGER, 2147483647, is below the unsigned limit, so only negative values are out of
// range.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::ULONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::UBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// Values above 16777216 in magnitude may be rounded to a neighbour, and the return value does not
// show it.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::FLOAT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

// 32 bits fit in the 53 significant bits of a double, so this conversion is exact for every
// INTEGER.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::DOUBLE>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// Offers exactly four bytes; a six-byte source would still supply only its first four.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::BINARY>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// -32768 is the last value that fits on the negative side; -32769 arrives as magnitude 32769 with
// the sign set.
unsigned int odbcConv_SQLVELK_INTEGER_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::SSHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER, CName::SBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// The lowest BIGINT fills 20 characters, which with the NUL uses 21 of the 24 bytes set aside.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::CHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                               appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_BIGINT_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::WCHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                appColumn, outLength);
}

// From a BIGINT source the range message is kNumericOutOfRange, where SMALLINT and INTEGER use
// kNumericValueOutOfRange.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::BIT>(context, source, target, sourceLength, targetLength, hostColumn,
                                              appColumn, outLength);
}

// All 19 possible digits survive, because the value travels as text and not as a double.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::NUMERIC>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_BIGINT_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::STINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// 256 is the first positive value too large for the target, and it reaches storeWhole unshortened.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::UTINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_BIGINT_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::USHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

// 4294967296 keeps all its bits in the 64-bit magnitude; cut to 32 bits it would look like a valid
// 0.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::ULONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                appColumn, outLength);
}

// No BIGINT exceeds the unsigned 64-bit limit, so a negative sign is the only ground for a range
// error.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::UBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// 9223372036854775807 is rounded to 9223372036854775808, since a float keeps only 24 significant
// bits of it.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::FLOAT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_BIGINT_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::DOUBLE>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

// Needs all eight source bytes; a four-byte source is answered with notConverted.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::BINARY>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_BIGINT_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::SSHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

// -2147483648 fits while 2147483648 does not, though both have the same magnitude, so the sign has
// to travel with it.
unsigned int odbcConv_SQLVELK_BIGINT_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::BIGINT, CName::SLONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                appColumn, outLength);
}

// 1234 with scale 2 becomes "12.34" and -5 becomes "-.05", with no zero before the point.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::CHAR>(context, source, target, sourceLength, targetLength,
                                                            hostColumn, appColumn, outLength);
}

// The point stays '.' whatever the DEC option says, as only packed and zoned sources look at it.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::WCHAR>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

// 50 with scale 2 stands for 0.50, whose whole part is 0, although the stored integer is not zero.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::BIT>(context, source, target, sourceLength, targetLength,
                                                           hostColumn, appColumn, outLength);
}

// 1250 with scale 3 goes over as "1.250". Host and application scale may differ, so trailing zeros
// are kept in the text.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::NUMERIC>(context, source, target, sourceLength, targetLength,
                                                               hostColumn, appColumn, outLength);
}

// The range concerns the scaled value: 12799 with scale 2 is 127.99 and has the whole part 127,
// while 12800 is 128 and one too many.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::STINYINT>(context, source, target, sourceLength, targetLength,
                                                                hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::UTINYINT>(context, source, target, sourceLength, targetLength,
                                                                hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::USHORT>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

// A scale only makes the whole part smaller, so no non-negative SMALLINT can be too large here.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::ULONG>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::UBIGINT>(context, source, target, sourceLength, targetLength,
                                                               hostColumn, appColumn, outLength);
}

// 1234 with scale 2 is read back from "12.34", not computed as 1234 / 100.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::FLOAT>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

// 1 with scale 1 is stored as 1.0 / 10.0, the double nearest to 0.1; with scale 23 the text route
// takes over.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::DOUBLE>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

// The receiver gets the unscaled integer: 12.34 held with scale 2 arrives as the bytes of 1234,
// and nothing in them tells the scale.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::BINARY>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

// With scale 0 the full SMALLINT range passes unchanged, and with any larger scale the whole part
// shrinks, so the value fits.
unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::SSHORT>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::SLONG>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_SMALLINT_WITH_SCALE_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::SMALLINT_WITH_SCALE, CName::SBIGINT>(context, source, target, sourceLength, targetLength,
                                                               hostColumn, appColumn, outLength);
}

// -2147483648 with scale 9 gives "-2.147483648": ten digits, one of them before the point.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::CHAR>(context, source, target, sourceLength, targetLength,
                                                           hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::WCHAR>(context, source, target, sourceLength, targetLength,
                                                            hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::BIT>(context, source, target, sourceLength, targetLength,
                                                          hostColumn, appColumn, outLength);
}

// The text can have up to 300 fraction digits, one for each step of the host scale, whatever scale
// the application asked for.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::NUMERIC>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::STINYINT>(context, source, target, sourceLength, targetLength,
                                                               hostColumn, appColumn, outLength);
}

// 25599 with scale 2 is 255.99 and leaves 255, the last whole part that fits.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::UTINYINT>(context, source, target, sourceLength, targetLength,
                                                               hostColumn, appColumn, outLength);
}

// 6553600 with scale 2 is 65536, one above the target's limit.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::USHORT>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::ULONG>(context, source, target, sourceLength, targetLength,
                                                            hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::UBIGINT>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

// A scale above 300 is refused before any text is built, although the value itself would be close
// to zero.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::FLOAT>(context, source, target, sourceLength, targetLength,
                                                            hostColumn, appColumn, outLength);
}

// 2147483647 with scale 9 is divided by 1e9, and both numbers are exact as doubles.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::DOUBLE>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::BINARY>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

// 3276799 with scale 2 is 32767.99, so its whole part still fits; 3276800 is 32768 and does not.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::SSHORT>(context, source, target, sourceLength, targetLength,
                                                             hostColumn, appColumn, outLength);
}

// With scale 0 this passes the whole INTEGER range through, and no scale can make the whole part
// larger.
unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::SLONG>(context, source, target, sourceLength, targetLength,
                                                            hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_INTEGER_WITH_SCALE_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::INTEGER_WITH_SCALE, CName::SBIGINT>(context, source, target, sourceLength, targetLength,
                                                              hostColumn, appColumn, outLength);
}

// "123.45" becomes "123,45" when the DEBUG bit is set and DEC is 1; with just one of the two the
// point stays.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::CHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// The decimal comma applies here too, because it is put into the narrow text before numericTextToC
// makes the wide form.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::WCHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::BIT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

// The comma option has no influence on this target, so storeNumericFromText always gets the '.'
// form.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::NUMERIC>(context, source, target, sourceLength, targetLength, hostColumn,
                                                      appColumn, outLength);
}

// The bytes 12 8C with scale 0 are 128, one more than a signed byte holds.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::STINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                       appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::UTINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                       appColumn, outLength);
}

// The whole part is what counts: a field holding 65535.99 has the whole part 65535.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::USHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::ULONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// A packed field can hold numbers beyond 64 bits; 18446744073709551616, with 20 digits, is the
// first one too large.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::UBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                      appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::FLOAT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// No quotient is used here even for small scales, since the digits of a packed field may be more
// than a double holds exactly.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::DOUBLE>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

// Two digits share a byte and the last half-byte is the sign, so 123.45 is offered as the three
// bytes 12 34 5C.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::BINARY>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::SSHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::SLONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// The lowest BIGINT as a decimal has the magnitude 9223372036854775808, which is acceptable only
// with the minus sign.
unsigned int odbcConv_SQLVELK_PACKED_DEC_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::PACKED_DEC, CName::SBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                      appColumn, outLength);
}

// A zoned field has one digit to a byte, so three bytes holding 123 with scale 2 give "1.23".
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::CHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                  appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::WCHAR>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// A field of zeros yields the text "0" whatever its length and scale, and its whole part is 0.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::BIT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                 appColumn, outLength);
}

// From the decoded text on, this is the same route as for a packed field with the same digits.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::NUMERIC>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::STINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                      appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::UTINYINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                      appColumn, outLength);
}

// Leading zeros in the field do no harm, because the text form drops them: 00065 is "65." with
// scale 0.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::USHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::ULONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// The field's length says nothing about range: 25 bytes of mostly leading zeros can still hold a
// small number.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::UBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::FLOAT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// Always read from text, so scales up to 22 get no separate treatment as they do for scaled
// integers.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::DOUBLE>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// The number of bytes equals the number of digits here, so the same value usually takes more room
// than in packed form.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::BINARY>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::SSHORT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                    appColumn, outLength);
}

// 2147483648 is refused as a positive value while -2147483648 is the lowest one that fits, so the
// sign found in the text matters.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::SLONG>(context, source, target, sourceLength, targetLength, hostColumn,
                                                   appColumn, outLength);
}

// Range errors carry kNumericValueOutOfRange even for a 64-bit target, because the message follows
// the source kind.
unsigned int odbcConv_SQLVELK_ZONED_DEC_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return numberToC<HName::ZONED_DEC, CName::SBIGINT>(context, source, target, sourceLength, targetLength, hostColumn,
                                                     appColumn, outLength);
}

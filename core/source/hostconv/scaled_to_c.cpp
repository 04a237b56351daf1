// Host SMALLINT and INTEGER values with a scale s (the value v stands for
// v / 10^s) into every C type. Every result is derived from the decimal
// text of v, so no binary rounding enters before the target's own.
#include <cstdio>
#include <cstring>

#include "hostconv/binary_source.hpp"
#include "hostconv/delivery.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/members.hpp"
#include "hostconv/text_family.hpp"

namespace tqz::hostconv {

namespace {

std::uint32_t scaledToC(CType type, const unsigned char* src, std::uint64_t srcLen, unsigned width,
                        unsigned char* dst, std::uint64_t dstLen, const TqzDbColInfo& srcCol,
                        const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  const unsigned s = srcCol.scale;
  const std::uint64_t fixed = fixedWidth(type);
  if (fixed) outLen = fixed;
  std::int64_t v = 0;
  if (!readBigEndian(src, srcLen, width, v)) {
    if (type == kCBinary) outLen = width;
    return rc::kConvInvalidChar;
  }
  switch (type) {
    case kCChar:
    case kCWChar: {
      // v with its point s digits from the right: no leading zero before the
      // point, no trailing zeros after it, "0" for zero.
      Number n;
      char text[kIntegerTextSize];
      integerText(v, text);
      n.parse(text);
      const std::uint32_t code = n.scale(static_cast<int>(s), '.');
      if (code != rc::kOk) return code;
      return type == kCChar ? deliverText(n.text, n.length, dst, dstLen, outLen)
                            : deliverWide(n.text, n.length, dst, dstLen, outLen);
    }
    case kCFloat:
    case kCDouble: {
      // One correctly rounded quotient: the text "vE-s" read as a number.
      char text[kIntegerTextSize + 16];
      std::snprintf(text, sizeof text, "%lldE-%u", static_cast<long long>(v), s);
      return type == kCFloat ? decimalToFloat(text, dst, dstLen, outLen) : decimalToDouble(text, dst, dstLen, outLen);
    }
    case kCBinary:
      return rawInteger(src, width, dst, dstLen, outLen);
    default: {
      // The digits with the point placed s digits from the right.
      ScratchText buf(kIntegerTextSize + s + 2);
      integerText(v, buf.data());
      const std::uint32_t code = adjustScale(buf.data(), kIntegerTextSize + s + 2, static_cast<int>(s));
      if (code != rc::kOk) return code;
      if (type == kCBit) return textToBit(buf.data(), dst, dstLen, outLen);
      if (type == kCNumeric) return textToNumeric(buf.data(), dst, dstLen, dstCol, outLen);
      return textToInteger(buf.data(), type, dst, dstLen, outLen, RangeStore::kDecimalRule);
    }
  }
}

}  // namespace

}  // namespace tqz::hostconv

#define TQZ_SCALED_MEMBER(FAMILY, CTYPE, WIDTH)                                                                 \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                                \
    return tqz::hostconv::scaledToC(static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), src, srcLen, WIDTH, dst,   \
                                    dstLen, srcCol, dstCol, outLen);                                            \
  }
#define TQZ_SMALLINT_SCALED(FAMILY, CTYPE) TQZ_SCALED_MEMBER(FAMILY, CTYPE, 2)
#define TQZ_INTEGER_SCALED(FAMILY, CTYPE) TQZ_SCALED_MEMBER(FAMILY, CTYPE, 4)

TQZ_C_TYPES_1_15(TQZ_SMALLINT_SCALED, SMALLINT_WITH_SCALE)
TQZ_C_TYPES_1_15(TQZ_INTEGER_SCALED, INTEGER_WITH_SCALE)

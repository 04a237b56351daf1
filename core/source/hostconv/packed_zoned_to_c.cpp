// Host packed and zoned decimals into every C type: the field becomes plain
// decimal text, which one of the delivery rules hands over.
#include "hostconv/decimal_text.hpp"
#include "hostconv/delivery.hpp"
#include "hostconv/members.hpp"

namespace tqz::hostconv {

namespace {

// Each member fixes a field kind and a C type and calls one routine, which decodes the host field
// into a scratch buffer and hands the text to the rule for that C type. BINARY skips decoding and
// takes the host bytes as they are. The zoned-text member at the end decodes and delivers by
// itself, because it needs other decoding arguments.
enum class Field { kPacked, kZoned };

std::uint32_t decimalToC(Field field, CType type, const unsigned char* src, std::uint64_t srcLen,
                         unsigned char* dst, std::uint64_t dstLen, const TqzDbColInfo& srcCol,
                         const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  // Returned before decoding, so the digits and sign of the field are not examined for BINARY.
  if (type == kCBinary) return rawCopy(src, srcLen, dst, dstLen, outLen, srcLen, rc::kConvBinaryTruncated);
  ScratchText buf(decimalTextSize(srcLen, srcCol.scale));
  char* text = buf.data();
  // The source scale places the decimal point: packed bytes 12 34 5C with scale 2 give 123.45.
  const std::size_t length = field == Field::kPacked ? packedToChar(src, text, srcLen, srcCol.scale)
                                                     : zonedToChar(src, text, srcLen, srcCol.scale, true);
  switch (type) {
    case kCChar:
      return deliverText(text, length, dst, dstLen, outLen);
    case kCWChar:
      return deliverWide(text, length, dst, dstLen, outLen);
    case kCBit:
      return textToBit(text, dst, dstLen, outLen);
    case kCNumeric:
      return textToNumeric(text, dst, dstLen, dstCol, outLen);
    case kCFloat:
      return decimalToFloat(text, dst, dstLen, outLen);
    case kCDouble:
      return decimalToDouble(text, dst, dstLen, outLen);
    default:
      // Only C types 1-15 are instantiated below, so what arrives here is one of the eight integer
      // types. A new C type added to that list would land here too unless it gets its own case.
      return textToInteger(text, type, dst, dstLen, outLen, RangeStore::kDecimalRule);
  }
}

}  // namespace

}  // namespace tqz::hostconv

#define TQZ_PACKED_MEMBER(FAMILY, CTYPE)                                                                      \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                              \
    return tqz::hostconv::decimalToC(tqz::hostconv::Field::kPacked, static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), \
                                     src, srcLen, dst, dstLen, srcCol, dstCol, outLen);                      \
  }
#define TQZ_ZONED_MEMBER(FAMILY, CTYPE)                                                                       \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                              \
    return tqz::hostconv::decimalToC(tqz::hostconv::Field::kZoned, static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), \
                                     src, srcLen, dst, dstLen, srcCol, dstCol, outLen);                      \
  }

TQZ_C_TYPES_1_15(TQZ_PACKED_MEMBER, PACKED_DEC)
TQZ_C_TYPES_1_15(TQZ_ZONED_MEMBER, ZONED_DEC)

// The field's digits as ASCII zoned text, the sign kept in the last character.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_ZONED_DEC_to_C_ZONED) {
  // One character per zoned byte and one more. Scale 0 is passed instead of the column's, so no
  // decimal point needs room.
  tqz::hostconv::ScratchText buf(srcLen + 1);
  const std::size_t length = tqz::hostconv::zonedToChar(src, buf.data(), srcLen, 0, false);
  return tqz::hostconv::deliverText(buf.data(), length, dst, dstLen, outLen);
}

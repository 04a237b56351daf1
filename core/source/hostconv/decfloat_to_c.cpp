// Host DECFLOAT values (decimal64 for precision 16, else decimal128, densely
// packed) into C types: every target but BINARY reads the value's scientific
// text, written with the separator the call asks for.
#include <cstring>

#include "decimal128.h"
#include "decimal64.h"
#include "hostconv/decfloat_text.hpp"
#include "hostconv/delivery.hpp"
#include "hostconv/host_write.hpp"
#include "hostconv/members.hpp"
#include "hostconv/text_family.hpp"

namespace tqz::hostconv {

// There is no length parameter: precision alone decides whether 8 or 16 bytes are read from dpd,
// so the caller must have matched the two beforehand.
char* decimalFloatToString(const unsigned char* dpd, char* out, std::uint16_t precision, std::uint16_t separatorCode) {
  decContext context;
  decContextDefault(&context, precision == 16 ? DEC_INIT_DECIMAL64 : DEC_INIT_DECIMAL128);
  context.decimalPoint = separatorCode == 1 ? ',' : '.';
  if (precision == 16) {
    decimal64 image;
    // Copying into a local image means dpd needs no particular alignment.
    std::memcpy(image.bytes, dpd, sizeof image.bytes);
    decimal64ToString(&image, out, &context);
  } else {
    decimal128 image;
    std::memcpy(image.bytes, dpd, sizeof image.bytes);
    decimal128ToString(&image, out, &context);
  }
  return out;
}

namespace {

// Checks the image size, then passes raw bytes through or makes the text once and hands it to the
// delivery function for the target type.
std::uint32_t decFloatToC(CType type, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                          std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                          std::uint64_t& outLen, const TqzDbConvInfo& info) {
  // This test protects the reads in decimalFloatToString, which trusts the precision. Precision 16
  // with a 16-byte source is refused here.
  if (srcLen != decFloatBytes(srcCol.precision)) {
    outLen = 0;
    return rc::kConvNotRepresentable;
  }
  // Handled before any text is made, so the packed image reaches the target unchanged.
  if (type == kCBinary) return rawCopy(src, srcLen, dst, dstLen, outLen, srcLen, rc::kConvBinaryTruncated);
  char text[kDecFloatTextSize];
  decimalFloatToString(src, text, srcCol.precision, info.outDecimalSeparator);
  const std::size_t length = std::strlen(text);
  switch (type) {
    case kCChar:
      return deliverText(text, length, dst, dstLen, outLen);
    case kCWChar:
      return deliverWide(text, length, dst, dstLen, outLen);
    case kCBit:
      return textToBit(text, dst, dstLen, outLen);
    case kCNumeric:
      outLen = kNumericStructSize;
      // Infinity and NaN are valid for the character targets but have no numeric form, so they
      // stop here. outLen is already set and reports the structure size.
      if (!isNumericLiteral(text, length)) return rc::kConvInvalidChar;
      return textToNumeric(text, dst, dstLen, dstCol, outLen);
    case kCFloat:
    case kCDouble:
      outLen = fixedWidth(type);
      if (!isNumericLiteral(text, length)) return rc::kConvInvalidChar;  // Infinity, NaN
      return type == kCFloat ? textToFloat(text, dst, dstLen, outLen) : textToDouble(text, dst, dstLen, outLen);
    default:  // the integers: the exponent applied
      // kKeep leaves dst untouched when the value is out of range. This branch must be reached
      // only with integer types, because intTarget indexes its table without a check.
      return textToInteger(text, type, dst, dstLen, outLen, RangeStore::kKeep);
  }
}

}  // namespace

}  // namespace tqz::hostconv

// Qualified names are needed because the members are defined outside the namespace; decFloatToC is
// still found through its unnamed namespace.
#define TQZ_DECFLOAT_MEMBER(FAMILY, CTYPE)                                                                        \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                                  \
    return tqz::hostconv::decFloatToC(static_cast<tqz::hostconv::CType>(TQZ_C_##CTYPE), src, srcLen, dst, dstLen, \
                                      srcCol, dstCol, outLen, info);                                              \
  }
TQZ_C_TYPES_1_15(TQZ_DECFLOAT_MEMBER, DECFLOAT)

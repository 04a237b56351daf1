// Host character data (CHAR, VARCHAR, CLOB and the rows sharing their
// members) into every C type.
#include <cstring>

#include "hostconv/delivery.hpp"
#include "hostconv/helpers/codepage.hpp"
#include "hostconv/helpers/datetime_read.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/helpers/tables.hpp"
#include "hostconv/members.hpp"
#include "hostconv/text_family.hpp"
#include "nls/PiNlConverter.hpp"

namespace tqz::hostconv {

// Returns 0 for types whose length depends on the data. intTarget is asked only after isIntType
// has confirmed the type.
std::uint64_t fixedWidth(CType type) {
  switch (type) {
    case kCBit:
      return 1;
    case kCNumeric:
      return kNumericStructSize;
    case kCFloat:
      return sizeof(float);
    case kCDouble:
      return sizeof(double);
    case kCTypeDate:
      return kDateStructSize;
    case kCTypeTime:
      return kTimeStructSize;
    case kCTypeTimestamp:
      return kTimestampStructSize;
    default:
      return isIntType(type) ? intTarget(type).width : 0;
  }
}

// The text must be NUL-terminated as well as measured: the bit, numeric, floating-point and
// integer helpers get only the pointer, while the literal check and the date and time readers use
// the length.
std::uint32_t textValueToC(CType type, const char* text, std::size_t length, unsigned char* dst,
                           std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                           std::uint64_t& outLen) {
  switch (type) {
    case kCBit:
      return textToBit(text, dst, dstLen, outLen);
    case kCNumeric:
      if (!isNumericLiteral(text, length)) return rc::kConvInvalidChar;
      return textToNumeric(text, dst, dstLen, dstCol, outLen);
    case kCFloat:
    case kCDouble:
      // Set before the literal check, so rejected text still reports the width of the target.
      outLen = fixedWidth(type);
      if (!isNumericLiteral(text, length)) return rc::kConvInvalidChar;
      return type == kCFloat ? textToFloat(text, dst, dstLen, outLen) : textToDouble(text, dst, dstLen, outLen);
    case kCTypeDate: {
      outLen = kDateStructSize;
      // The target size is tested before the text is read, so a short target gives this code
      // whatever the text holds. The time and timestamp cases keep the same order.
      if (dstLen < kDateStructSize) return rc::kConvNotRepresentable;
      TqzDbDate date{};
      const std::uint32_t code = charToDate(text, length, srcCol.dateTimeFormat, date);
      // A date is also delivered when charToDate returns kConvNotSupported, so the caller gets
      // both a value and that code. Times and timestamps are stored for kOk only.
      if (code == rc::kOk || code == rc::kConvNotSupported) storeValue(dst, date);
      return code;
    }
    case kCTypeTime: {
      outLen = kTimeStructSize;
      if (dstLen < kTimeStructSize) return rc::kConvNotRepresentable;
      TqzDbTime time{};
      const std::uint32_t code = charToTime(text, length, srcCol.dateTimeFormat, time);
      if (code == rc::kOk) storeValue(dst, time);
      return code;
    }
    case kCTypeTimestamp: {
      outLen = kTimestampStructSize;
      if (dstLen < kTimestampStructSize) return rc::kConvNotRepresentable;
      TqzDbTimestamp ts{};
      const std::uint32_t code = charToTimeStamp(text, length, ts);
      if (code == rc::kOk) storeValue(dst, ts);
      return code;
    }
    default:
      return textToInteger(text, type, dst, dstLen, outLen, RangeStore::kKeep);
  }
}

namespace {

std::uint32_t charToCChar(const unsigned char* data, std::uint64_t n, unsigned char* dst, std::uint64_t dstLen,
                          const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol, std::uint64_t& outLen,
                          PiNlConversionDetail* detail) {
  // An offset beyond the data is clamped to n, which makes rest 0 instead of letting the
  // subtraction wrap.
  const std::uint64_t start = srcCol.offset < n ? srcCol.offset : n;
  const std::uint64_t rest = n - start;
  const unsigned char* p = data + start;
  if (srcCol.ccsid == kCcsidBinary) {
    // Whole bytes only, always terminated; a cut reports the full length.
    const std::uint64_t k = dstLen == 0 ? 0 : ((dstLen - 1) / 2 < rest ? (dstLen - 1) / 2 : rest);
    for (std::uint64_t i = 0; i < k; ++i) std::memcpy(dst + 2 * i, hexAsciiTable[p[i]].data(), 2);
    if (dstLen > 0) dst[2 * k] = '\0';
    // For 3 remaining bytes and dstLen 6, k is 2: four digits and a NUL at dst[4] are written,
    // outLen is 6 and the result is a truncation.
    outLen = 2 * rest;
    return k < rest ? rc::kConvCharTruncated : rc::kOk;
  }
  // The converter reports through a detail record, and bytesWritten is needed below, so a local
  // one stands in when the caller passes none. Only the local record has measureOnOverflow set
  // here; a caller's record keeps its own setting.
  PiNlConversionDetail local;
  local.measureOnOverflow = 1;
  PiNlConversionDetail& d = detail ? *detail : local;
  // One byte is held back from the converter for the terminator.
  const std::uint64_t room = dstLen ? dstLen - 1 : 0;
  std::uint64_t produced = 0;
  const std::uint32_t code = convertToClientCodePage(p, dst, rest, room, srcCol.ccsid, dstCol.ccsid, produced,
                                                     PiNlConverter::PAD_NONE, 1, &d);
  // This code returns before outLen and the terminator are set, so neither is touched here in that
  // case.
  if (code == rc::kConvNotSupported) return code;
  outLen = produced;
  // The terminator follows the bytes really written, not the produced count, which can be larger
  // than the buffer after an overflow. The clamp to room keeps the index at dstLen - 1 or below.
  if (dstLen > 0) dst[d.bytesWritten < room ? d.bytesWritten : room] = '\0';
  return code;
}

std::uint32_t charToCWChar(const unsigned char* data, std::uint64_t n, unsigned char* dst, std::uint64_t dstLen,
                           const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol, std::uint64_t& outLen,
                           PiNlConversionDetail* detail) {
  const std::uint64_t start = srcCol.offset < n ? srcCol.offset : n;
  const std::uint64_t rest = n - start;
  const unsigned char* p = data + start;
  const std::uint64_t units = dstLen / 2;
  if (srcCol.ccsid == kCcsidBinary) {
    // Each source byte needs two units and one unit stays free for the terminator. A dstLen of 12
    // is 6 units, so at most 2 bytes become 4 digits, with the terminator at byte 8.
    const std::uint64_t k = units == 0 ? 0 : ((units - 1) / 2 < rest ? (units - 1) / 2 : rest);
    for (std::uint64_t i = 0; i < k; ++i) {
      storeValue(dst + 4 * i, static_cast<std::uint16_t>(X2A[p[i] >> 4]));
      storeValue(dst + 4 * i + 2, static_cast<std::uint16_t>(X2A[p[i] & 0x0F]));
    }
    if (units > 0) storeValue(dst + 4 * k, std::uint16_t{0});
    outLen = 4 * rest;
    return k < rest ? rc::kConvCharTruncated : rc::kOk;
  }
  PiNlConversionDetail local;
  local.measureOnOverflow = 1;
  PiNlConversionDetail& d = detail ? *detail : local;
  // Room is counted in bytes but covers whole units only, less the terminator: dstLen 11 gives 5
  // units and 8 bytes of room.
  const std::uint64_t room = units ? 2 * (units - 1) : 0;
  std::uint64_t produced = 0;
  const std::uint32_t code = convertToClientCodePage(p, dst, rest, room, srcCol.ccsid, dstCol.ccsid, produced,
                                                     PiNlConverter::PAD_BINARY_ZERO, 1, &d);
  if (code == rc::kConvNotSupported) return code;
  outLen = produced;
  if (units > 0) {
    const std::uint64_t written = d.bytesWritten < room ? d.bytesWritten : room;
    // An odd byte count is rounded up so that the terminator starts on a unit boundary, 7 becoming
    // 8. Room is even, so rounding cannot pass it, and the two bytes behind it were held back for
    // this store.
    storeValue(dst + ((written + 1) & ~std::uint64_t{1}), std::uint16_t{0});
  }
  return code;
}

}  // namespace

// Expects data and n with any length prefix already removed. The column offset is applied in the
// character and wide branches; the binary and value branches start at the first byte of data.
std::uint32_t charDataToC(CType type, const unsigned char* data, std::uint64_t n, unsigned char* dst,
                          std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                          std::uint64_t& outLen, PiNlConversionDetail* detail) {
  switch (type) {
    case kCChar:
      return charToCChar(data, n, dst, dstLen, srcCol, dstCol, outLen, detail);
    case kCWChar:
      return charToCWChar(data, n, dst, dstLen, srcCol, dstCol, outLen, detail);
    case kCBinary:
      return rawCopy(data, n, dst, dstLen, outLen, n < dstLen ? n : dstLen, rc::kConvBinaryTruncated);
    default: {
      // The value types are parsed from an ASCII copy of the host text. The copy lives until
      // textValueToC has returned, so its text pointer stays valid for the whole call.
      const AsciiCopy ascii(data, n, srcCol.ccsid);
      return textValueToC(type, ascii.text(), ascii.length(), dst, dstLen, srcCol, dstCol, outLen);
    }
  }
}

}  // namespace tqz::hostconv

using tqz::hostconv::charDataToC;
using tqz::hostconv::CType;
using tqz::hostconv::prefixedLength;

using tqz::hostconv::prefixSkip;

// Fixed-length rows have no prefix, so the source pointer and length go through unchanged.
#define TQZ_CHAR_FIXED(FAMILY, CTYPE)                                                                       \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                            \
    return charDataToC(static_cast<CType>(TQZ_C_##CTYPE), src, srcLen, dst, dstLen, srcCol, dstCol, outLen, \
                       detail);                                                                             \
  }
// Both the start and the length come from helpers that are also given srcLen, so the prefix is not
// read here without regard to the size of the source.
#define TQZ_CHAR_PREFIXED(FAMILY, CTYPE, PREFIX)                                                             \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                            \
    return charDataToC(static_cast<CType>(TQZ_C_##CTYPE), src + prefixSkip(srcLen, PREFIX),                 \
                       prefixedLength(src, srcLen, PREFIX), dst, dstLen, srcCol, dstCol, outLen, detail);    \
  }
// VARCHAR carries a 2-byte length prefix and the LOB form below a 4-byte one; nothing else differs
// between the two.
#define TQZ_CHAR_VARYING(FAMILY, CTYPE) TQZ_CHAR_PREFIXED(FAMILY, CTYPE, 2)
#define TQZ_CHAR_LOB(FAMILY, CTYPE) TQZ_CHAR_PREFIXED(FAMILY, CTYPE, 4)

// Each line defines one member per C type in the list. The DATAXFER member for VARCHAR is written
// by hand below because it bypasses charDataToC.
TQZ_C_TYPES_1_18(TQZ_CHAR_FIXED, CHAR)
TQZ_C_TYPES_1_18(TQZ_CHAR_VARYING, VARCHAR)
TQZ_C_TYPES_1_18(TQZ_CHAR_LOB, CLOB)

// The bytes behind the prefix as they are, as many as the source holds.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_VARCHAR_to_C_DATAXFER) {
  // The count comes from srcLen, not from the value in the prefix: a 10-byte source gives 8 bytes.
  // A source shorter than the prefix gives 0 instead of wrapping.
  const std::uint64_t n = srcLen < 2 ? 0 : srcLen - 2;
  return tqz::hostconv::rawCopy(src + prefixSkip(srcLen, 2), n, dst, dstLen, outLen, n < dstLen ? n : dstLen,
                                tqz::rc::kConvBinaryTruncated);
}

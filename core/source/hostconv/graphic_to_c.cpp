// Host graphic data (GRAPHIC, VARGRAPHIC, DBCLOB: 2-byte characters,
// big-endian) into every C type. Text targets go through a converter; the
// other targets take Unicode graphic data only, narrowed to single-byte text
// and then read as host character data is.
#include "hostconv/delivery.hpp"
#include "hostconv/helpers/codepage.hpp"
#include "hostconv/members.hpp"
#include "hostconv/text_family.hpp"
#include "nls/PiNlConverter.hpp"

namespace tqz::hostconv {

namespace {

// Characters a prefix announces, clamped to the whole characters behind it, in bytes.
std::uint64_t graphicPrefixedBytes(const unsigned char* src, std::uint64_t srcLen, int prefixBytes) {
  // A source too short to hold its prefix counts as empty.
  if (srcLen < static_cast<std::uint64_t>(prefixBytes)) return 0;
  std::uint64_t chars = 0;
  for (int i = 0; i < prefixBytes; ++i) chars = (chars << 8) | src[i];
  // Halving drops an odd trailing byte. With a 2-byte prefix announcing 5 characters and srcLen 9,
  // 7 bytes follow, given is 3 and the result is 6.
  const std::uint64_t given = (srcLen - static_cast<std::uint64_t>(prefixBytes)) / 2;
  return 2 * (chars < given ? chars : given);
}

// Converts from srcCol.offset onward, a byte offset clamped to the data, and terminates the result
// itself, since the converter is only offered the room left beside the terminator. outLen takes
// the converter's produced count, which is kept apart from the bytes written.
std::uint32_t graphicToText(bool wide, const unsigned char* data, std::uint64_t n, unsigned char* dst,
                            std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                            std::uint64_t& outLen, PiNlConversionDetail* detail) {
  const std::uint64_t start = srcCol.offset < n ? srcCol.offset : n;
  if (!wide && start == n) {
    outLen = 0;
    if (dstLen > 0) dst[0] = '\0';
    return rc::kOk;
  }
  // Stands in when the caller passes no detail, because bytesWritten is needed below to place the
  // terminator. A caller's own detail keeps the measureOnOverflow it came with.
  PiNlConversionDetail local;
  local.measureOnOverflow = 1;
  PiNlConversionDetail& d = detail ? *detail : local;
  const std::uint64_t units = dstLen / 2;
  // One terminator is held back: a wide target of 9 bytes has 4 units and room for 6 bytes, a
  // narrow one has room for 8. Targets too small for a terminator get room 0.
  const std::uint64_t room = wide ? (units ? 2 * (units - 1) : 0) : (dstLen ? dstLen - 1 : 0);
  std::uint64_t produced = 0;
  const std::uint32_t code = convertToClientCodePage(data + start, dst, n - start, room, srcCol.ccsid, dstCol.ccsid,
                                                     produced, PiNlConverter::PAD_NONE, 0, &d);
  if (code == rc::kConvNotSupported) return code;
  outLen = produced;
  const std::uint64_t written = d.bytesWritten < room ? d.bytesWritten : room;
  if (!wide && dstLen > 0) dst[written] = '\0';
  // An odd count is rounded up to a unit boundary, 5 becoming 6. As room is even, the zero unit
  // still lies within the target.
  if (wide && units > 0) storeValue(dst + ((written + 1) & ~std::uint64_t{1}), std::uint16_t{0});
  return code;
}

}  // namespace

// Expects data already past any length prefix, with n in bytes. srcCol.offset is applied on the
// text path only; binary copies start at the first byte and report n even when cut.
std::uint32_t graphicDataToC(CType type, const unsigned char* data, std::uint64_t n, unsigned char* dst,
                             std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                             std::uint64_t& outLen, PiNlConversionDetail* detail) {
  switch (type) {
    case kCChar:
    case kCWChar:
      return graphicToText(type == kCWChar, data, n, dst, dstLen, srcCol, dstCol, outLen, detail);
    case kCBinary:
      return rawCopy(data, n, dst, dstLen, outLen, n, rc::kConvBinaryTruncated);
    default: {
      // Checked before narrowing, because NarrowCopy takes each unit's value as its ASCII code,
      // which holds only for Unicode data. Both refusals set outLen here since textValueToC is not
      // reached.
      if (!isUnicodeGraphicCcsid(srcCol.ccsid)) {
        outLen = fixedWidth(type);
        return rc::kConvNotSupported;
      }
      // A character above U+007F has no single-byte form: it is no digit,
      // sign or separator, whatever its low byte says.
      const NarrowCopy narrow(data, n);
      if (!narrow.ok()) {
        outLen = fixedWidth(type);
        return rc::kConvInvalidChar;
      }
      return textValueToC(type, narrow.text(), narrow.length(), dst, dstLen, srcCol, dstCol, outLen);
    }
  }
}

}  // namespace tqz::hostconv

using tqz::hostconv::CType;
using tqz::hostconv::graphicDataToC;
using tqz::hostconv::prefixSkip;

#define TQZ_GRAPHIC_FIXED(FAMILY, CTYPE)                                                                      \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                              \
    return graphicDataToC(static_cast<CType>(TQZ_C_##CTYPE), src, srcLen, dst, dstLen, srcCol, dstCol, outLen, \
                          detail);                                                                            \
  }
// prefixSkip and graphicPrefixedBytes must get the same PREFIX. For a source shorter than the
// prefix the pointer stops at its end and the count is 0, so nothing beyond it is read.
#define TQZ_GRAPHIC_PREFIXED(FAMILY, CTYPE, PREFIX)                                                          \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE)) {                                                             \
    return graphicDataToC(static_cast<CType>(TQZ_C_##CTYPE), src + prefixSkip(srcLen, PREFIX),               \
                          tqz::hostconv::graphicPrefixedBytes(src, srcLen, PREFIX), dst, dstLen, srcCol,     \
                          dstCol, outLen, detail);                                                           \
  }
#define TQZ_GRAPHIC_VARYING(FAMILY, CTYPE) TQZ_GRAPHIC_PREFIXED(FAMILY, CTYPE, 2)
#define TQZ_GRAPHIC_LOB(FAMILY, CTYPE) TQZ_GRAPHIC_PREFIXED(FAMILY, CTYPE, 4)

TQZ_C_TYPES_1_18(TQZ_GRAPHIC_FIXED, GRAPHIC)
TQZ_C_TYPES_1_18(TQZ_GRAPHIC_VARYING, VARGRAPHIC)
TQZ_C_TYPES_1_18(TQZ_GRAPHIC_LOB, DBCLOB)

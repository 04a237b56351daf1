// C CHAR text into every host type (the converter, hexadecimal and numeric
// paths; dates and times are in text_datetime_to_sql.cpp).
#include <cstring>

#include "hostconv/c_text.hpp"
#include "hostconv/delivery.hpp"
#include "hostconv/helpers/codepage.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/helpers/tables.hpp"
#include "hostconv/members_c_to_sql.hpp"
#include "nls/PiNlConverter.hpp"

namespace tqz::hostconv {

// Converts straight into the data area behind the prefix and writes the prefix last, once the
// written size is known. dstLen counts the data area alone, so dst must have room for the prefix
// in addition.
std::uint32_t convertTextToHost(HostKind kind, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                                std::uint64_t dstLen, std::uint16_t srcCcsid, const TqzDbColInfo& dstCol,
                                std::uint64_t& outLen, PiNlConversionDetail* detail, const TqzDbConvInfo& info) {
  const bool graphic = isGraphicText(kind);
  const int prefix = prefixBytes(kind);
  unsigned pad = PiNlConverter::PAD_NONE;
  // The blank has to match the target encoding: a UTF-16BE or DBCS EBCDIC blank for graphic kinds,
  // an ASCII blank for CCSID 1208 and an EBCDIC blank for other character targets. The two LOB
  // kinds keep PAD_NONE.
  if (info.padOutput && kind != HostKind::CLOB && kind != HostKind::DBCLOB) {
    if (graphic)
      pad =
          isUnicodeGraphicCcsid(dstCol.ccsid) ? PiNlConverter::PAD_UTF16BE_BLANK : PiNlConverter::PAD_DBCS_EBCDIC_BLANK;
    else
      pad = dstCol.ccsid == kCcsidUtf8 ? PiNlConverter::PAD_ASCII_BLANK : PiNlConverter::PAD_EBCDIC_BLANK;
  }
  // Stands in when the caller passes no detail, because the prefix below depends on what the
  // converter records in it.
  PiNlConversionDetail local;
  local.measureOnOverflow = 1;
  PiNlConversionDetail& d = detail ? *detail : local;
  std::uint64_t produced = 0;
  const std::uint32_t code = convertToHostCodePage(src, dst + prefix, srcLen, dstLen, srcCcsid, dstCol.ccsid, produced,
                                                   pad, graphic ? 0 : 1, &d);
  if (code == rc::kConvInvalidChar) {  // no converter for the pair
    putPrefix(dst, prefix, 0);
    outLen = 0;
    return code;
  }
  outLen = produced;
  // The prefix covers what was written, never bytes a cut conversion left out.
  std::uint64_t written = d.bytesWrittenValid ? d.bytesWritten : produced;
  // When the detail has no valid written count, produced is used instead, and after an overflow
  // that may be the length needed. With dstLen 10 and produced 14 the prefix becomes 10, or 5 for
  // a graphic kind.
  if (written > dstLen) written = dstLen;
  putPrefix(dst, prefix, graphic ? written / 2 : written);
  return code;
}

// With the three characters A1B and dstLen 4, one pair is converted: the data area becomes A1 40
// 40 40, and both prefix and outLen are 1. The B has no partner and is dropped.
std::uint32_t hexToHost(HostKind kind, const unsigned char* src, std::uint64_t chars, unsigned unitBytes,
                        unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  const int prefix = prefixBytes(kind);
  unsigned char* data = dst + prefix;
  const std::uint64_t available = chars / 2;
  const std::uint64_t pairs = available < dstLen ? available : dstLen;
  bool invalid = false;
  // A bad digit only sets the flag and counts as 0, so the loop still fills every pair and the
  // error is returned at the end.
  auto nibble = [&](std::uint64_t i) -> unsigned {
    unsigned char c = src[i * unitBytes];
    if (unitBytes == 2) {  // the low 8 bits of a unit in the client's byte order
      std::uint16_t unit;
      // Copied with memcpy because the source need not be aligned for 16-bit access. The narrowing
      // below drops the high byte, so the unit 0x0141 is read as 0x41, the letter A.
      std::memcpy(&unit, src + 2 * i, 2);
      c = static_cast<unsigned char>(unit);
    }
    const unsigned v = A2X[c];
    // 0xFF marks a character that is no hexadecimal digit. It cannot be confused with a result, as
    // digit values end at 15.
    if (v == 0xFF) {
      invalid = true;
      return 0;
    }
    return v;
  };
  for (std::uint64_t i = 0; i < pairs; ++i)
    data[i] = static_cast<unsigned char>((nibble(2 * i) << 4) | nibble(2 * i + 1));
  if (dstLen > pairs) std::memset(data + pairs, 0x40, dstLen - pairs);
  putPrefix(dst, prefix, pairs);
  outLen = pairs;
  // Tested before the invalid flag, so a short target takes precedence over a bad digit. The
  // comparison counts characters, not pairs: for dstLen 4, nine characters return this code
  // although only an unpaired one is left, while seven do not.
  if (chars > 2 * dstLen) return rc::kConvHostFieldTooSmall;  // characters were left over
  return invalid ? rc::kConvInvalidChar : rc::kOk;
}

namespace {

// Each case reports the length it needs before testing the target, so a too-small result still
// tells the caller the size. Only the DECFLOAT case uses decfloatPoint; the other cases pass the
// text on without it.
std::uint32_t numberToHost(HostKind kind, const char* text, char decfloatPoint, unsigned char* dst,
                           std::uint64_t dstLen, const TqzDbColInfo& dstCol, std::uint64_t& outLen,
                           const TqzDbConvInfo& info) {
  switch (kind) {
    case HostKind::PACKED_DEC:
      // Packed digits take half a byte each and the sign takes another half. Precision 5 needs 3
      // bytes; precision 8 needs 5, with one half byte left over.
      outLen = dstCol.precision / 2 + 1;
      if (!holds(dstLen, outLen)) return rc::kConvHostFieldTooSmall;
      return charToPacked(text, dst, dstCol.precision, dstCol.scale);
    case HostKind::ZONED_DEC:
      // Zoned decimal uses one byte per digit, the sign sharing a byte with a digit, so the length
      // equals the precision.
      outLen = dstCol.precision;
      if (!holds(dstLen, outLen)) return rc::kConvHostFieldTooSmall;
      return charToZoned(text, dst, dstCol.precision, dstCol.scale);
    case HostKind::FLOAT:
      return textToHostFloat(text, dst, dstLen, outLen);
    case HostKind::DECFLOAT:
      return textToDecFloat(text, decfloatPoint, dst, dstLen, dstCol, info.roundingOption, outLen);
    default: {
      const unsigned width = hostIntWidth(kind);
      outLen = width;
      if (!holds(dstLen, width)) return rc::kConvHostFieldTooSmall;
      Number n;
      n.parse(text);
      // The column's scale counts only for the scaled integer kinds; plain integers are converted
      // with scale 0.
      return numberToHostInt(n, width, isScaledInt(kind) ? dstCol.scale : 0, dst, IntRules::kText);
    }
  }
}

}  // namespace

std::uint32_t numericTextToHost(HostKind kind, const char* text, unsigned char* dst, std::uint64_t dstLen,
                                const TqzDbColInfo& dstCol, std::uint64_t& outLen, const TqzDbConvInfo& info) {
  return numberToHost(kind, text, '.', dst, dstLen, dstCol, outLen, info);
}

// CHAR and VARCHAR choose between conversion and hexadecimal by the target CCSID, BLOB is always
// hexadecimal, and CLOB and the graphic kinds always go through the converter.
std::uint32_t textToHost(HostKind kind, const char* text, std::uint64_t length, unsigned char* dst,
                         std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                         std::uint64_t& outLen, PiNlConversionDetail* detail, const TqzDbConvInfo& info) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  switch (kind) {
    case HostKind::CHAR:
    case HostKind::VARCHAR:
      if (dstCol.ccsid == kCcsidBinary) return hexToHost(kind, bytes, length, 1, dst, dstLen, outLen);
      return convertTextToHost(kind, bytes, length, dst, dstLen, srcCol.ccsid, dstCol, outLen, detail, info);
    case HostKind::CLOB:
    case HostKind::GRAPHIC:
    case HostKind::VARGRAPHIC:
    case HostKind::DBCLOB:
      return convertTextToHost(kind, bytes, length, dst, dstLen, srcCol.ccsid, dstCol, outLen, detail, info);
    case HostKind::BLOB:
      return hexToHost(kind, bytes, length, 1, dst, dstLen, outLen);
    case HostKind::DATE:
      return textToHostDate(text, length, dst, dstLen, dstCol, outLen, detail, info);
    case HostKind::TIME:
      return textToHostTime(text, length, dst, dstLen, dstCol, outLen);
    case HostKind::TIMESTAMP:
      return textToHostTimestamp(text, length, dst, dstLen, dstCol, outLen);
    case HostKind::BOOLEAN: {
      outLen = 1;
      const int truth = isTrueString(text, static_cast<std::size_t>(length));
      // A negative result means the text is neither true nor false. This is tested before the
      // room, so unrecognized text gives the same code for any target size.
      if (truth < 0) return rc::kConversionNotSupported;
      if (!holds(dstLen, 1)) return rc::kConvHostFieldTooSmall;
      dst[0] = truth ? 0xF1 : 0xF0;
      return rc::kOk;
    }
    default: {
      // The caller's text is read by its length, never up to a NUL it may lack.
      ScratchText copy(static_cast<std::size_t>(length) + 1);
      // The guard lets empty text come with a null pointer, which memcpy must not receive even for
      // zero bytes.
      if (length) std::memcpy(copy.data(), text, static_cast<std::size_t>(length));
      // The number parsers get no length and stop at this NUL, which is why the copy is one byte
      // longer than the text.
      copy.data()[length] = '\0';
      const char point = info.inDecimalSeparator == 1 ? ',' : '.';
      return numberToHost(kind, copy.data(), point, dst, dstLen, dstCol, outLen, info);
    }
  }
}

}  // namespace tqz::hostconv

// TARGET names both the member and the HostKind value, so a target added to the list needs a
// HostKind of the same name and a case in textToHost, or it is treated as a number.
#define TQZ_CHAR_MEMBER(CTYPE, TARGET)                                                                                 \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                       \
    return tqz::hostconv::textToHost(tqz::hostconv::HostKind::TARGET, reinterpret_cast<const char*>(src), srcLen, dst, \
                                     dstLen, srcCol, dstCol, outLen, detail, info);                                    \
  }
TQZ_TEXT_TARGETS(TQZ_CHAR_MEMBER, CHAR)

// C BINARY data into every host type: the caller's bytes unchanged (no code
// page, no byte order, no check of the value), framed as the host type wants
// them: length prefix, padding, output length. The C DATAXFER row shares the
// varying members and has one of its own for zoned decimals.
#include <cstring>

#include "hostconv/host_write.hpp"
#include "hostconv/members_c_to_sql.hpp"

namespace tqz::hostconv {

namespace {

std::uint64_t smaller(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }

unsigned char padByte(HostKind kind, std::uint16_t ccsid) {
  return kind == HostKind::BINARY || kind == HostKind::VARBINARY || kind == HostKind::BLOB ? 0x00 : charBlank(ccsid);
}

// CHAR, BINARY and the prefixed VARCHAR, VARBINARY, BLOB, CLOB.
std::uint32_t byteCopy(HostKind kind, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                       std::uint64_t dstLen, const TqzDbColInfo& dstCol, const TqzDbConvInfo& info,
                       std::uint64_t& outLen) {
  const int prefix = prefixBytes(kind);
  unsigned char* data = dst + prefix;
  const std::uint64_t n = smaller(srcLen, dstLen);
  if (n) std::memmove(data, src, n);
  if (dstLen > n && info.padOutput) std::memset(data + n, padByte(kind, dstCol.ccsid), dstLen - n);
  outLen = n;
  putPrefix(dst, prefix, n);
  return srcLen > dstLen ? rc::kConvHostFieldTooSmall : rc::kOk;
}

// GRAPHIC and the prefixed VARGRAPHIC, DBCLOB: whole 2-byte characters.
std::uint32_t evenCopy(HostKind kind, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                       std::uint64_t dstLen, const TqzDbColInfo& dstCol, const TqzDbConvInfo& info,
                       std::uint64_t& outLen) {
  const int prefix = prefixBytes(kind);
  unsigned char* data = dst + prefix;
  std::uint64_t n = smaller(srcLen, dstLen);
  bool cut = srcLen > dstLen;
  if (n % 2 == 1 && n == dstLen) {
    // The half character cannot be completed inside an odd target: it is left out.
    --n;
    cut = true;
  }
  if (n) std::memmove(data, src, n);
  outLen = n;
  if (n % 2 == 1) {
    data[n] = 0;  // completes the last character
    ++outLen;
  }
  if (outLen < dstLen && info.padOutput) {
    const bool unicode = isUnicodeGraphicCcsid(dstCol.ccsid);
    for (std::uint64_t i = outLen; i + 1 < dstLen; i += 2) {
      data[i] = unicode ? 0x00 : 0x40;
      data[i + 1] = unicode ? 0x20 : 0x40;
    }
  }
  putPrefix(dst, prefix, outLen / 2);
  return cut ? rc::kConvHostFieldTooSmall : rc::kOk;
}

// SMALLINT, INTEGER, BIGINT and the scaled forms: the host's own bytes.
std::uint32_t fixedCopy(unsigned width, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                        std::uint64_t dstLen, std::uint64_t& outLen) {
  outLen = width;
  if (srcLen < width || dstLen < width) return rc::kConvHostFieldTooSmall;
  std::memmove(dst, src, width);
  return srcLen == width ? rc::kOk : rc::kConvHostFieldTooSmall;
}

// PACKED_DEC, ZONED_DEC, FLOAT, DATE, TIME, TIMESTAMP: as many bytes as fit.
std::uint32_t plainCopy(const unsigned char* src, std::uint64_t srcLen, unsigned char* dst, std::uint64_t dstLen,
                        std::uint64_t& outLen, std::uint64_t reported) {
  const std::uint64_t n = smaller(srcLen, dstLen);
  if (n) std::memmove(dst, src, n);
  outLen = reported;
  return srcLen > dstLen ? rc::kConvHostFieldTooSmall : rc::kOk;
}

}  // namespace

std::uint32_t binaryToHost(HostKind kind, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                           std::uint64_t dstLen, const TqzDbColInfo& dstCol, const TqzDbConvInfo& info,
                           std::uint64_t& outLen) {
  switch (kind) {
    case HostKind::GRAPHIC:
    case HostKind::VARGRAPHIC:
    case HostKind::DBCLOB:
      return evenCopy(kind, src, srcLen, dst, dstLen, dstCol, info, outLen);
    case HostKind::SMALLINT:
    case HostKind::SMALLINT_WITH_SCALE:
    case HostKind::INTEGER:
    case HostKind::INTEGER_WITH_SCALE:
    case HostKind::BIGINT:
      return fixedCopy(hostIntWidth(kind), src, srcLen, dst, dstLen, outLen);
    case HostKind::PACKED_DEC:
      return plainCopy(src, srcLen, dst, dstLen, outLen, dstCol.precision / 2 + 1);
    case HostKind::ZONED_DEC:
      return plainCopy(src, srcLen, dst, dstLen, outLen, dstCol.precision);
    case HostKind::TIMESTAMP:
      return plainCopy(src, srcLen, dst, dstLen, outLen, smaller(srcLen, dstLen));
    case HostKind::DECFLOAT:
      // A DECFLOAT image is 8 or 16 bytes, whole.
      if ((srcLen != 8 && srcLen != 16) || dstLen < srcLen) {
        outLen = 0;
        return rc::kConvNotRepresentable;
      }
      return plainCopy(src, srcLen, dst, dstLen, outLen, srcLen);
    case HostKind::FLOAT:
    case HostKind::DATE:
    case HostKind::TIME:
      return plainCopy(src, srcLen, dst, dstLen, outLen, srcLen);
    default:
      return byteCopy(kind, src, srcLen, dst, dstLen, dstCol, info, outLen);
  }
}

}  // namespace tqz::hostconv

#define TQZ_BINARY_MEMBER(CTYPE, TARGET)                                                                        \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                \
    return tqz::hostconv::binaryToHost(tqz::hostconv::HostKind::TARGET, src, srcLen, dst, dstLen, dstCol, info, \
                                       outLen);                                                                 \
  }
TQZ_BINARY_MEMBERS(TQZ_BINARY_MEMBER)

// The ASCII zoned form of a host zoned decimal ('0'-'9', a negative last
// digit 'p'-'y') back into the host field, right-aligned behind '0's.
TQZ_CONV_MEMBER(tqzConv_C_DATAXFER_to_SQLVELK_ZONED_DEC) {
  const std::uint64_t n = srcLen < dstLen ? srcLen : dstLen;
  const std::uint64_t lead = dstLen - n;
  std::memset(dst, '0', lead);
  if (n) std::memmove(dst + lead, src, n);
  for (std::uint64_t i = 0; i < dstLen; ++i) dst[i] |= 0xF0;
  if (n && dstLen && (src[srcLen - 1] & 0x70) == 0x70) dst[dstLen - 1] &= static_cast<unsigned char>(~0x20);
  outLen = dstLen;
  return srcLen > dstLen ? tqz::rc::kConvHostFieldTooSmall : tqz::rc::kOk;
}

// C WCHAR text (2-byte units in the client's byte order, in the CCSID of the
// source column) into every host type: character, graphic and LOB targets
// convert the units directly; hexadecimal targets read each unit's low byte;
// every other target reads the text narrowed to single bytes by the rules of
// the C CHAR row.
#include "hostconv/c_text.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/members_c_to_sql.hpp"

namespace tqz::hostconv {

std::uint32_t wideTextToHost(HostKind kind, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                             std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                             std::uint64_t& outLen, PiNlConversionDetail* detail, const TqzDbConvInfo& info) {
  const std::uint64_t units = srcLen / 2;  // a last odd byte is no character
  switch (kind) {
    case HostKind::CHAR:
    case HostKind::VARCHAR:
      if (dstCol.ccsid == kCcsidBinary) return hexToHost(kind, src, units, 2, dst, dstLen, outLen);
      return convertTextToHost(kind, src, 2 * units, dst, dstLen, srcCol.ccsid, dstCol, outLen, detail, info);
    case HostKind::CLOB:
    case HostKind::GRAPHIC:
    case HostKind::VARGRAPHIC:
    case HostKind::DBCLOB:
      return convertTextToHost(kind, src, 2 * units, dst, dstLen, srcCol.ccsid, dstCol, outLen, detail, info);
    case HostKind::BLOB:
      return hexToHost(kind, src, units, 2, dst, dstLen, outLen);
    default: {
      // Units outside 7-bit ASCII become 0x1A, which no number, date or time holds.
      const ANSIString narrow(src, static_cast<std::size_t>(2 * units));
      return textToHost(kind, narrow.text(), narrow.length(), dst, dstLen, srcCol, dstCol, outLen, detail, info);
    }
  }
}

}  // namespace tqz::hostconv

#define TQZ_WCHAR_MEMBER(CTYPE, TARGET)                                                                             \
  TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET)) {                                                                    \
    return tqz::hostconv::wideTextToHost(tqz::hostconv::HostKind::TARGET, src, srcLen, dst, dstLen, srcCol, dstCol, \
                                         outLen, detail, info);                                                     \
  }
TQZ_TEXT_TARGETS(TQZ_WCHAR_MEMBER, WCHAR)

// C BINARY parameters: the application's bytes go into the host field as
// they are (the application supplies the host's form).
#include <cstring>

#include "odbcconv_tohost.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

namespace {

using odbcconv::HName;
using odbcconv::tohost::prefixBytes;
using odbcconv::tohost::refuseParam;
using odbcconv::tohost::roomOf;

enum class Fill { None, Blank, Zero };

// Bytes into the data area of a varying or fixed field: as many as fit, the
// rest filled as the row asks; the output length is the source length, and
// a longer source is 22001 (30126) with what fit written.
unsigned int copyBytes(ConversionContext& context, const unsigned char* source, unsigned char* target,
                       SQLLEN sourceLength, SQLLEN targetLength, const COLUMN_INFO& hostColumn, SQLLEN& outLength,
                       HName host, Fill fill) {
  const std::size_t have = roomOf(sourceLength);
  const std::size_t room = roomOf(targetLength);
  const std::size_t n = have < room ? have : room;
  unsigned char* area = target + prefixBytes(host);
  if (n > 0) std::memcpy(area, source, n);
  if (fill != Fill::None && room > n) {
    const unsigned char pad = fill == Fill::Zero ? 0x00 : (hostColumn.ccsid == 1208 ? 0x20 : 0x40);
    std::memset(area + n, pad, room - n);
  }
  outLength = static_cast<SQLLEN>(have);
  return have > room ? refuseParam(context, odbcmsg::kParameterTooLong) : 0;
}

// A fixed-width integer field takes bytes of exactly its width; any other
// length would be a guess at which bytes were meant (22003, nothing written).
unsigned int copyFixed(ConversionContext& context, const unsigned char* source, unsigned char* target,
                       SQLLEN sourceLength, SQLLEN targetLength, std::size_t width) {
  if (sourceLength != static_cast<SQLLEN>(width)) return refuseParam(context, odbcmsg::kNumericOutOfRange);
  if (targetLength < static_cast<SQLLEN>(width)) {
    context.messageList->vstoreError(odbcmsg::kDataNotConverted);
    return odbcmsg::kDataNotConverted;
  }
  std::memcpy(target, source, width);
  return 0;
}

}  // namespace

#define ODBCCONV_BINARY_COPY(H, FILL)                                                                   \
  unsigned int odbcConv_C_BINARY_to_SQLVELK_##H(ODBCCONV_TOHOST_ARGS) {                                \
    (void)appColumn;                                                                                    \
    return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength,      \
                     HName::H, Fill::FILL);                                                             \
  }
ODBCCONV_BINARY_COPY(CHAR, Blank)
ODBCCONV_BINARY_COPY(VARCHAR, None)
ODBCCONV_BINARY_COPY(GRAPHIC, None)
ODBCCONV_BINARY_COPY(VARGRAPHIC, None)
ODBCCONV_BINARY_COPY(PACKED_DEC, None)
ODBCCONV_BINARY_COPY(ZONED_DEC, None)
ODBCCONV_BINARY_COPY(FLOAT, None)
ODBCCONV_BINARY_COPY(BLOB, None)
ODBCCONV_BINARY_COPY(CLOB, None)
ODBCCONV_BINARY_COPY(DBCLOB, None)
ODBCCONV_BINARY_COPY(DATE, None)
ODBCCONV_BINARY_COPY(TIME, None)
ODBCCONV_BINARY_COPY(TIMESTAMP, None)
ODBCCONV_BINARY_COPY(BINARY, Zero)
ODBCCONV_BINARY_COPY(XML, None)
#undef ODBCCONV_BINARY_COPY

#define ODBCCONV_BINARY_FIXED(H, WIDTH)                                                 \
  unsigned int odbcConv_C_BINARY_to_SQLVELK_##H(ODBCCONV_TOHOST_ARGS) {                \
    (void)appColumn;                                                                    \
    (void)hostColumn;                                                                   \
    (void)outLength;                                                                    \
    return copyFixed(context, source, target, sourceLength, targetLength, WIDTH);     \
  }
ODBCCONV_BINARY_FIXED(SMALLINT, 2)
ODBCCONV_BINARY_FIXED(SMALLINT_WITH_SCALE, 2)
ODBCCONV_BINARY_FIXED(INTEGER, 4)
ODBCCONV_BINARY_FIXED(INTEGER_WITH_SCALE, 4)
ODBCCONV_BINARY_FIXED(BIGINT, 8)
#undef ODBCCONV_BINARY_FIXED

// The host's own DECFLOAT image: 8 bytes into a DECFLOAT(16) field, 16 into
// a DECFLOAT(34) one. An image of the other width (or of none) would be read
// as a different number: 22003, nothing written.
unsigned int odbcConv_C_BINARY_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  (void)appColumn;
  if (sourceLength != targetLength) {
    outLength = 0;
    return refuseParam(context, odbcmsg::kNumericOutOfRange);
  }
  const ConversionOptions& opt = context.options();
  std::uint64_t out = 0;
  const std::uint32_t rc = tqzDbConvDecFloat(
      15, 996, sourceLength > 0 ? static_cast<std::uint64_t>(sourceLength) : 0,
      targetLength > 0 ? static_cast<std::uint64_t>(targetLength) : 0, source, target, &out,
      static_cast<std::uint32_t>(static_cast<std::uint16_t>(opt.DECFLOATROUNDMODE)), opt.DEC,
      static_cast<std::uint16_t>(hostColumn.scale));
  outLength = static_cast<SQLLEN>(out);
  return rc == 0 ? 0 : SaveDcDfltErrOrWarning_CtoVelk(context, rc);
}

// The host BOOLEAN byte itself: F0 or F1, nothing else.
unsigned int odbcConv_C_BINARY_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  (void)appColumn;
  (void)hostColumn;
  outLength = 1;
  if (sourceLength != 1 || (source[0] != 0xF0 && source[0] != 0xF1) || targetLength < 1) {
    context.messageList->vstoreError(odbcmsg::kRestrictedDataType);
    return odbcmsg::kRestrictedDataType;
  }
  target[0] = source[0];
  return 0;
}

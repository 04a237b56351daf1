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

// Moves the application's raw bytes into a host field without interpreting them, so byte order,
// encoding and scale must already be the host's. Most members only name their row and a fill for
// copyBytes, which accepts short sources and cuts long ones with an error. The integer members go
// through copyFixed, which wants the exact width and otherwise writes nothing. DECFLOAT and
// BOOLEAN have rules of their own, the first passing through a library converter and the second
// checking the byte's value. Each member returns 0 on success, or else the code from the context's
// error reporting.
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
  // The host row decides how far the data is shifted to leave its length prefix free; targetLength
  // counts only the area behind it. Twelve bytes into a VARCHAR with room for 10 put 10 bytes at
  // target + 2, set outLength to 12 and return 22001.
  unsigned char* area = target + prefixBytes(host);
  if (n > 0) std::memcpy(area, source, n);
  // With Fill::None the bytes behind the copied ones keep whatever the slot held, so outLength is
  // what tells how much is data.
  if (fill != Fill::None && room > n) {
    // A blank is 0x20 in UTF-8 (CCSID 1208) and 0x40 in EBCDIC. Three bytes into a five-byte CHAR
    // field of CCSID 1208 get two 0x20 behind them.
    const unsigned char pad = fill == Fill::Zero ? 0x00 : (hostColumn.ccsid == 1208 ? 0x20 : 0x40);
    std::memset(area + n, pad, room - n);
  }
  // This is the full source length even when the copy was cut, so it can exceed the room.
  outLength = static_cast<SQLLEN>(have);
  return have > room ? refuseParam(context, odbcmsg::kParameterTooLong) : 0;
}

// A fixed-width integer field takes bytes of exactly its width; any other
// length would be a guess at which bytes were meant (22003, nothing written).
unsigned int copyFixed(ConversionContext& context, const unsigned char* source, unsigned char* target,
                       SQLLEN sourceLength, SQLLEN targetLength, std::size_t width) {
  // The comparison is signed, so a negative length is refused like any other wrong one. Three
  // bytes for a four-byte INTEGER are refused rather than extended.
  if (sourceLength != static_cast<SQLLEN>(width)) return refuseParam(context, odbcmsg::kNumericOutOfRange);
  // The source width is right by now; this keeps the copy from running past a slot that is too
  // short.
  if (targetLength < static_cast<SQLLEN>(width)) {
    return context.messageList->fail(odbcmsg::kDataNotConverted);
  }
  std::memcpy(target, source, width);
  return 0;
}

}  // namespace

unsigned int odbcConv_C_BINARY_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::CHAR,
                   Fill::Blank);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::VARCHAR,
                   Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::GRAPHIC,
                   Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::VARGRAPHIC,
                   Fill::None);
}

// Digits and sign are not examined, and unlike the integer members only a source longer than the
// field is refused.
unsigned int odbcConv_C_BINARY_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::PACKED_DEC,
                   Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::ZONED_DEC,
                   Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::FLOAT,
                   Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_BLOB(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::BLOB, Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::CLOB, Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::DBCLOB,
                   Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_DATE(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::DATE, Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_TIME(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::TIME, Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_TIMESTAMP(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::TIMESTAMP,
                   Fill::None);
}

// Short values are filled with 0x00 whatever the column's CCSID: three bytes into a five-byte
// field end in two zero bytes.
unsigned int odbcConv_C_BINARY_to_SQLVELK_BINARY(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::BINARY,
                   Fill::Zero);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_XML(ODBCCONV_TOHOST_ARGS) {
  return copyBytes(context, source, target, sourceLength, targetLength, hostColumn, outLength, HName::XML, Fill::None);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return copyFixed(context, source, target, sourceLength, targetLength, 2);
}

// The column's scale is not applied here. For scale 2 the application must send 1.25 as the
// integer 125.
unsigned int odbcConv_C_BINARY_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return copyFixed(context, source, target, sourceLength, targetLength, 2);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return copyFixed(context, source, target, sourceLength, targetLength, 4);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return copyFixed(context, source, target, sourceLength, targetLength, 4);
}

unsigned int odbcConv_C_BINARY_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return copyFixed(context, source, target, sourceLength, targetLength, 8);
}

// The host's own DECFLOAT image: 8 bytes into a DECFLOAT(16) field, 16 into
// a DECFLOAT(34) one. An image of the other width (or of none) would be read
// as a different number: 22003, nothing written.
unsigned int odbcConv_C_BINARY_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  // Equal lengths are required before the converter runs, so an 8-byte image never reaches a
  // 16-byte field.
  if (sourceLength != targetLength) {
    outLength = 0;
    return refuseParam(context, odbcmsg::kNumericOutOfRange);
  }
  const ConversionOptions& opt = context.options();
  std::uint64_t out = 0;
  // Negative lengths are passed as 0, since a plain cast to unsigned would turn them into huge
  // ones. The inner 16-bit cast of the rounding mode keeps the upper half of the 32-bit argument
  // zero.
  const std::uint32_t rc = tqzDbConvDecFloat(
      15, 996, sourceLength > 0 ? static_cast<std::uint64_t>(sourceLength) : 0,
      targetLength > 0 ? static_cast<std::uint64_t>(targetLength) : 0, source, target, &out,
      static_cast<std::uint32_t>(static_cast<std::uint16_t>(opt.DECFLOATROUNDMODE)), opt.DEC,
      static_cast<std::uint16_t>(hostColumn.scale));
  // The converter's length is stored before its return code is looked at, so outLength is set on
  // failure too.
  outLength = static_cast<SQLLEN>(out);
  return rc == 0 ? 0 : SaveDcDfltErrOrWarning_CtoVelk(context, rc);
}

// The host BOOLEAN byte itself: F0 or F1, nothing else.
unsigned int odbcConv_C_BINARY_to_SQLVELK_BOOLEAN(ODBCCONV_TOHOST_ARGS) {
  outLength = 1;
  // The length is tested first, so source[0] is not read when the source is empty. A C-style 0x01
  // is refused, not turned into 0xF1.
  if (sourceLength != 1 || (source[0] != 0xF0 && source[0] != 0xF1) || targetLength < 1) {
    return context.messageList->fail(odbcmsg::kRestrictedDataType);
  }
  target[0] = source[0];
  return 0;
}

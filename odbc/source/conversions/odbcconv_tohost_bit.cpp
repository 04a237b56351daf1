// C BIT parameters into host fields: the digit 0 or 1 (any non-zero byte is
// true) in the form of the host type. A with-scale row holds 10^scale for
// true, so the host reads back 1.
#include "odbcconv_tohost_numbers.hpp"
#include "odbcconv_tohost_numhelp.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

namespace {

using odbcconv::HName;
using namespace odbcconv::tohost::num;
using odbcconv::tohost::isUtf16Ccsid;
using odbcconv::tohost::prefixBytes;
using odbcconv::tohost::roomOf;

// Hands the message id straight to the message list and returns what it gives back. Other refusals
// in these conversions go through refuseParam or notConverted instead, so the choice of helper is
// part of each case's result.
unsigned int post(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id);
}

// CHAR (also the BINARY row), VARCHAR and CLOB: the digit and the field's
// blank fill. A CHAR field without room for the digit is 30018, nothing
// written; a varying one without room gets the empty value (prefix 0).
unsigned int bitToChar(ConversionContext& context, bool d, HName host, unsigned char* target, SQLLEN targetLength,
                       const COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  // Set ahead of the room check, so a CHAR field refused for lack of room still reports a length
  // of 1. Only the varying case below resets it to 0.
  outLength = 1;
  if (targetLength < 1) {
    if (host == HName::CHAR) return post(context, odbcmsg::kNumericOutOfRange);
    outLength = 0;
    return 0;
  }
  // Comes after the room check: a varying field of length 0 succeeds even with a null target,
  // since nothing is written to it.
  if (target == nullptr) return notConverted(context);
  const bool utf8 = hostColumn.ccsid == 1208;
  // The digit goes behind the length prefix of a varying field. The prefix itself is not written
  // here; the length leaves through outLength.
  unsigned char* area = target + prefixBytes(host);
  // CCSID 1208 is UTF-8, with digits 0x30 and 0x31. Every other CCSID gets the EBCDIC digits 0xF0
  // and 0xF1.
  area[0] = utf8 ? (d ? 0x31 : 0x30) : (d ? 0xF1 : 0xF0);
  // A varying field carries the digit alone; its prefix says so.
  const std::size_t fill = host == HName::CHAR ? roomOf(targetLength) : 1;
  // Starts at 1 to keep the digit. True in an EBCDIC CHAR field of 5 bytes becomes F1 40 40 40 40;
  // for a varying field fill is 1 and the loop does not run.
  for (std::size_t i = 1; i < fill; ++i) area[i] = utf8 ? 0x20 : 0x40;
  return 0;
}

// GRAPHIC, VARGRAPHIC and DBCLOB: one UTF-16 unit, GRAPHIC filled with
// blank units.
unsigned int bitToGraphic(ConversionContext& context, bool d, HName host, unsigned char* target,
                          SQLLEN targetLength, const COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  // Room is judged before the CCSID, so a field that fails both tests gets the length message. The
  // message depends on the host type: too long for GRAPHIC, out of range for the varying types.
  if (targetLength < 2) {
    outLength = 2;
    if (host == HName::GRAPHIC) return odbcconv::tohost::refuseParam(context, odbcmsg::kParameterTooLong);
    return post(context, odbcmsg::kNumericOutOfRange);
  }
  if (!isUtf16Ccsid(hostColumn.ccsid)) {
    // A refused GRAPHIC leaves outLength as the caller had it; the varying types report an empty
    // value.
    if (host != HName::GRAPHIC) outLength = 0;
    return odbcconv::tohost::refuseParam(context, odbcmsg::kRestrictedDataType);
  }
  if (target == nullptr) return notConverted(context);
  outLength = 2;
  unsigned char* area = target + prefixBytes(host);
  // UTF-16 units are stored high byte first, so true is 00 31.
  area[0] = 0x00;
  area[1] = d ? 0x31 : 0x30;
  if (host == HName::GRAPHIC) {
    // targetLength counts bytes. A field of 8 bytes has 4 units: the digit, then three blanks of
    // 00 20.
    const std::size_t units = roomOf(targetLength) / 2;
    for (std::size_t i = 1; i < units; ++i) {
      area[2 * i] = 0x00;
      area[2 * i + 1] = 0x20;
    }
  }
  return 0;
}

// Common path of all the entry points below: it reduces the source to one truth value, then picks
// the writer by host type. Only the character, graphic and DECFLOAT branches receive outLength;
// for the integers, decimals and FLOAT it stays as the caller set it.
unsigned int bitToHost(ODBCCONV_TOHOST_ARGS, HName host) {
  (void)appColumn;
  // Must precede the read of source[0], which needs one byte to be there.
  if (!holds(source, sourceLength, 1)) return notConverted(context);
  // Only the first byte counts, so 0x02 and 0xFF are as true as 0x01.
  const bool d = source[0] != 0;
  switch (host) {
    case HName::CHAR: case HName::VARCHAR: case HName::CLOB:
      return bitToChar(context, d, host, target, targetLength, hostColumn, outLength);
    case HName::GRAPHIC: case HName::VARGRAPHIC: case HName::DBCLOB:
      return bitToGraphic(context, d, host, target, targetLength, hostColumn, outLength);
    case HName::SMALLINT: case HName::INTEGER: case HName::BIGINT:
      return storeInteger(context, d ? 1 : 0, intWidth(host), target, targetLength, odbcmsg::kNumericOutOfRange,
                          false);
    // The unscaled 1 or 0 is passed on together with the column's scale. At scale 2, true is held
    // as 100.
    case HName::SMALLINT_WITH_SCALE: case HName::INTEGER_WITH_SCALE:
      return storeScaledInteger(context, d ? 1 : 0, intWidth(host), hostColumn.scale, target, targetLength);
    case HName::PACKED_DEC: case HName::ZONED_DEC:
      return placeDecimal(context, d ? "1" : "0", host, target, targetLength, hostColumn);
    case HName::FLOAT:
      // The value is supplied in both precisions; 0 and 1 are exact in each, so neither form
      // rounds.
      return storeHostFloat(context, d ? 1.0f : 0.0f, d ? 1.0 : 0.0, target, targetLength);
    // Takes the raw source instead of d. Any host type without a case above would also land here,
    // so a new one needs its own case.
    default:  // DECFLOAT
      return toDecFloat(context, TQZ_C_BIT, source, sourceLength, target, targetLength, hostColumn, outLength);
  }
}

}  // namespace

// The entry points differ only in the HName they pass. Arguments go by position, and both lengths
// are SQLLEN, so swapping them would compile without complaint.
unsigned int odbcConv_C_BIT_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, HName::CHAR);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::VARCHAR);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::GRAPHIC);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::VARGRAPHIC);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, HName::CLOB);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::DBCLOB);
}

// The host type fixes the integer width through intWidth, while the scale comes from hostColumn at
// run time.
unsigned int odbcConv_C_BIT_to_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::SMALLINT_WITH_SCALE);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::INTEGER_WITH_SCALE);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_PACKED_DEC(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::PACKED_DEC);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_ZONED_DEC(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::ZONED_DEC);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_FLOAT(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, HName::FLOAT);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_DECFLOAT(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::DECFLOAT);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_SMALLINT(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::SMALLINT);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_INTEGER(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::INTEGER);
}

unsigned int odbcConv_C_BIT_to_SQLVELK_BIGINT(ODBCCONV_TOHOST_ARGS) {
  return bitToHost(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength,
                   HName::BIGINT);
}

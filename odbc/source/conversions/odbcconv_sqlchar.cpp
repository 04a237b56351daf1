// Host CHAR and GRAPHIC values to C.
#include "odbcconv_sqlchar.hpp"

#include <sqlext.h>

#include "odbcconv_fromhost.hpp"
#include "odbcconv_hostchar_util.hpp"
#include "odbcconv_codepage.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace odbcconv {

// Host character and graphic values become whichever C type the application bound, with one entry
// point for each pair of types. Numbers, BIT, and most dates and times take two steps: the host
// bytes are read into a WorkText, then textToNumber or textToDateTime stores the result, and a
// nonzero code from the first step is returned before the second runs. Text goes through
// convertToClientCodePage while a DeliverAs for the wanted C type is in scope, but CHAR data in
// CCSID 65535 becomes hexadecimal text instead. Binary targets use copyToBinary and set up no
// conversion. hostColumn is shared with the caller, and the members for fixed-size results mark it
// deliveredWhole before they read anything.
constexpr std::uint16_t kBinaryCcsid = 65535;

namespace {

// Serves the twelve CHAR members for BIT and the number types, which differ only in cType. It has
// no outLength parameter, so none of them reports a length through it.
unsigned int charNumber(ConversionContext& context, const unsigned char* source, unsigned char* target,
                        SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn,
                        const COLUMN_INFO& appColumn, std::int16_t cType) {
  // A number cannot be fetched in pieces. The flag is set ahead of the reading, so it also stands
  // when the text is refused.
  hostColumn.deliveredWhole = true;
  WorkText text;
  // A failed reading ends here with its own code, so textToNumber never parses a work text that
  // was not filled properly.
  if (const unsigned int rc = text.fromChar(context, source, sourceLength, hostColumn)) return rc;
  return textToNumber(context, text, cType, target, targetLength, appColumn);
}

// The graphic twin of charNumber: only the reading differs (fromGraphic), and from the work text
// on both families share textToNumber, so a change to the number rules there reaches both.
unsigned int graphicNumber(ConversionContext& context, const unsigned char* source, unsigned char* target,
                           SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn,
                           const COLUMN_INFO& appColumn, std::int16_t cType) {
  hostColumn.deliveredWhole = true;
  WorkText text;
  if (const unsigned int rc = text.fromGraphic(context, source, sourceLength, hostColumn)) return rc;
  return textToNumber(context, text, cType, target, targetLength, appColumn);
}

}  // namespace

}  // namespace odbcconv

using odbcconv::DeliverAs;
using odbcconv::WorkText;
using odbcconv::kBinaryCcsid;

// This member and the eleven number members after it add nothing but the C type. outLength stays
// as the caller set it, because charNumber does not receive it.
unsigned int odbcConv_SQLVELK_CHAR_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_BIT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                              SQL_C_NUMERIC);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                              SQL_C_STINYINT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                              SQL_C_UTINYINT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_SSHORT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_USHORT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_SLONG);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_ULONG);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                              SQL_C_SBIGINT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                              SQL_C_UBIGINT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_FLOAT);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::charNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_DOUBLE);
}

// The graphic number members mirror the CHAR ones type for type. A C type added to one family
// needs its counterpart here, since ODBCCONV_TEXT_CASES builds both families' member names from
// the same list.
unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn, SQL_C_BIT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_NUMERIC);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_STINYINT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_UTINYINT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_SSHORT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_USHORT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_SLONG);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_ULONG);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_SBIGINT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_UBIGINT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_FLOAT);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::graphicNumber(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                 SQL_C_DOUBLE);
}

// ---- host CHAR ----

unsigned int odbcConv_SQLVELK_CHAR_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  // Tested before any conversion is set up, because these bytes belong to no character set. Each
  // byte yields two hexadecimal digits: the two bytes 0x12 0x34 come out as the four characters
  // 1234.
  if (hostColumn.ccsid == kBinaryCcsid) {
    return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, false, hostColumn,
                                outLength);
  }
  // A named local, so that it lives until the conversion below has returned; an unnamed temporary
  // would be gone at the end of its own statement.
  DeliverAs as(appColumn, SQL_C_CHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 1);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  if (hostColumn.ccsid == kBinaryCcsid) {
    // The true asks for wide characters, where the SQL_C_CHAR member passes false.
    return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, true, hostColumn, outLength);
  }
  DeliverAs as(appColumn, SQL_C_WCHAR);
  // The 2 stands where the SQL_C_CHAR member passes 0. The closing 1 is common to both CHAR text
  // members, while the graphic text members pass 0 there.
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 2, 1);
}

// The CCSID is not looked at, 65535 included, since no characters are converted. deliveredWhole is
// not set here, unlike in the members with a fixed-size result.
unsigned int odbcConv_SQLVELK_CHAR_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::copyToBinary(context, source, sourceLength, target, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE(ODBCCONV_FROMHOST_ARGS) {
  // Handed to fromChar by this member alone; the timestamp and number members call it without this
  // argument.
  constexpr std::size_t kDateChars = 11;
  hostColumn.deliveredWhole = true;
  WorkText text;
  if (const unsigned int rc = text.fromChar(context, source, sourceLength, hostColumn, kDateChars)) return rc;
  // The date's layout depends on a setting, so it is passed along with the text; the timestamp
  // member passes 0 in the same place.
  return odbcconv::textToDateTime(context, text, SQL_C_TYPE_DATE, context.dateFormat, target, targetLength);
}

// Host character text of a time reads as a host TIME value does.
unsigned int odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME(ODBCCONV_FROMHOST_ARGS) {
  // Set here, before the TIME member takes over, as the other CHAR members with fixed-size results
  // do. The arguments then go on unchanged, so the TIME member works with this column's own
  // description and length.
  hostColumn.deliveredWhole = true;
  return odbcConv_SQLVELK_TIME_to_C_TYPE_TIME(context, source, target, sourceLength, targetLength, hostColumn,
                                              appColumn, outLength);
}

// Reads the whole text without the character count the date member gives, as a timestamp is longer
// than a date.
unsigned int odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP(ODBCCONV_FROMHOST_ARGS) {
  hostColumn.deliveredWhole = true;
  WorkText text;
  if (const unsigned int rc = text.fromChar(context, source, sourceLength, hostColumn)) return rc;
  return odbcconv::textToDateTime(context, text, SQL_C_TYPE_TIMESTAMP, 0, target, targetLength);
}

// ---- host GRAPHIC ----

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  // A negative length counts as empty too. The return comes before DeliverAs is built, so an empty
  // value never reaches the code-page helper.
  if (sourceLength <= 0) {
    // An empty value is an empty text: without the terminator the caller
    // would read whatever its buffer held before.
    if (targetLength > 0 && target != nullptr) target[0] = 0;
    // Empty is a success with length 0, also when the target is null or has no room for the
    // terminator.
    outLength = 0;
    return 0;
  }
  DeliverAs as(appColumn, SQL_C_CHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 0);
}

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  DeliverAs as(appColumn, SQL_C_WCHAR);
  // The target holds 16-bit units, so an odd last byte is left out: 11 bytes become 10, room for
  // five units, and 1 becomes 0. Zero and negative lengths pass as they are, because clearing the
  // low bit of -1 would turn it into -2.
  const SQLLEN even = targetLength > 0 ? targetLength & ~static_cast<SQLLEN>(1) : targetLength;
  return convertToClientCodePage(context, source, target, sourceLength, even, hostColumn, appColumn, outLength, 0,
                                           0);
}

// The same plain copy as for CHAR: the graphic data is not turned into the client's code page on
// the way.
unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::copyToBinary(context, source, sourceLength, target, targetLength, hostColumn, outLength);
}

namespace {

// Shared by the three graphic date and time members. Each caller supplies both the C type and the
// format that belongs to it, so the two arguments must be changed together.
unsigned int graphicDateTime(ConversionContext& context, const unsigned char* source, unsigned char* target,
                             SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn, std::int16_t cType,
                             unsigned int format) {
  hostColumn.deliveredWhole = true;
  WorkText text;
  // Text that cannot be read as graphic data returns here, and the date parser is not called.
  if (const unsigned int rc = text.fromGraphic(context, source, sourceLength, hostColumn)) return rc;
  return odbcconv::textToDateTime(context, text, cType, format, target, targetLength);
}

}  // namespace

unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE(ODBCCONV_FROMHOST_ARGS) {
  return graphicDateTime(context, source, target, sourceLength, targetLength, hostColumn, SQL_C_TYPE_DATE,
                         context.options().DFT);
}

// A graphic time is parsed from its work text with the TFT option, whereas the CHAR time member
// hands its bytes to the host TIME member.
unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME(ODBCCONV_FROMHOST_ARGS) {
  return graphicDateTime(context, source, target, sourceLength, targetLength, hostColumn, SQL_C_TYPE_TIME,
                         context.options().TFT);
}

// No option is consulted for a timestamp: the format is 0, as in the CHAR timestamp member.
unsigned int odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP(ODBCCONV_FROMHOST_ARGS) {
  return graphicDateTime(context, source, target, sourceLength, targetLength, hostColumn, SQL_C_TYPE_TIMESTAMP,
                         0);
}

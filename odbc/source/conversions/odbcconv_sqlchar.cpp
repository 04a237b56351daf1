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

constexpr std::uint16_t kBinaryCcsid = 65535;

namespace {

unsigned int charNumber(ConversionContext& context, const unsigned char* source, unsigned char* target,
                        SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn,
                        const COLUMN_INFO& appColumn, std::int16_t cType) {
  hostColumn.bytesReturned = COLUMN_INFO::kDeliveredWhole;
  WorkText text;
  if (const unsigned int rc = text.fromChar(context, source, sourceLength, hostColumn)) return rc;
  return textToNumber(context, text, cType, target, targetLength, appColumn);
}

unsigned int graphicNumber(ConversionContext& context, const unsigned char* source, unsigned char* target,
                           SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn,
                           const COLUMN_INFO& appColumn, std::int16_t cType) {
  hostColumn.bytesReturned = COLUMN_INFO::kDeliveredWhole;
  WorkText text;
  if (const unsigned int rc = text.fromGraphic(context, source, sourceLength, hostColumn)) return rc;
  return textToNumber(context, text, cType, target, targetLength, appColumn);
}

}  // namespace

}  // namespace odbcconv

using odbcconv::DeliverAs;
using odbcconv::WorkText;
using odbcconv::kBinaryCcsid;

#define ODBCCONV_NUMBER_MEMBER(F, reader, C, cType)                                                      \
  ODBCCONV_SQLTOC(odbcConv_SQLVELK_##F##_to_C_##C) {                                                      \
    (void)outLength;                                                                                      \
    return odbcconv::reader(context, source, target, sourceLength, targetLength, hostColumn, appColumn, \
                            cType);                                                                       \
  }

#define ODBCCONV_NUMBER_MEMBERS(F, reader)                        \
  ODBCCONV_NUMBER_MEMBER(F, reader, BIT, SQL_C_BIT)               \
  ODBCCONV_NUMBER_MEMBER(F, reader, NUMERIC, SQL_C_NUMERIC)       \
  ODBCCONV_NUMBER_MEMBER(F, reader, STINYINT, SQL_C_STINYINT)     \
  ODBCCONV_NUMBER_MEMBER(F, reader, UTINYINT, SQL_C_UTINYINT)     \
  ODBCCONV_NUMBER_MEMBER(F, reader, SSHORT, SQL_C_SSHORT)         \
  ODBCCONV_NUMBER_MEMBER(F, reader, USHORT, SQL_C_USHORT)         \
  ODBCCONV_NUMBER_MEMBER(F, reader, SLONG, SQL_C_SLONG)           \
  ODBCCONV_NUMBER_MEMBER(F, reader, ULONG, SQL_C_ULONG)           \
  ODBCCONV_NUMBER_MEMBER(F, reader, SBIGINT, SQL_C_SBIGINT)       \
  ODBCCONV_NUMBER_MEMBER(F, reader, UBIGINT, SQL_C_UBIGINT)       \
  ODBCCONV_NUMBER_MEMBER(F, reader, FLOAT, SQL_C_FLOAT)           \
  ODBCCONV_NUMBER_MEMBER(F, reader, DOUBLE, SQL_C_DOUBLE)

ODBCCONV_NUMBER_MEMBERS(CHAR, charNumber)
ODBCCONV_NUMBER_MEMBERS(GRAPHIC, graphicNumber)

// ---- host CHAR ----

ODBCCONV_SQLTOC(odbcConv_SQLVELK_CHAR_to_C_CHAR) {
  if (hostColumn.ccsid == kBinaryCcsid) {
    return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, false, hostColumn,
                                outLength);
  }
  DeliverAs as(appColumn, SQL_C_CHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 1);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_CHAR_to_C_WCHAR) {
  if (hostColumn.ccsid == kBinaryCcsid) {
    return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, true, hostColumn, outLength);
  }
  DeliverAs as(appColumn, SQL_C_WCHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 2, 1);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_CHAR_to_C_BINARY) {
  (void)appColumn;
  return odbcconv::copyToBinary(context, source, sourceLength, target, targetLength, hostColumn, outLength);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_CHAR_to_C_TYPE_DATE) {
  (void)appColumn;
  (void)outLength;
  constexpr std::size_t kDateChars = 11;
  hostColumn.bytesReturned = COLUMN_INFO::kDeliveredWhole;
  WorkText text;
  if (const unsigned int rc = text.fromChar(context, source, sourceLength, hostColumn, kDateChars)) return rc;
  return odbcconv::textToDateTime(context, text, SQL_C_TYPE_DATE, context.dateFormat, target, targetLength);
}

// Host character text of a time reads as a host TIME value does.
ODBCCONV_SQLTOC(odbcConv_SQLVELK_CHAR_to_C_TYPE_TIME) {
  hostColumn.bytesReturned = COLUMN_INFO::kDeliveredWhole;
  return odbcConv_SQLVELK_TIME_to_C_TYPE_TIME(context, source, target, sourceLength, targetLength, hostColumn,
                                              appColumn, outLength);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_CHAR_to_C_TYPE_TIMESTAMP) {
  (void)appColumn;
  (void)outLength;
  hostColumn.bytesReturned = COLUMN_INFO::kDeliveredWhole;
  WorkText text;
  if (const unsigned int rc = text.fromChar(context, source, sourceLength, hostColumn)) return rc;
  return odbcconv::textToDateTime(context, text, SQL_C_TYPE_TIMESTAMP, 0, target, targetLength);
}

// ---- host GRAPHIC ----

ODBCCONV_SQLTOC(odbcConv_SQLVELK_GRAPHIC_to_C_CHAR) {
  if (sourceLength <= 0) {
    // An empty value is an empty text: without the terminator the caller
    // would read whatever its buffer held before.
    if (targetLength > 0 && target != nullptr) target[0] = 0;
    outLength = 0;
    return 0;
  }
  DeliverAs as(appColumn, SQL_C_CHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 0);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_GRAPHIC_to_C_WCHAR) {
  DeliverAs as(appColumn, SQL_C_WCHAR);
  const SQLLEN even = targetLength > 0 ? targetLength & ~static_cast<SQLLEN>(1) : targetLength;
  return convertToClientCodePage(context, source, target, sourceLength, even, hostColumn, appColumn, outLength, 0,
                                           0);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_GRAPHIC_to_C_BINARY) {
  (void)appColumn;
  return odbcconv::copyToBinary(context, source, sourceLength, target, targetLength, hostColumn, outLength);
}

namespace {

unsigned int graphicDateTime(ConversionContext& context, const unsigned char* source, unsigned char* target,
                             SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn, std::int16_t cType,
                             unsigned int format) {
  hostColumn.bytesReturned = COLUMN_INFO::kDeliveredWhole;
  WorkText text;
  if (const unsigned int rc = text.fromGraphic(context, source, sourceLength, hostColumn)) return rc;
  return odbcconv::textToDateTime(context, text, cType, format, target, targetLength);
}

}  // namespace

ODBCCONV_SQLTOC(odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_DATE) {
  (void)appColumn;
  (void)outLength;
  return graphicDateTime(context, source, target, sourceLength, targetLength, hostColumn, SQL_C_TYPE_DATE,
                         context.options().DFT);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIME) {
  (void)appColumn;
  (void)outLength;
  return graphicDateTime(context, source, target, sourceLength, targetLength, hostColumn, SQL_C_TYPE_TIME,
                         context.options().TFT);
}

ODBCCONV_SQLTOC(odbcConv_SQLVELK_GRAPHIC_to_C_TYPE_TIMESTAMP) {
  (void)appColumn;
  (void)outLength;
  return graphicDateTime(context, source, target, sourceLength, targetLength, hostColumn, SQL_C_TYPE_TIMESTAMP,
                         0);
}

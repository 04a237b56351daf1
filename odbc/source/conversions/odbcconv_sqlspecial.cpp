// Host DECFLOAT, XML, BOOLEAN and VARGRAPHIC_FAKE values to C.
#include "odbcconv_sqlspecial.hpp"

#include <sqlext.h>

#include "odbcconv_hostchar_util.hpp"
#include "odbcconv_numtext.hpp"
#include "odbcconv_codepage.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "tqzdbconv.h"

using odbcconv::DeliverAs;

namespace {

// Delivers four kinds of host values that need rules of their own. DECFLOAT values are converted
// by the core library through decFloatCall, straight into the target for numbers, BIT and binary,
// but by way of a local text buffer and numericTextToC for the text types. XML chooses among
// hexadecimal text and several code-page calls by the column's CCSID and encoding flags. BOOLEAN
// picks one of two constant words and converts it as if it were column data, borrowing hostColumn
// for the call and restoring it afterwards. The text members for XML, BOOLEAN and VARGRAPHIC_FAKE
// keep a DeliverAs in scope while convertToClientCodePage runs.
constexpr std::uint16_t kBinaryCcsid = 65535;

// ---- DECFLOAT ----

unsigned int decFloatCall(ConversionContext& context, std::int32_t coreCType, const unsigned char* source,
                          unsigned char* target, SQLLEN sourceLength, SQLLEN targetLength,
                          const COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  const ConversionOptions& opt = context.options();
  std::uint64_t out = 0;
  // Lengths below zero go in as 0, since a plain cast would turn -1 into 18446744073709551615 and
  // announce an enormous buffer. The rounding mode passes through 16 bits first for a similar
  // reason: -1 arrives as 65535 rather than 4294967295.
  const std::uint32_t rc = tqzDbConvDecFloat(
      996, coreCType, sourceLength > 0 ? static_cast<std::uint64_t>(sourceLength) : 0,
      targetLength > 0 ? static_cast<std::uint64_t>(targetLength) : 0, source, target, &out,
      static_cast<std::uint32_t>(static_cast<std::uint16_t>(opt.DECFLOATROUNDMODE)), opt.DEC,
      static_cast<std::uint16_t>(hostColumn.scale));
  // Stored before the return code is looked at, so the caller gets the library's count with a
  // warning or an error as well; it is 0 if the library set none.
  outLength = static_cast<SQLLEN>(out);
  // A nonzero code is handed to the message routine, and that routine's result is what the member
  // returns.
  return rc == 0 ? 0 : SaveDcDfltErrOrWarning_VelktoC(context, rc);
}

// The whole text from the core library, placed by the numeric-text rule.
unsigned int decFloatText(ConversionContext& context, const unsigned char* source, unsigned char* target,
                          SQLLEN sourceLength, SQLLEN targetLength, const COLUMN_INFO& hostColumn, bool wide,
                          SQLLEN& outLength) {
  // The text is built here and not in the application's buffer, because the numeric-text rule must
  // see all of it, exponent included, before it decides what may be cut. The zero fill gives the
  // scan below an end to find.
  unsigned char text[128] = {};
  SQLLEN length = 0;
  // The narrow type is requested for wide targets too; numericTextToC does the widening.
  const unsigned int rc =
      decFloatCall(context, TQZ_C_CHAR, source, text, sourceLength, sizeof text, hostColumn, length);
  if (rc != 0) return rc;
  // The length is counted from the buffer, bounded by its size, so the scan also ends if no zero
  // byte is present.
  std::size_t n = 0;
  while (n < sizeof text && text[n] != 0) ++n;
  // For example, 12.345 into a narrow buffer of 5 bytes is delivered as 12.3 with its terminator,
  // while outLength reports the full 6.
  return odbcconv::numericTextToC(context, reinterpret_cast<const char*>(text), n, wide, target, targetLength,
                                  outLength);
}

// ---- XML ----

bool isUtf16(std::uint16_t ccsid) { return ccsid == 1200 || ccsid == 13488; }
// One nonzero flag is enough. It keeps an XML value away from the hexadecimal path in both XML
// members.
bool xmlFlags(const COLUMN_INFO& c) { return c.xmlEncodingFlag1 != 0 || c.xmlEncodingFlag2 != 0; }

// ---- BOOLEAN ----

struct BooleanString {
  // The words carry no terminator, so text is usable only together with length.
  const unsigned char* text;
  SQLLEN length;
};
constexpr unsigned char kFalse[] = {0xC6, 0xC1, 0xD3, 0xE2, 0xC5};
constexpr unsigned char kTrue[] = {0xE3, 0xD9, 0xE4, 0xC5};
// Indexed by the value's low bit, so false must stay first. The lengths repeat the array sizes and
// have to follow any change to them.
constexpr BooleanString BOOLEAN_STRINGS[2] = {{kFalse, 5}, {kTrue, 4}};

// The caller must have its DeliverAs in place already: nothing in the arguments says whether
// narrow or wide text is wanted.
unsigned int booleanText(ConversionContext& context, const unsigned char* source, unsigned char* target,
                         SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn,
                         SQLLEN& outLength) {
  // Guards the read of source[0] below; a missing value is a success with length 0.
  if (source == nullptr || sourceLength <= 0) {
    outLength = 0;
    return 0;
  }
  // Only the lowest bit decides: 0xF1 and 0x01 give true, 0xF0 and 0x02 give false.
  const BooleanString& word = BOOLEAN_STRINGS[source[0] & 1];
  // The words are EBCDIC text; a column described as binary reads them in 37.
  const std::uint16_t saved = hostColumn.ccsid;
  // The helper is given the source's CCSID through hostColumn, so the column itself is changed for
  // the length of the call. The caller's value has to be back before any return.
  if (hostColumn.ccsid == 0 || hostColumn.ccsid == kBinaryCcsid) hostColumn.ccsid = 37;
  const std::uint32_t returned = hostColumn.bytesReturned;
  const unsigned int rc = convertToClientCodePage(context, word.text, target, word.length, targetLength, hostColumn,
                                                            appColumn, outLength, 0, 1);
  // The result is held in rc, so the column is restored after a failed conversion just as after a
  // good one.
  hostColumn.ccsid = saved;
  // One byte, delivered in one piece: what the word's conversion counted is
  // no byte of the value.
  hostColumn.bytesReturned = returned;
  hostColumn.deliveredWhole = true;
  return rc;
}

}  // namespace

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return decFloatText(context, source, target, sourceLength, targetLength, hostColumn, false, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return decFloatText(context, source, target, sourceLength, targetLength, hostColumn, true, outLength);
}

// From here on the DECFLOAT members let the library write directly into the target, and only the
// type constant differs between them.
unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_BIT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_BIT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_NUMERIC(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_NUMERIC, source, target, sourceLength, targetLength, hostColumn, outLength);
}

// The library's constants for signed types have no S: STINYINT maps to TQZ_C_TINYINT, and likewise
// SSHORT, SLONG and SBIGINT to SHORT, LONG and BIGINT.
unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_STINYINT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_TINYINT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_UTINYINT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_UTINYINT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_SSHORT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_SHORT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_USHORT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_USHORT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_SLONG(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_LONG, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_ULONG(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_ULONG, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_SBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_BIGINT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_UBIGINT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_UBIGINT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_FLOAT(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_FLOAT, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_DOUBLE(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_DOUBLE, source, target, sourceLength, targetLength, hostColumn, outLength);
}

// Binary also goes through the library here, unlike the VARGRAPHIC_FAKE binary member, which
// copies the bytes.
unsigned int odbcConv_SQLVELK_DECFLOAT_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return decFloatCall(context, TQZ_C_BINARY, source, target, sourceLength, targetLength, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_XML_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  DeliverAs as(appColumn, SQL_C_CHAR);
  const std::uint16_t h = hostColumn.ccsid;
  // UTF-8 on both sides is settled before the encoding flags are examined, so a flagged UTF-8
  // column takes this call too. The client's CCSID is read after DeliverAs was given appColumn.
  if (h == 1208 && appColumn.ccsid == 1208) {
    return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                             outLength, 0, 1);
  }
  // Without flags the value is treated as a host CHAR value would be: hexadecimal for CCSID 65535,
  // otherwise converted with the same closing arguments 0 and 1.
  if (!xmlFlags(hostColumn)) {
    if (h == kBinaryCcsid) {
      return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, false, hostColumn,
                                  outLength);
    }
    return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                             outLength, 0, 1);
  }
  // The byte-order mark opens the value only: it is looked for in the first
  // piece, and the next piece resumes behind it.
  if (isUtf16(h) && (context.xmlDeclaration() & 1) != 0 && hostColumn.bytesReturned == 0 &&
      sourceLength >= 2 && source[0] == 0xFE && source[1] == 0xFF) {
    // Pointer, length and count move together. For FE FF 00 3C the conversion starts at 00 3C with
    // length 2 and bytesReturned 2; that nonzero count also keeps a later piece from being tested
    // for a mark.
    source += 2;
    sourceLength -= 2;
    hostColumn.bytesReturned += 2;
  }
  // Tested after the mark is removed, so a value consisting of the mark alone, now 0 bytes long,
  // ends here as well.
  if (sourceLength <= 0) {
    outLength = 0;
    return 0;
  }
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 0);
}

unsigned int odbcConv_SQLVELK_XML_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  DeliverAs as(appColumn, SQL_C_WCHAR);
  const std::uint16_t h = hostColumn.ccsid;
  // A flagged column comes here whatever its CCSID, so the test for 65535 below concerns unflagged
  // columns only.
  if (isUtf16(h) || xmlFlags(hostColumn)) {
    // Whole 16-bit units only: 7 bytes are offered as 6.
    const SQLLEN even = targetLength > 0 ? targetLength & ~static_cast<SQLLEN>(1) : targetLength;
    return convertToClientCodePage(context, source, target, sourceLength, even, hostColumn, appColumn, outLength,
                                             0, 0);
  }
  if (h == kBinaryCcsid) {
    return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, true, hostColumn, outLength);
  }
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 2, 1);
}

unsigned int odbcConv_SQLVELK_BOOLEAN_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  DeliverAs as(appColumn, SQL_C_CHAR);
  return booleanText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

// Differs from the SQL_C_CHAR member only in the type given to DeliverAs, which must outlive the
// booleanText call.
unsigned int odbcConv_SQLVELK_BOOLEAN_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  DeliverAs as(appColumn, SQL_C_WCHAR);
  return booleanText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  // Zero and negative lengths both end here, before DeliverAs is built and the helper is called.
  if (sourceLength <= 0) {
    // An empty string, terminated where there is room, as every text value.
    if (target != nullptr && targetLength > 0) target[0] = 0;
    outLength = 0;
    return 0;
  }
  DeliverAs as(appColumn, SQL_C_CHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 0);
}

unsigned int odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  DeliverAs as(appColumn, SQL_C_WCHAR);
  return convertToClientCodePage(context, source, target, sourceLength, targetLength, hostColumn, appColumn,
                                           outLength, 0, 0);
}

unsigned int odbcConv_SQLVELK_VARGRAPHIC_FAKE_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::copyToBinary(context, source, sourceLength, target, targetLength, hostColumn, outLength);
}

// The pre-steps and post-steps of both dispatchers.
#include "odbcconv_steps.hpp"

#include <cstdint>
#include <cstring>

#include "odbcconv_column.hpp"
#include "odbcconv_context.hpp"

namespace {

constexpr std::uint32_t kDebugCapLength = 0x10000;

std::int64_t readBE16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}
std::int64_t readBE32(const unsigned char* p) {
  return (std::int64_t{p[0]} << 24) | (std::int64_t{p[1]} << 16) | (std::int64_t{p[2]} << 8) | p[3];
}

// Skips what piecewise retrieval already returned of a value without a prefix.
void skipReturned(const unsigned char*& source, SQLLEN& length, const COLUMN_INFO& column) {
  if (length < 0) length = 0;
  const SQLLEN skip = static_cast<SQLLEN>(column.bytesReturned) < length ? static_cast<SQLLEN>(column.bytesReturned)
                                                                          : length;
  source += skip;
  length -= skip;
}

// A value behind a length prefix of `prefixSize` bytes: `declared` bytes long
// by its prefix (times `unit`), of which the bytes given after the prefix are
// present. Leaves the part not yet returned, never more than is present.
void takePrefixed(const unsigned char*& source, SQLLEN& length, int prefixSize, std::int64_t unit,
                  const COLUMN_INFO& column) {
  if (source == nullptr || length < prefixSize) {
    length = 0;
    return;
  }
  const std::int64_t declared =
      (prefixSize == 2 ? readBE16(source) : readBE32(source)) * unit;  // a negative prefix: no data
  const std::int64_t present = length - prefixSize;
  const std::int64_t returned = column.bytesReturned;
  source += prefixSize;
  if (returned >= present || returned >= declared) {
    source += present;
    length = 0;
    return;
  }
  source += returned;
  const std::int64_t rest = declared - returned;
  const std::int64_t room = present - returned;
  length = static_cast<SQLLEN>(rest < room ? rest : room);
}

void markDeliveredWhole(COLUMN_INFO& column) { column.deliveredWhole = true; }

// Trailing pad of host CHAR data: the 4-byte blank of CCSID 1234 (in the
// client's byte order), else the ASCII blank for UTF-8 and client-code-page
// data and the EBCDIC blank for the rest.
void trimCharPad(const ConversionContext& context, const unsigned char* source, SQLLEN& length,
                 const COLUMN_INFO& column) {
  if (length <= 0) return;
  if (column.ccsid == 1234) {
    std::size_t units = static_cast<std::size_t>(length) / 4;
    while (units > 0) {
      std::uint32_t unit = 0;
      std::memcpy(&unit, source + 4 * (units - 1), 4);
      if (unit != 0x20) break;
      --units;
    }
    length = static_cast<SQLLEN>(4 * units);
    return;
  }
  const unsigned char pad = (column.ccsid == 1208 || column.ccsid == context.clientCCSID) ? 0x20 : 0x40;
  while (length > 0 && source[length - 1] == pad) --length;
}

// Trailing pad of host GRAPHIC data: U+0020 and U+3000 (big-endian) in the
// UTF-16 CCSIDs, the double-byte EBCDIC blank 0x4040 in the others.
void trimGraphicPad(const unsigned char* source, SQLLEN& length, const COLUMN_INFO& column) {
  if (length <= 0) return;
  const bool utf16 = column.ccsid == 1200 || column.ccsid == 13488;
  std::size_t units = static_cast<std::size_t>(length) / 2;
  while (units > 0) {
    const unsigned char hi = source[2 * units - 2];
    const unsigned char lo = source[2 * units - 1];
    const bool pad = utf16 ? ((hi == 0x00 && lo == 0x20) || (hi == 0x30 && lo == 0x00)) : (hi == 0x40 && lo == 0x40);
    if (!pad) break;
    --units;
  }
  length = static_cast<SQLLEN>(2 * units);
}

}  // namespace

// ---- Unknown types ----

void odbcConv_PreConvert_Unknown(ODBCCONV_STEP_ARGS) {}

void odbcConv_PostConvert_Unknown(ODBCCONV_POST_ARGS) {}

// ---- Host to C pre-steps ----

void odbcConv_PreConvert_SQLVELK_CHAR(ODBCCONV_STEP_ARGS) {
  if (sourceLength < 0) sourceLength = 0;
  if (source != nullptr && ((column.trimFlags & 0x01) != 0 || context.options().TRIMCHAR != 0)) {
    trimCharPad(context, source, sourceLength, column);
  }
  skipReturned(source, sourceLength, column);
}

void odbcConv_PreConvert_SQLVELK_GRAPHIC(ODBCCONV_STEP_ARGS) {
  if (sourceLength < 0) sourceLength = 0;
  if (source != nullptr && context.options().TRIMCHAR != 0) trimGraphicPad(source, sourceLength, column);
  skipReturned(source, sourceLength, column);
}

void odbcConv_PreConvert_SQLVELK_BINARY(ODBCCONV_STEP_ARGS) { skipReturned(source, sourceLength, column); }

void odbcConv_PreConvert_SQLVELK_VARCHAR(ODBCCONV_STEP_ARGS) { takePrefixed(source, sourceLength, 2, 1, column); }

void odbcConv_PreConvert_SQLVELK_VARGRAPHIC(ODBCCONV_STEP_ARGS) {
  takePrefixed(source, sourceLength, 2, 2, column);  // the prefix counts 2-byte characters
}

void odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE(ODBCCONV_STEP_ARGS) {
  takePrefixed(source, sourceLength, 2, 1, column);  // the prefix counts bytes
}

void odbcConv_PreConvert_SQLVELK_BLOB(ODBCCONV_STEP_ARGS) { takePrefixed(source, sourceLength, 4, 1, column); }

void odbcConv_PreConvert_SQLVELK_CLOB(ODBCCONV_STEP_ARGS) { takePrefixed(source, sourceLength, 4, 1, column); }

void odbcConv_PreConvert_SQLVELK_DBCLOB(ODBCCONV_STEP_ARGS) { takePrefixed(source, sourceLength, 4, 2, column); }

// Fixed-length rows: one body each, the value is delivered in one piece.
void odbcConv_PreConvert_SQLVELK_SMALLINT(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_INTEGER(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_BIGINT(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_PACKED_DEC(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_ZONED_DEC(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_FLOAT(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_DATE(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_TIME(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_TIMESTAMP(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

void odbcConv_PreConvert_SQLVELK_DECFLOAT(ODBCCONV_STEP_ARGS) { markDeliveredWhole(column); }

// ---- Host to C post-steps ----

// Text targets keep the member's output length; bit 0x10000 of DEBUG caps it
// at the buffer for applications that cannot take the full length.
void odbcConv_PostConvert_C_CHAR(ODBCCONV_POST_ARGS) {
  if ((context.options().DEBUG & kDebugCapLength) != 0 && outLength > targetLength) outLength = targetLength;
}

void odbcConv_PostConvert_C_WCHAR(ODBCCONV_POST_ARGS) {
  if ((context.options().DEBUG & kDebugCapLength) != 0 && outLength > targetLength) outLength = targetLength;
}

void odbcConv_PostConvert_C_BIT(ODBCCONV_POST_ARGS) { outLength = 1; }

void odbcConv_PostConvert_C_STINYINT(ODBCCONV_POST_ARGS) { outLength = 1; }

void odbcConv_PostConvert_C_UTINYINT(ODBCCONV_POST_ARGS) { outLength = 1; }

void odbcConv_PostConvert_C_NUMERIC(ODBCCONV_POST_ARGS) { outLength = 19; }

void odbcConv_PostConvert_C_SSHORT(ODBCCONV_POST_ARGS) { outLength = 2; }

void odbcConv_PostConvert_C_USHORT(ODBCCONV_POST_ARGS) { outLength = 2; }

void odbcConv_PostConvert_C_SLONG(ODBCCONV_POST_ARGS) { outLength = 4; }

void odbcConv_PostConvert_C_ULONG(ODBCCONV_POST_ARGS) { outLength = 4; }

void odbcConv_PostConvert_C_FLOAT(ODBCCONV_POST_ARGS) { outLength = 4; }

void odbcConv_PostConvert_C_SBIGINT(ODBCCONV_POST_ARGS) { outLength = 8; }

void odbcConv_PostConvert_C_UBIGINT(ODBCCONV_POST_ARGS) { outLength = 8; }

void odbcConv_PostConvert_C_DOUBLE(ODBCCONV_POST_ARGS) { outLength = 8; }

void odbcConv_PostConvert_C_TYPE_DATE(ODBCCONV_POST_ARGS) { outLength = 6; }

void odbcConv_PostConvert_C_TYPE_TIME(ODBCCONV_POST_ARGS) { outLength = 6; }

void odbcConv_PostConvert_C_TYPE_TIMESTAMP(ODBCCONV_POST_ARGS) { outLength = 16; }

void odbcConv_PostConvert_C_BINARY(ODBCCONV_POST_ARGS) {}

// ---- C to host pre-steps ----

// SQL_NTS becomes the length before the first NUL. A given length whose last
// character is NUL counts the terminator (toolkits bind every string so):
// the NUL ends the value and is not sent, so a value that fits its field is
// never refused as too long. A NUL before the last character is a character
// of the value and goes to the host like any other.
void odbcConv_PreConvert_C_CHAR(ODBCCONV_STEP_ARGS) {
  if (source == nullptr || sourceLength == 0) return;
  if (sourceLength == SQL_NTS) {
    sourceLength = static_cast<SQLLEN>(std::strlen(reinterpret_cast<const char*>(source)));
    return;
  }
  if (sourceLength > 0 && source[sourceLength - 1] == 0) --sourceLength;
}

// The same in 2-byte units; an odd last byte is no unit (the members ignore
// it), so the terminator is the last whole unit.
void odbcConv_PreConvert_C_WCHAR(ODBCCONV_STEP_ARGS) {
  if (source == nullptr) return;
  if (sourceLength == SQL_NTS) {
    SQLLEN n = 0;
    while (source[n] != 0 || source[n + 1] != 0) n += 2;
    sourceLength = n;
    return;
  }
  const SQLLEN whole = sourceLength > 0 ? sourceLength - sourceLength % 2 : 0;
  if (whole >= 2 && source[whole - 2] == 0 && source[whole - 1] == 0) sourceLength = whole - 2;
}

void odbcConv_PreConvert_C_BIT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_NUMERIC(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_STINYINT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_UTINYINT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_SSHORT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_USHORT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_SLONG(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_ULONG(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_SBIGINT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_UBIGINT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_FLOAT(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_DOUBLE(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_BINARY(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_TYPE_DATE(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_TYPE_TIME(ODBCCONV_STEP_ARGS) {}

void odbcConv_PreConvert_C_TYPE_TIMESTAMP(ODBCCONV_STEP_ARGS) {}

// ---- C to host post-steps ----

namespace {

// What the prefix of a variable-length target says: the data the member
// produced, no more than the room behind the prefix, never negative.
std::int64_t prefixValue(SQLLEN outLength, SQLLEN targetLength, std::int64_t limit) {
  std::int64_t v = outLength < targetLength ? outLength : targetLength;
  if (v < 0) v = 0;
  return v > limit ? limit : v;
}

void writeBE16(unsigned char* p, std::int64_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void writeBE32(unsigned char* p, std::int64_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

void odbcConv_PostConvert_SQLVELK_CHAR(ODBCCONV_POST_ARGS) {}

void odbcConv_PostConvert_SQLVELK_GRAPHIC(ODBCCONV_POST_ARGS) {}

void odbcConv_PostConvert_SQLVELK_DATE(ODBCCONV_POST_ARGS) {}

void odbcConv_PostConvert_SQLVELK_TIME(ODBCCONV_POST_ARGS) {}

void odbcConv_PostConvert_SQLVELK_TIMESTAMP(ODBCCONV_POST_ARGS) {}

void odbcConv_PostConvert_SQLVELK_DECFLOAT(ODBCCONV_POST_ARGS) {}

void odbcConv_PostConvert_SQLVELK_VARCHAR(ODBCCONV_POST_ARGS) {
  if (target != nullptr) writeBE16(target, prefixValue(outLength, targetLength, 0x7FFF));
}

void odbcConv_PostConvert_SQLVELK_VARGRAPHIC(ODBCCONV_POST_ARGS) {
  if (target != nullptr) writeBE16(target, prefixValue(outLength, targetLength, 0xFFFE) / 2);
}

void odbcConv_PostConvert_SQLVELK_BLOB(ODBCCONV_POST_ARGS) {
  if (target != nullptr) writeBE32(target, prefixValue(outLength, targetLength, 0x7FFFFFFF));
  outLength += 4;
}

void odbcConv_PostConvert_SQLVELK_CLOB(ODBCCONV_POST_ARGS) {
  if (target != nullptr) writeBE32(target, prefixValue(outLength, targetLength, 0x7FFFFFFF));
  outLength += 4;
}

void odbcConv_PostConvert_SQLVELK_DBCLOB(ODBCCONV_POST_ARGS) {
  if (target != nullptr) writeBE32(target, prefixValue(outLength, targetLength, 0xFFFFFFFE) / 2);
  outLength += 4;
}

void odbcConv_PostConvert_SQLVELK_SMALLINT(ODBCCONV_POST_ARGS) { outLength = 2; }

void odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE(ODBCCONV_POST_ARGS) { outLength = 2; }

void odbcConv_PostConvert_SQLVELK_INTEGER(ODBCCONV_POST_ARGS) { outLength = 4; }

void odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE(ODBCCONV_POST_ARGS) { outLength = 4; }

void odbcConv_PostConvert_SQLVELK_BIGINT(ODBCCONV_POST_ARGS) { outLength = 8; }

void odbcConv_PostConvert_SQLVELK_PACKED_DEC(ODBCCONV_POST_ARGS) {
  outLength = column.precision > 0 ? column.precision / 2 + 1 : 1;
}

void odbcConv_PostConvert_SQLVELK_ZONED_DEC(ODBCCONV_POST_ARGS) {
  outLength = column.precision > 0 ? column.precision : 0;
}

void odbcConv_PostConvert_SQLVELK_FLOAT(ODBCCONV_POST_ARGS) { outLength = targetLength; }

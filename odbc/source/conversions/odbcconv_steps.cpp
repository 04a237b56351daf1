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

void markDeliveredWhole(COLUMN_INFO& column) { column.bytesReturned = COLUMN_INFO::kDeliveredWhole; }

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

ODBCCONV_STEP(odbcConv_PreConvert_Unknown) {
  (void)context;
  (void)source;
  (void)sourceLength;
  (void)column;
}

ODBCCONV_POST(odbcConv_PostConvert_Unknown) {
  (void)context;
  (void)target;
  (void)targetLength;
  (void)column;
  (void)outLength;
}

// ---- Host to C pre-steps ----

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_CHAR) {
  if (sourceLength < 0) sourceLength = 0;
  if (source != nullptr && ((column.trimFlags & 0x01) != 0 || context.options().TRIMCHAR != 0)) {
    trimCharPad(context, source, sourceLength, column);
  }
  skipReturned(source, sourceLength, column);
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_GRAPHIC) {
  if (sourceLength < 0) sourceLength = 0;
  if (source != nullptr && context.options().TRIMCHAR != 0) trimGraphicPad(source, sourceLength, column);
  skipReturned(source, sourceLength, column);
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_BINARY) {
  (void)context;
  skipReturned(source, sourceLength, column);
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_VARCHAR) {
  (void)context;
  takePrefixed(source, sourceLength, 2, 1, column);
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_VARGRAPHIC) {
  (void)context;
  takePrefixed(source, sourceLength, 2, 2, column);  // the prefix counts 2-byte characters
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE) {
  (void)context;
  takePrefixed(source, sourceLength, 2, 1, column);  // the prefix counts bytes
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_BLOB) {
  (void)context;
  takePrefixed(source, sourceLength, 4, 1, column);
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_CLOB) {
  (void)context;
  takePrefixed(source, sourceLength, 4, 1, column);
}

ODBCCONV_STEP(odbcConv_PreConvert_SQLVELK_DBCLOB) {
  (void)context;
  takePrefixed(source, sourceLength, 4, 2, column);
}

// Fixed-length rows: one body each, the value is delivered in one piece.
#define ODBCCONV_WHOLE_VALUE_STEP(name) \
  ODBCCONV_STEP(name) {                 \
    (void)context;                    \
    (void)source;                       \
    (void)sourceLength;                 \
    markDeliveredWhole(column);         \
  }
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_SMALLINT)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_INTEGER)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_BIGINT)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_PACKED_DEC)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_ZONED_DEC)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_FLOAT)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_DATE)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_TIME)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_TIMESTAMP)
ODBCCONV_WHOLE_VALUE_STEP(odbcConv_PreConvert_SQLVELK_DECFLOAT)
#undef ODBCCONV_WHOLE_VALUE_STEP

// ---- Host to C post-steps ----

// Text targets keep the member's output length; bit 0x10000 of DEBUG caps it
// at the buffer for applications that cannot take the full length.
#define ODBCCONV_TEXT_POST(name)                                                                      \
  ODBCCONV_POST(name) {                                                                               \
    (void)target;                                                                                     \
    (void)column;                                                                                     \
    if ((context.options().DEBUG & kDebugCapLength) != 0 && outLength > targetLength) outLength = targetLength; \
  }
ODBCCONV_TEXT_POST(odbcConv_PostConvert_C_CHAR)
ODBCCONV_TEXT_POST(odbcConv_PostConvert_C_WCHAR)
#undef ODBCCONV_TEXT_POST

#define ODBCCONV_FIXED_POST(name, size) \
  ODBCCONV_POST(name) {                 \
    (void)context;                    \
    (void)target;                       \
    (void)targetLength;                 \
    (void)column;                       \
    outLength = size;                   \
  }
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_BIT, 1)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_STINYINT, 1)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_UTINYINT, 1)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_NUMERIC, 19)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_SSHORT, 2)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_USHORT, 2)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_SLONG, 4)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_ULONG, 4)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_FLOAT, 4)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_SBIGINT, 8)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_UBIGINT, 8)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_DOUBLE, 8)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_TYPE_DATE, 6)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_TYPE_TIME, 6)
ODBCCONV_FIXED_POST(odbcConv_PostConvert_C_TYPE_TIMESTAMP, 16)

ODBCCONV_POST(odbcConv_PostConvert_C_BINARY) {
  (void)context;
  (void)target;
  (void)targetLength;
  (void)column;
  (void)outLength;
}

// ---- C to host pre-steps ----

// SQL_NTS becomes the length before the first NUL. A given length whose last
// character is NUL counts the terminator (toolkits bind every string so):
// the NUL ends the value and is not sent, so a value that fits its field is
// never refused as too long. A NUL before the last character is a character
// of the value and goes to the host like any other.
ODBCCONV_STEP(odbcConv_PreConvert_C_CHAR) {
  (void)context;
  (void)column;
  if (source == nullptr || sourceLength == 0) return;
  if (sourceLength == SQL_NTS) {
    sourceLength = static_cast<SQLLEN>(std::strlen(reinterpret_cast<const char*>(source)));
    return;
  }
  if (sourceLength > 0 && source[sourceLength - 1] == 0) --sourceLength;
}

// The same in 2-byte units; an odd last byte is no unit (the members ignore
// it), so the terminator is the last whole unit.
ODBCCONV_STEP(odbcConv_PreConvert_C_WCHAR) {
  (void)context;
  (void)column;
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

#define ODBCCONV_NOTHING_STEP(name) \
  ODBCCONV_STEP(name) {             \
    (void)context;                \
    (void)source;                   \
    (void)sourceLength;             \
    (void)column;                   \
  }
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_BIT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_NUMERIC)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_STINYINT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_UTINYINT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_SSHORT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_USHORT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_SLONG)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_ULONG)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_SBIGINT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_UBIGINT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_FLOAT)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_DOUBLE)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_BINARY)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_TYPE_DATE)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_TYPE_TIME)
ODBCCONV_NOTHING_STEP(odbcConv_PreConvert_C_TYPE_TIMESTAMP)
#undef ODBCCONV_NOTHING_STEP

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

#define ODBCCONV_NOTHING_POST(name) \
  ODBCCONV_POST(name) {             \
    (void)context;                \
    (void)target;                   \
    (void)targetLength;             \
    (void)column;                   \
    (void)outLength;                \
  }
ODBCCONV_NOTHING_POST(odbcConv_PostConvert_SQLVELK_CHAR)
ODBCCONV_NOTHING_POST(odbcConv_PostConvert_SQLVELK_GRAPHIC)
ODBCCONV_NOTHING_POST(odbcConv_PostConvert_SQLVELK_DATE)
ODBCCONV_NOTHING_POST(odbcConv_PostConvert_SQLVELK_TIME)
ODBCCONV_NOTHING_POST(odbcConv_PostConvert_SQLVELK_TIMESTAMP)
ODBCCONV_NOTHING_POST(odbcConv_PostConvert_SQLVELK_DECFLOAT)
#undef ODBCCONV_NOTHING_POST

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_VARCHAR) {
  (void)context;
  (void)column;
  if (target != nullptr) writeBE16(target, prefixValue(outLength, targetLength, 0x7FFF));
}

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_VARGRAPHIC) {
  (void)context;
  (void)column;
  if (target != nullptr) writeBE16(target, prefixValue(outLength, targetLength, 0xFFFE) / 2);
}

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_BLOB) {
  (void)context;
  (void)column;
  if (target != nullptr) writeBE32(target, prefixValue(outLength, targetLength, 0x7FFFFFFF));
  outLength += 4;
}

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_CLOB) {
  (void)context;
  (void)column;
  if (target != nullptr) writeBE32(target, prefixValue(outLength, targetLength, 0x7FFFFFFF));
  outLength += 4;
}

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_DBCLOB) {
  (void)context;
  (void)column;
  if (target != nullptr) writeBE32(target, prefixValue(outLength, targetLength, 0xFFFFFFFE) / 2);
  outLength += 4;
}

#define ODBCCONV_FIXED_HOST_POST(name, size) \
  ODBCCONV_POST(name) {                      \
    (void)context;                         \
    (void)target;                            \
    (void)targetLength;                      \
    (void)column;                            \
    outLength = size;                        \
  }
ODBCCONV_FIXED_HOST_POST(odbcConv_PostConvert_SQLVELK_SMALLINT, 2)
ODBCCONV_FIXED_HOST_POST(odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE, 2)
ODBCCONV_FIXED_HOST_POST(odbcConv_PostConvert_SQLVELK_INTEGER, 4)
ODBCCONV_FIXED_HOST_POST(odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE, 4)
ODBCCONV_FIXED_HOST_POST(odbcConv_PostConvert_SQLVELK_BIGINT, 8)
#undef ODBCCONV_FIXED_HOST_POST

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_PACKED_DEC) {
  (void)context;
  (void)target;
  (void)targetLength;
  outLength = column.precision > 0 ? column.precision / 2 + 1 : 1;
}

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_ZONED_DEC) {
  (void)context;
  (void)target;
  (void)targetLength;
  outLength = column.precision > 0 ? column.precision : 0;
}

ODBCCONV_POST(odbcConv_PostConvert_SQLVELK_FLOAT) {
  (void)context;
  (void)target;
  (void)column;
  outLength = targetLength;
}

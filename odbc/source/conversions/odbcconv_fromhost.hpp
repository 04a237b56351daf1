#pragma once
// Host numbers, floating point, BLOBs, dates and times to C: the members of
// arraySQLtoC for host rows 7 to 16 and 21 to 23, named
// odbcConv_SQLVELK_<host>_to_C_<C type>. Every member follows ODBC's rules of
// the conversion it makes:
// - a number keeps its whole digits or is refused (22003, target untouched);
//   fraction digits cut are 01S07 (integer targets) or 01004 (text);
// - fixed-size targets (integers, BIT, NUMERIC, FLOAT, DOUBLE, the date and
//   time structures) need their whole size, else nothing is written (HY000);
// - a value of fixed bytes into an SQL_C_BINARY buffer shorter than the bytes
//   is 22003, nothing written;
// - BLOB data into text and binary buffers is handed out piece by piece:
//   each call advances the column's bytes-returned counter by the bytes it
//   delivered.
#include "odbcconv.hpp"
#include "odbcconv_cells.hpp"
#include "odbcconv_members.hpp"

// The members of each family, as the cell rules see them (odbcconv_plugins.hpp);
// the functions are declared by name in odbcconv_members.hpp.

// The C columns every exact host number converts to (the same-width signed
// column of a plain integer is a byte swap and not listed for it).
#define ODBCCONV_NUMBER_COLUMNS_COMMON(X, H) \
  X(H, CHAR)                                 \
  X(H, WCHAR)                                \
  X(H, BIT)                                  \
  X(H, NUMERIC)                              \
  X(H, STINYINT)                             \
  X(H, UTINYINT)                             \
  X(H, USHORT)                               \
  X(H, ULONG)                                \
  X(H, UBIGINT)                              \
  X(H, FLOAT)                                \
  X(H, DOUBLE)                               \
  X(H, BINARY)

#define ODBCCONV_FROMHOST_NUMBER_MEMBERS(X)                                                     \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, SMALLINT) X(SMALLINT, SLONG) X(SMALLINT, SBIGINT)           \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, INTEGER) X(INTEGER, SSHORT) X(INTEGER, SBIGINT)             \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, BIGINT) X(BIGINT, SSHORT) X(BIGINT, SLONG)                  \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, SMALLINT_WITH_SCALE) X(SMALLINT_WITH_SCALE, SSHORT)         \
  X(SMALLINT_WITH_SCALE, SLONG) X(SMALLINT_WITH_SCALE, SBIGINT)                                 \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, INTEGER_WITH_SCALE) X(INTEGER_WITH_SCALE, SSHORT)           \
  X(INTEGER_WITH_SCALE, SLONG) X(INTEGER_WITH_SCALE, SBIGINT)                                   \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, PACKED_DEC) X(PACKED_DEC, SSHORT) X(PACKED_DEC, SLONG)      \
  X(PACKED_DEC, SBIGINT)                                                                        \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, ZONED_DEC) X(ZONED_DEC, SSHORT) X(ZONED_DEC, SLONG)         \
  X(ZONED_DEC, SBIGINT)

#define ODBCCONV_FROMHOST_FLOAT_MEMBERS(X) \
  ODBCCONV_NUMBER_COLUMNS_COMMON(X, FLOAT) X(FLOAT, SSHORT) X(FLOAT, SLONG) X(FLOAT, SBIGINT)

#define ODBCCONV_FROMHOST_LOB_MEMBERS(X) X(BLOB, CHAR) X(BLOB, WCHAR) X(BLOB, BINARY)

#define ODBCCONV_FROMHOST_DATETIME_MEMBERS(X)                                                               \
  X(DATE, CHAR) X(DATE, WCHAR) X(DATE, BINARY) X(DATE, TYPE_DATE) X(DATE, TYPE_TIMESTAMP)                   \
  X(TIME, CHAR) X(TIME, WCHAR) X(TIME, BINARY) X(TIME, TYPE_TIME) X(TIME, TYPE_TIMESTAMP)                   \
  X(TIMESTAMP, CHAR) X(TIMESTAMP, WCHAR) X(TIMESTAMP, BINARY) X(TIMESTAMP, TYPE_DATE) X(TIMESTAMP, TYPE_TIME) \
  X(TIMESTAMP, TYPE_TIMESTAMP)


namespace odbcconv {

// The member of this family for a host name and C name, or
// odbcConv_Unsupported.
constexpr ConvMember fromHostToC(HName host, CName c) {
#define ODBCCONV_FROMHOST_PICK(H, C) \
  if (host == HName::H && c == CName::C) return odbcConv_SQLVELK_##H##_to_C_##C;
  ODBCCONV_FROMHOST_NUMBER_MEMBERS(ODBCCONV_FROMHOST_PICK)
  ODBCCONV_FROMHOST_FLOAT_MEMBERS(ODBCCONV_FROMHOST_PICK)
  ODBCCONV_FROMHOST_LOB_MEMBERS(ODBCCONV_FROMHOST_PICK)
  ODBCCONV_FROMHOST_DATETIME_MEMBERS(ODBCCONV_FROMHOST_PICK)
#undef ODBCCONV_FROMHOST_PICK
  return odbcConv_Unsupported;
}

}  // namespace odbcconv

#pragma once
// The conversion members from C types to host types, one per pair, named
// tqzConv_C_<C type>_to_SQLVELK_<host type>, and the dispatch table that
// chooses them. Internal to the library: callers go through tqzDbConvCtoSQL
// (and, for DECFLOAT, tqzDbConvDecFloat).
#include "hostconv/members.hpp"

#define TQZ_C_TO_SQL(CTYPE, TARGET) tqzConv_C_##CTYPE##_to_SQLVELK_##TARGET
#define TQZ_DECLARE_C_TO_SQL(CTYPE, TARGET) TQZ_CONV_MEMBER(TQZ_C_TO_SQL(CTYPE, TARGET));

// The host targets of the numeric C types (the C FLOAT and DOUBLE rows), and
// with BOOLEAN (the C BIT and NUMERIC rows).
#define TQZ_NUMBER_TARGETS(X, F)                                                                         \
  X(F, CHAR) X(F, VARCHAR) X(F, GRAPHIC) X(F, VARGRAPHIC) X(F, PACKED_DEC) X(F, ZONED_DEC) X(F, SMALLINT) \
  X(F, SMALLINT_WITH_SCALE) X(F, INTEGER) X(F, INTEGER_WITH_SCALE) X(F, BIGINT) X(F, FLOAT) X(F, CLOB)    \
  X(F, DBCLOB) X(F, DECFLOAT)
#define TQZ_NUMBER_BOOLEAN_TARGETS(X, F) TQZ_NUMBER_TARGETS(X, F) X(F, BOOLEAN)
// The host targets of C text (the C CHAR and WCHAR rows).
#define TQZ_TEXT_TARGETS(X, F) \
  TQZ_NUMBER_BOOLEAN_TARGETS(X, F) X(F, BLOB) X(F, DATE) X(F, TIME) X(F, TIMESTAMP)
// The targets of the C integers apart from the three binary integers, which
// are byte swaps where the widths agree.
#define TQZ_INT_TEXT_TARGETS(X, F)                                                                              \
  X(F, CHAR) X(F, VARCHAR) X(F, GRAPHIC) X(F, VARGRAPHIC) X(F, PACKED_DEC) X(F, ZONED_DEC)                      \
  X(F, SMALLINT_WITH_SCALE) X(F, INTEGER_WITH_SCALE) X(F, FLOAT) X(F, CLOB) X(F, DBCLOB) X(F, DECFLOAT)         \
  X(F, BOOLEAN)
#define TQZ_INT_MEMBERS(X)                                                                                        \
  TQZ_INT_TEXT_TARGETS(X, TINYINT) TQZ_INT_TEXT_TARGETS(X, UTINYINT) TQZ_INT_TEXT_TARGETS(X, SHORT)             \
  TQZ_INT_TEXT_TARGETS(X, USHORT) TQZ_INT_TEXT_TARGETS(X, LONG) TQZ_INT_TEXT_TARGETS(X, ULONG)                  \
  TQZ_INT_TEXT_TARGETS(X, BIGINT) TQZ_INT_TEXT_TARGETS(X, UBIGINT)                                              \
  X(TINYINT, SMALLINT) X(TINYINT, INTEGER) X(TINYINT, BIGINT) X(UTINYINT, SMALLINT) X(UTINYINT, INTEGER)        \
  X(UTINYINT, BIGINT) X(SHORT, SMALLINT) X(SHORT, INTEGER) X(SHORT, BIGINT) X(USHORT, SMALLINT)                 \
  X(USHORT, INTEGER) X(USHORT, BIGINT) X(LONG, SMALLINT) X(LONG, BIGINT) X(ULONG, SMALLINT) X(ULONG, INTEGER)   \
  X(ULONG, BIGINT) X(BIGINT, SMALLINT) X(BIGINT, INTEGER) X(UBIGINT, SMALLINT) X(UBIGINT, INTEGER)              \
  X(UBIGINT, BIGINT)
// The C BINARY row: the caller's bytes framed as each host type.
#define TQZ_BINARY_MEMBERS(X)                                                                                  \
  X(BINARY, CHAR) X(BINARY, VARCHAR) X(BINARY, GRAPHIC) X(BINARY, VARGRAPHIC) X(BINARY, SMALLINT)              \
  X(BINARY, SMALLINT_WITH_SCALE) X(BINARY, INTEGER) X(BINARY, INTEGER_WITH_SCALE) X(BINARY, BIGINT)            \
  X(BINARY, PACKED_DEC) X(BINARY, ZONED_DEC) X(BINARY, FLOAT) X(BINARY, DATE) X(BINARY, TIME)                  \
  X(BINARY, TIMESTAMP) X(BINARY, DECFLOAT) X(BINARY, BLOB) X(BINARY, BINARY) X(BINARY, CLOB) X(BINARY, DBCLOB) \
  X(BINARY, VARBINARY)
// The date, time and timestamp structures: text targets and the host
// date/time types.
#define TQZ_DATETIME_TEXT_TARGETS(X, F) \
  X(F, CHAR) X(F, VARCHAR) X(F, GRAPHIC) X(F, VARGRAPHIC) X(F, CLOB) X(F, DBCLOB) X(F, TIMESTAMP)
#define TQZ_DATETIME_MEMBERS(X)                                                                       \
  TQZ_DATETIME_TEXT_TARGETS(X, TYPE_DATE) TQZ_DATETIME_TEXT_TARGETS(X, TYPE_TIME)                    \
  TQZ_DATETIME_TEXT_TARGETS(X, TYPE_TIMESTAMP) X(TYPE_DATE, DATE) X(TYPE_TIME, TIME) X(TYPE_TIMESTAMP, DATE) \
  X(TYPE_TIMESTAMP, TIME)

TQZ_TEXT_TARGETS(TQZ_DECLARE_C_TO_SQL, CHAR)
TQZ_TEXT_TARGETS(TQZ_DECLARE_C_TO_SQL, WCHAR)
TQZ_NUMBER_BOOLEAN_TARGETS(TQZ_DECLARE_C_TO_SQL, BIT)
TQZ_NUMBER_BOOLEAN_TARGETS(TQZ_DECLARE_C_TO_SQL, NUMERIC)
TQZ_NUMBER_TARGETS(TQZ_DECLARE_C_TO_SQL, FLOAT)
TQZ_NUMBER_TARGETS(TQZ_DECLARE_C_TO_SQL, DOUBLE)
TQZ_INT_MEMBERS(TQZ_DECLARE_C_TO_SQL)
TQZ_DECLARE_C_TO_SQL(ULONG, LOCATOR)
TQZ_BINARY_MEMBERS(TQZ_DECLARE_C_TO_SQL)
TQZ_DATETIME_MEMBERS(TQZ_DECLARE_C_TO_SQL)
TQZ_DECLARE_C_TO_SQL(DATAXFER, ZONED_DEC)

namespace tqz::hostconv {

// arrayCtoSQL[cType - 1][row - 1]: the member for a C type and host row.
extern const ConvMember arrayCtoSQL[kCTypeCount][kHostRowCount];

}  // namespace tqz::hostconv

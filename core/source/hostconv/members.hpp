#pragma once
// The conversion members from host types to C types, one per pair, named
// tqzConv_SQLVELK_<host type>_to_C_<C type>, and the dispatch table that
// chooses them. Internal to the library: callers go through tqzDbConvSQLtoC.
#include "hostconv/conv_types.hpp"

#define TQZ_CONV_MEMBER(name)                                                                                \
  std::uint32_t name([[maybe_unused]] const unsigned char* src, [[maybe_unused]] unsigned char* dst,        \
                     [[maybe_unused]] std::uint64_t srcLen, [[maybe_unused]] std::uint64_t dstLen,          \
                     [[maybe_unused]] const TqzDbColInfo& srcCol, [[maybe_unused]] const TqzDbColInfo& dstCol, \
                     [[maybe_unused]] std::uint64_t& outLen, [[maybe_unused]] PiNlConversionDetail* detail, \
                     [[maybe_unused]] const TqzDbConvInfo& info)

#define TQZ_SQL_TO_C(FAMILY, CTYPE) tqzConv_SQLVELK_##FAMILY##_to_C_##CTYPE
#define TQZ_DECLARE_SQL_TO_C(FAMILY, CTYPE) TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, CTYPE));

// The C types 1-18 (all but DATAXFER), and the same without the date/time
// structures (1-15).
#define TQZ_C_TYPES_1_15(X, F)                                                                     \
  X(F, CHAR) X(F, WCHAR) X(F, BIT) X(F, NUMERIC) X(F, UTINYINT) X(F, TINYINT) X(F, USHORT) X(F, SHORT) \
  X(F, ULONG) X(F, LONG) X(F, BIGINT) X(F, UBIGINT) X(F, FLOAT) X(F, DOUBLE) X(F, BINARY)
#define TQZ_C_TYPES_1_18(X, F) TQZ_C_TYPES_1_15(X, F) X(F, TYPE_DATE) X(F, TYPE_TIME) X(F, TYPE_TIMESTAMP)

// Character and graphic families: every C type 1-18.
TQZ_C_TYPES_1_18(TQZ_DECLARE_SQL_TO_C, CHAR)
TQZ_C_TYPES_1_18(TQZ_DECLARE_SQL_TO_C, VARCHAR)
TQZ_C_TYPES_1_18(TQZ_DECLARE_SQL_TO_C, CLOB)
TQZ_C_TYPES_1_18(TQZ_DECLARE_SQL_TO_C, GRAPHIC)
TQZ_C_TYPES_1_18(TQZ_DECLARE_SQL_TO_C, VARGRAPHIC)
TQZ_C_TYPES_1_18(TQZ_DECLARE_SQL_TO_C, DBCLOB)
TQZ_DECLARE_SQL_TO_C(VARCHAR, DATAXFER)

// Numeric families: C types 1-15 (the same-width integer of SMALLINT,
// INTEGER and BIGINT is a byte swap and has no member of its own).
TQZ_C_TYPES_1_15(TQZ_DECLARE_SQL_TO_C, SMALLINT_WITH_SCALE)
TQZ_C_TYPES_1_15(TQZ_DECLARE_SQL_TO_C, INTEGER_WITH_SCALE)
TQZ_C_TYPES_1_15(TQZ_DECLARE_SQL_TO_C, PACKED_DEC)
TQZ_C_TYPES_1_15(TQZ_DECLARE_SQL_TO_C, ZONED_DEC)
TQZ_C_TYPES_1_15(TQZ_DECLARE_SQL_TO_C, FLOAT)
TQZ_DECLARE_SQL_TO_C(ZONED_DEC, ZONED)
TQZ_C_TYPES_1_15(TQZ_DECLARE_SQL_TO_C, DECFLOAT)

#define TQZ_INT_ROW_TYPES(X, F)                                                                          \
  X(F, CHAR) X(F, WCHAR) X(F, BIT) X(F, NUMERIC) X(F, UTINYINT) X(F, TINYINT) X(F, USHORT) X(F, ULONG) \
  X(F, UBIGINT) X(F, FLOAT) X(F, DOUBLE) X(F, BINARY)
TQZ_INT_ROW_TYPES(TQZ_DECLARE_SQL_TO_C, SMALLINT)
TQZ_DECLARE_SQL_TO_C(SMALLINT, LONG)
TQZ_DECLARE_SQL_TO_C(SMALLINT, BIGINT)
TQZ_INT_ROW_TYPES(TQZ_DECLARE_SQL_TO_C, INTEGER)
TQZ_DECLARE_SQL_TO_C(INTEGER, SHORT)
TQZ_DECLARE_SQL_TO_C(INTEGER, BIGINT)
TQZ_INT_ROW_TYPES(TQZ_DECLARE_SQL_TO_C, BIGINT)
TQZ_DECLARE_SQL_TO_C(BIGINT, SHORT)
TQZ_DECLARE_SQL_TO_C(BIGINT, LONG)

// BLOB and BOOLEAN.
TQZ_DECLARE_SQL_TO_C(BLOB, CHAR)
TQZ_DECLARE_SQL_TO_C(BLOB, WCHAR)
TQZ_DECLARE_SQL_TO_C(BLOB, BINARY)
#define TQZ_BOOLEAN_TYPES(X, F)                                                                          \
  X(F, CHAR) X(F, WCHAR) X(F, BIT) X(F, NUMERIC) X(F, UTINYINT) X(F, TINYINT) X(F, USHORT) X(F, SHORT) \
  X(F, ULONG) X(F, LONG) X(F, UBIGINT) X(F, BIGINT)
TQZ_BOOLEAN_TYPES(TQZ_DECLARE_SQL_TO_C, BOOLEAN)

// Dates, times and timestamps.
TQZ_DECLARE_SQL_TO_C(DATE, CHAR)
TQZ_DECLARE_SQL_TO_C(DATE, WCHAR)
TQZ_DECLARE_SQL_TO_C(DATE, BINARY)
TQZ_DECLARE_SQL_TO_C(DATE, TYPE_DATE)
TQZ_DECLARE_SQL_TO_C(DATE, TYPE_TIMESTAMP)
TQZ_DECLARE_SQL_TO_C(TIME, CHAR)
TQZ_DECLARE_SQL_TO_C(TIME, WCHAR)
TQZ_DECLARE_SQL_TO_C(TIME, BINARY)
TQZ_DECLARE_SQL_TO_C(TIME, TYPE_TIME)
TQZ_DECLARE_SQL_TO_C(TIME, TYPE_TIMESTAMP)
TQZ_DECLARE_SQL_TO_C(TIMESTAMP, CHAR)
TQZ_DECLARE_SQL_TO_C(TIMESTAMP, WCHAR)
TQZ_DECLARE_SQL_TO_C(TIMESTAMP, BINARY)
TQZ_DECLARE_SQL_TO_C(TIMESTAMP, TYPE_DATE)
TQZ_DECLARE_SQL_TO_C(TIMESTAMP, TYPE_TIME)
TQZ_DECLARE_SQL_TO_C(TIMESTAMP, TYPE_TIMESTAMP)

// Shared members: a pair without a conversion (31002), an unknown pair
// (31006; in no table), byte swaps of same-width integers, and host date/time
// text as ASCII for DATAXFER.
TQZ_CONV_MEMBER(tqzConv_Unsupported);
TQZ_CONV_MEMBER(tqzConv_Unknown);
TQZ_CONV_MEMBER(tqzConv_Swap2);
TQZ_CONV_MEMBER(tqzConv_Swap4);
TQZ_CONV_MEMBER(tqzConv_Swap8);
TQZ_CONV_MEMBER(tqzConv_FASTE2A);

namespace tqz::hostconv {

// The host type code and scale to a row 1-30 of the tables; 0 when unknown.
int internalSQLVELKtype(std::int32_t hostType, std::uint16_t scale);

// arraySQLtoC[row - 1][cType - 1]: the member for a host row and C type.
extern const ConvMember arraySQLtoC[kHostRowCount][kCTypeCount];

}  // namespace tqz::hostconv

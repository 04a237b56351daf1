#pragma once
// Application numbers to host fields: the members of arrayCtoSQL whose C
// type is BIT, NUMERIC, one of the eight integers, FLOAT or DOUBLE.
//
// Binary targets get the value, the others its decimal text. Where ODBC
// would have the value arrive changed, it is refused instead:
// - The with-scale integer rows hold value x 10^scale; beyond the field's
//   range is 22003 with nothing stored.
// - FLOAT and DOUBLE: NaN is refused (22003, nothing stored) everywhere but
//   DECFLOAT, which has a NaN of its own, and BOOLEAN; text is the shortest
//   one that reads back to the same value (a FLOAT read as a float); a
//   DOUBLE that a 4-byte host FLOAT cannot hold is 22003. A dropped
//   fraction is truncated silently, as the host's own casts do.
// - NUMERIC: all 128 bits of the magnitude reach the text.
// - A source or a fixed-width target shorter than its type is HY000, nothing
//   written.
#include "odbcconv_tohost.hpp"

// The rows every number reaches with a member of its own.
#define ODBCCONV_TOHOST_NUMBER_TEXT_ROWS(X, C)                                                              \
  X(C, CHAR) X(C, VARCHAR) X(C, GRAPHIC) X(C, VARGRAPHIC) X(C, CLOB) X(C, DBCLOB) X(C, SMALLINT_WITH_SCALE)  \
  X(C, INTEGER_WITH_SCALE) X(C, PACKED_DEC) X(C, ZONED_DEC) X(C, FLOAT) X(C, DECFLOAT)
// ... plus the three binary integers (the same-width one of a signed
// integer is a byte swap, odbcConv_Swap2/4/8).
#define ODBCCONV_TOHOST_NUMBER_ROWS(X, C) \
  ODBCCONV_TOHOST_NUMBER_TEXT_ROWS(X, C) X(C, SMALLINT) X(C, INTEGER) X(C, BIGINT)

#define ODBCCONV_TOHOST_INTEGER_MEMBERS(X)                                                                 \
  ODBCCONV_TOHOST_NUMBER_ROWS(X, STINYINT) ODBCCONV_TOHOST_NUMBER_ROWS(X, UTINYINT)                          \
  ODBCCONV_TOHOST_NUMBER_TEXT_ROWS(X, SSHORT) X(SSHORT, INTEGER) X(SSHORT, BIGINT)                           \
  ODBCCONV_TOHOST_NUMBER_ROWS(X, USHORT)                                                                     \
  ODBCCONV_TOHOST_NUMBER_TEXT_ROWS(X, SLONG) X(SLONG, SMALLINT) X(SLONG, BIGINT)                             \
  ODBCCONV_TOHOST_NUMBER_ROWS(X, ULONG)                                                                      \
  ODBCCONV_TOHOST_NUMBER_TEXT_ROWS(X, SBIGINT) X(SBIGINT, SMALLINT) X(SBIGINT, INTEGER)                      \
  ODBCCONV_TOHOST_NUMBER_ROWS(X, UBIGINT)                                                                    \
  X(UTINYINT, BOOLEAN) X(USHORT, BOOLEAN) X(ULONG, BOOLEAN) X(UBIGINT, BOOLEAN)

#define ODBCCONV_TOHOST_OTHER_NUMBER_MEMBERS(X)                                                            \
  ODBCCONV_TOHOST_NUMBER_ROWS(X, BIT) ODBCCONV_TOHOST_NUMBER_ROWS(X, NUMERIC)                                \
  ODBCCONV_TOHOST_NUMBER_ROWS(X, FLOAT) X(FLOAT, BOOLEAN) ODBCCONV_TOHOST_NUMBER_ROWS(X, DOUBLE)             \
  X(DOUBLE, BOOLEAN)


namespace odbcconv {

// The member of these families for a C name and host name, or
// odbcConv_Unsupported.
constexpr ConvMember toHostFromNumber(CName c, HName host) {
#define ODBCCONV_TOHOST_NUMBER_PICK(C, H) \
  if (c == CName::C && host == HName::H) return odbcConv_C_##C##_to_SQLVELK_##H;
  ODBCCONV_TOHOST_INTEGER_MEMBERS(ODBCCONV_TOHOST_NUMBER_PICK)
  ODBCCONV_TOHOST_OTHER_NUMBER_MEMBERS(ODBCCONV_TOHOST_NUMBER_PICK)
#undef ODBCCONV_TOHOST_NUMBER_PICK
  return odbcConv_Unsupported;
}

}  // namespace odbcconv

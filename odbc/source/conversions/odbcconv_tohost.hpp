#pragma once
// Application values to host fields: the members of arrayCtoSQL named
// odbcConv_C_<C type>_to_SQLVELK_<host>, one family per C type.
//
// Every member writes into the parameter's slot: for the varying rows the
// data goes behind the length prefix (2 bytes for VARCHAR and VARGRAPHIC, 4
// for the LOB and XML rows) and the post-step writes the prefix; the target
// length is the room of the data area behind any prefix.
//
// By ODBC's rules a value that would arrive cut or guessed is refused:
// - Text: more than the field holds is 22001 (trailing pad of the text
//   gives way first); hexadecimal text must be whole pairs of hex digits
//   (22018) and no more bytes than the field (22001); a BOOLEAN takes one
//   of twelve words (1 0 t f y n true false yes no on off, any case).
// - C BINARY: bytes longer than the field are 22001; into a fixed-width
//   integer field only bytes of exactly its width are taken (22003 else,
//   nothing written).
// - Date, time and timestamp structures: a structure that is no date or
//   time is 22007 into the host's date and time fields and 22008 into text,
//   nothing written; a dropped non-zero time part (into DATE) or fraction
//   (into TIME, or past the digits of a TIMESTAMP field) is 22008, nothing
//   written; text longer than a character field is 22001.
#include "odbcconv.hpp"
#include "odbcconv_cells.hpp"
#include "odbcconv_members.hpp"

// The members of each family, as the cell rules see them (odbcconv_plugins.hpp);
// the functions are declared by name in odbcconv_members.hpp.
#define ODBCCONV_TOHOST_BINARY_MEMBERS(X)                                                                 \
  X(BINARY, CHAR) X(BINARY, VARCHAR) X(BINARY, GRAPHIC) X(BINARY, VARGRAPHIC) X(BINARY, SMALLINT)          \
  X(BINARY, SMALLINT_WITH_SCALE) X(BINARY, INTEGER) X(BINARY, INTEGER_WITH_SCALE) X(BINARY, BIGINT)        \
  X(BINARY, PACKED_DEC) X(BINARY, ZONED_DEC) X(BINARY, FLOAT) X(BINARY, BLOB) X(BINARY, CLOB)              \
  X(BINARY, DBCLOB) X(BINARY, DATE) X(BINARY, TIME) X(BINARY, TIMESTAMP) X(BINARY, BINARY)                 \
  X(BINARY, DECFLOAT) X(BINARY, XML) X(BINARY, BOOLEAN)

// Text (C CHAR, C WCHAR) into the character, graphic, LOB, binary and
// BOOLEAN rows.
#define ODBCCONV_TOHOST_TEXT_ROWS(X, C)                                                                   \
  X(C, CHAR) X(C, VARCHAR) X(C, GRAPHIC) X(C, VARGRAPHIC) X(C, CLOB) X(C, DBCLOB) X(C, XML) X(C, BLOB)     \
  X(C, BINARY) X(C, BOOLEAN) X(C, SMALLINT) X(C, INTEGER) X(C, BIGINT) X(C, SMALLINT_WITH_SCALE)             \
  X(C, INTEGER_WITH_SCALE) X(C, PACKED_DEC) X(C, ZONED_DEC) X(C, FLOAT) X(C, DECFLOAT) X(C, DATE) X(C, TIME)      \
  X(C, TIMESTAMP)
#define ODBCCONV_TOHOST_TEXT_MEMBERS(X) ODBCCONV_TOHOST_TEXT_ROWS(X, CHAR) ODBCCONV_TOHOST_TEXT_ROWS(X, WCHAR)

// The text and graphic rows every date/time structure reaches.
#define ODBCCONV_TOHOST_DATETIME_TEXT(X, C) \
  X(C, CHAR) X(C, VARCHAR) X(C, GRAPHIC) X(C, VARGRAPHIC) X(C, CLOB) X(C, DBCLOB) X(C, TIMESTAMP)

#define ODBCCONV_TOHOST_DATETIME_MEMBERS(X)                                            \
  ODBCCONV_TOHOST_DATETIME_TEXT(X, TYPE_DATE) X(TYPE_DATE, DATE)                       \
  ODBCCONV_TOHOST_DATETIME_TEXT(X, TYPE_TIME) X(TYPE_TIME, TIME)                       \
  ODBCCONV_TOHOST_DATETIME_TEXT(X, TYPE_TIMESTAMP) X(TYPE_TIMESTAMP, DATE) X(TYPE_TIMESTAMP, TIME)


namespace odbcconv {

// The member of these families for a C name and host name, or
// odbcConv_Unsupported.
constexpr ConvMember toHostFromC(CName c, HName host) {
#define ODBCCONV_TOHOST_PICK(C, H) \
  if (c == CName::C && host == HName::H) return odbcConv_C_##C##_to_SQLVELK_##H;
  ODBCCONV_TOHOST_TEXT_MEMBERS(ODBCCONV_TOHOST_PICK)
  ODBCCONV_TOHOST_BINARY_MEMBERS(ODBCCONV_TOHOST_PICK)
  ODBCCONV_TOHOST_DATETIME_MEMBERS(ODBCCONV_TOHOST_PICK)
#undef ODBCCONV_TOHOST_PICK
  return odbcConv_Unsupported;
}

// Today's local date, as the TIME structure into a host TIMESTAMP takes it.
// Tests replace the clock (nullptr restores the system's).
struct LocalDate {
  int year;
  int month;
  int day;
};
using TodaySource = LocalDate (*)();
void setTodaySource(TodaySource source);
LocalDate todayLocal();

}  // namespace odbcconv

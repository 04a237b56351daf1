#pragma once
// Which member serves each cell of the two conversion tables, by name: the
// row and column rules of the dispatch, kept apart from the function
// addresses so that a cell names its member whether or not its family is
// built yet (odbcconv_plugins.hpp turns the names into addresses).
//
// Host to C members are odbcConv_SQLVELK_<host>_to_C_<C type>, C to host
// members odbcConv_C_<C type>_to_SQLVELK_<host>. The ODBC 2 columns
// SQL_C_TINYINT, SQL_C_SHORT and SQL_C_LONG are served by the members of
// their signed forms.
#include <cstdint>
#include <string>

#include "odbcconv.hpp"

namespace odbcconv {

// The C type part of a member's name.
enum class CName : std::uint8_t {
  None,
  CHAR,
  WCHAR,
  BIT,
  NUMERIC,
  STINYINT,
  UTINYINT,
  SSHORT,
  USHORT,
  SLONG,
  ULONG,
  SBIGINT,
  UBIGINT,
  FLOAT,
  DOUBLE,
  BINARY,
  TYPE_DATE,
  TYPE_TIME,
  TYPE_TIMESTAMP,
};

// The host type part of a member's name.
enum class HName : std::uint8_t {
  None,
  CHAR,
  VARCHAR,
  GRAPHIC,
  VARGRAPHIC,
  SMALLINT,
  SMALLINT_WITH_SCALE,
  INTEGER,
  INTEGER_WITH_SCALE,
  BIGINT,
  PACKED_DEC,
  ZONED_DEC,
  FLOAT,
  BLOB,
  CLOB,
  DBCLOB,
  DATE,
  TIME,
  TIMESTAMP,
  BINARY,
  VARGRAPHIC_FAKE,
  DECFLOAT,
  XML,
  BOOLEAN,
};

// One cell: a shared member, or a family member named by its host and C parts.
struct Cell {
  enum Kind : std::uint8_t { Unknown, UnknownCType, Unsupported, Swap2, Swap4, Swap8, Member };
  Kind kind = Unsupported;
  HName host = HName::None;
  CName c = CName::None;
};

// The member name of a C column (columns 7, 10 and 13 take their signed forms).
constexpr CName cNameOfColumn(int column) {
  constexpr CName names[kCColumns] = {
      CName::None,      CName::CHAR,      CName::WCHAR,     CName::BIT,     CName::NUMERIC,   CName::STINYINT,
      CName::UTINYINT,  CName::STINYINT,  CName::SSHORT,    CName::USHORT,  CName::SSHORT,    CName::SLONG,
      CName::ULONG,     CName::SLONG,     CName::SBIGINT,   CName::UBIGINT, CName::FLOAT,     CName::DOUBLE,
      CName::BINARY,    CName::TYPE_DATE, CName::TYPE_TIME, CName::TYPE_TIMESTAMP};
  return column >= 0 && column < kCColumns ? names[column] : CName::None;
}

constexpr bool isDateTimeColumn(CName c) {
  return c == CName::TYPE_DATE || c == CName::TYPE_TIME || c == CName::TYPE_TIMESTAMP;
}
constexpr bool isTextOrBinary(CName c) { return c == CName::CHAR || c == CName::WCHAR || c == CName::BINARY; }
// The integer, FLOAT and DOUBLE columns 5 to 17.
constexpr bool isNumberColumn(CName c) { return c >= CName::STINYINT && c <= CName::DOUBLE; }

// The family that serves a host row as the source of a host to C member.
constexpr HName sqlToCFamilyOfRow(int row) {
  switch (row) {
    case 1: case 2: case 3: case 17: case 18: case 24: case 25: case 26: case 27: return HName::CHAR;
    case 4: case 5: case 6: case 19: case 20: return HName::GRAPHIC;
    case 7: return HName::SMALLINT;
    case 8: return HName::SMALLINT_WITH_SCALE;
    case 9: return HName::INTEGER;
    case 10: return HName::INTEGER_WITH_SCALE;
    case 11: return HName::BIGINT;
    case 12: return HName::PACKED_DEC;
    case 13: return HName::ZONED_DEC;
    case 14: return HName::FLOAT;
    case 15: case 16: return HName::BLOB;
    case 21: return HName::DATE;
    case 22: return HName::TIME;
    case 23: return HName::TIMESTAMP;
    case 28: return HName::VARGRAPHIC_FAKE;
    case 29: return HName::DECFLOAT;
    case 30: case 31: return HName::XML;
    case 32: return HName::BOOLEAN;
    default: return HName::None;
  }
}

// The host part of the name of a C to host member for a host row (row 26
// depends on the C type: see cToSqlCell).
constexpr HName cToSqlHostOfRow(int row) {
  switch (row) {
    case 1: return HName::CHAR;
    case 2: case 3: case 24: case 25: case 27: return HName::VARCHAR;
    case 4: return HName::GRAPHIC;
    case 5: case 6: return HName::VARGRAPHIC;
    case 7: return HName::SMALLINT;
    case 8: return HName::SMALLINT_WITH_SCALE;
    case 9: return HName::INTEGER;
    case 10: return HName::INTEGER_WITH_SCALE;
    case 11: return HName::BIGINT;
    case 12: return HName::PACKED_DEC;
    case 13: return HName::ZONED_DEC;
    case 14: return HName::FLOAT;
    case 15: case 16: return HName::BLOB;
    case 17: case 18: return HName::CLOB;
    case 19: case 20: return HName::DBCLOB;
    case 21: return HName::DATE;
    case 22: return HName::TIME;
    case 23: return HName::TIMESTAMP;
    case 26: return HName::BINARY;
    case 29: return HName::DECFLOAT;
    case 30: case 31: return HName::XML;
    case 32: return HName::BOOLEAN;
    default: return HName::None;
  }
}

constexpr Cell member(HName host, CName c) { return Cell{Cell::Member, host, c}; }
constexpr Cell shared(Cell::Kind kind) { return Cell{kind, HName::None, CName::None}; }

// The cell of arraySQLtoC[row * 22 + column].
constexpr Cell sqlToCCell(int row, int column) {
  const CName c = cNameOfColumn(column);
  if (c == CName::None) return shared(Cell::UnknownCType);
  const HName family = sqlToCFamilyOfRow(row);
  const Cell own = member(family, c);
  const Cell unsupported = shared(Cell::Unsupported);
  const bool dateTime = isDateTimeColumn(c);
  switch (family) {
    case HName::None:
      return shared(Cell::Unknown);
    case HName::CHAR:
    case HName::GRAPHIC:
      return own;
    case HName::SMALLINT:
      if (c == CName::SSHORT) return shared(Cell::Swap2);
      return dateTime ? unsupported : own;
    case HName::INTEGER:
      if (c == CName::SLONG) return shared(Cell::Swap4);
      return dateTime ? unsupported : own;
    case HName::BIGINT:
      if (c == CName::SBIGINT) return shared(Cell::Swap8);
      return dateTime ? unsupported : own;
    case HName::SMALLINT_WITH_SCALE:
    case HName::INTEGER_WITH_SCALE:
    case HName::PACKED_DEC:
    case HName::ZONED_DEC:
    case HName::FLOAT:
    case HName::DECFLOAT:
      return dateTime ? unsupported : own;
    case HName::BLOB:
    case HName::VARGRAPHIC_FAKE:
      return isTextOrBinary(c) ? own : unsupported;
    case HName::DATE:
      return isTextOrBinary(c) || c == CName::TYPE_DATE || c == CName::TYPE_TIMESTAMP ? own : unsupported;
    case HName::TIME:
      return isTextOrBinary(c) || c == CName::TYPE_TIME || c == CName::TYPE_TIMESTAMP ? own : unsupported;
    case HName::TIMESTAMP:
      return isTextOrBinary(c) || dateTime ? own : unsupported;
    case HName::XML:
      if (c == CName::CHAR || c == CName::WCHAR) return own;
      return c == CName::BINARY ? member(HName::CHAR, CName::BINARY) : unsupported;
    case HName::BOOLEAN:
      if (c == CName::CHAR || c == CName::WCHAR) return own;
      if (c == CName::BIT || isNumberColumn(c) || c == CName::BINARY) return member(HName::CHAR, c);
      return unsupported;
    default:
      return unsupported;
  }
}

// The unsigned C type of the same width (the BOOLEAN members of the integers).
constexpr CName unsignedOfSameWidth(CName c) {
  switch (c) {
    case CName::STINYINT: case CName::UTINYINT: return CName::UTINYINT;
    case CName::SSHORT: case CName::USHORT: return CName::USHORT;
    case CName::SLONG: case CName::ULONG: return CName::ULONG;
    case CName::SBIGINT: case CName::UBIGINT: return CName::UBIGINT;
    default: return c;
  }
}

// The cell of arrayCtoSQL[column * 33 + row].
constexpr Cell cToSqlCell(int column, int row) {
  const CName c = cNameOfColumn(column);
  if (c == CName::None) return shared(Cell::UnknownCType);
  HName host = cToSqlHostOfRow(row);
  if (host == HName::None) return shared(Cell::Unknown);  // rows 0 and 28: never a target
  // Row 26 (fixed binary): the BINARY member of the text and binary C types,
  // the CHAR member of every other one.
  if (host == HName::BINARY && !isTextOrBinary(c)) host = HName::CHAR;
  const Cell own = member(host, c);
  const Cell unsupported = shared(Cell::Unsupported);
  if (isTextOrBinary(c)) return own;

  const bool textOrNumberRow = (row >= 1 && row <= 14) || (row >= 24 && row <= 27);
  const bool lobRow = row >= 17 && row <= 20;
  if (isDateTimeColumn(c)) {
    if ((row >= 1 && row <= 6) || (row >= 24 && row <= 27) || lobRow) return own;
    if (row == 21) return c == CName::TYPE_TIME ? unsupported : own;
    if (row == 22) return c == CName::TYPE_DATE ? unsupported : own;
    if (row == 23) return own;
    return unsupported;
  }
  // BIT, NUMERIC, the integers, FLOAT and DOUBLE.
  if (textOrNumberRow) {
    if (row == 7 && c == CName::SSHORT) return shared(Cell::Swap2);
    if (row == 9 && c == CName::SLONG) return shared(Cell::Swap4);
    if (row == 11 && c == CName::SBIGINT) return shared(Cell::Swap8);
    return own;
  }
  if (lobRow || row == 29) return own;
  if (row == 32) {
    if (c == CName::BIT) return member(HName::CHAR, CName::BIT);
    if (c == CName::NUMERIC) return unsupported;
    return member(HName::BOOLEAN, unsignedOfSameWidth(c));
  }
  return unsupported;  // rows 15, 16, 21 to 23, 30, 31
}

// Names as the code has them.
const char* cNameText(CName c);
const char* hNameText(HName h);
// The member's full name ("odbcConv_SQLVELK_CHAR_to_C_SLONG", "odbcConv_Swap4").
std::string sqlToCMemberName(const Cell& cell);
std::string cToSqlMemberName(const Cell& cell);

}  // namespace odbcconv

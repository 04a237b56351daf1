// Type rules: validity, lengths and defaults of C, ODBC SQL and host types.
#include "odbcconv_types.hpp"

#include <sqlext.h>

#include "odbcconv.hpp"
#include "odbcconv_column.hpp"

namespace odbcconv {

// Answers questions about C, ODBC SQL and host type codes by switches over constants, so no call
// depends on an earlier one. A column's default C type starts in the getDefaultCType overload that
// takes a COLUMN_INFO, which sends the code to the ODBC or the host helper; the ODBC helper falls
// back on the plain overload for codes that need nothing from the column. The order of this table
// is itself a result, since internalSQLtype returns index plus one: SQL_CHAR gives 1, SQL_BIGINT
// 13 and XML 23. Moving an entry renumbers the types behind it.
const std::int16_t SQL_Types[kSqlTypeCount] = {
    SQL_CHAR,        SQL_VARCHAR,   SQL_LONGVARCHAR, SQL_WCHAR,   SQL_WVARCHAR, SQL_WLONGVARCHAR,
    SQL_DECIMAL,     SQL_NUMERIC,   SQL_BIT,         SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER,
    SQL_BIGINT,      SQL_REAL,      SQL_FLOAT,       SQL_DOUBLE,  SQL_BINARY,   SQL_VARBINARY,
    SQL_LONGVARBINARY, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, -370 /* XML */};

namespace {

constexpr std::int16_t kArdType = -99;  // SQL_ARD_TYPE
// The negative ODBC codes, such as SQL_WCHAR, fall below this bound too; the lowest host code
// handled here is 384.
constexpr int kLastOdbcSqlCode = 383;   // above: a host type code

bool isUtf16(std::uint16_t ccsid) { return ccsid == 1200 || ccsid == 13488; }

// Each type tests its own bit, so a mask of 5 turns dates and timestamps into SQL_C_CHAR and
// leaves times as they are.
std::int16_t dateTimeDefault(std::int16_t cType, std::uint32_t mask, std::uint32_t bit) {
  return (mask & bit) != 0 ? SQL_C_CHAR : cType;
}

// Default C type of a host type code (the nullable twin as its type).
std::int16_t hostDefault(int code, const COLUMN_INFO& column, bool wide, std::uint32_t mask) {
  // Clearing the lowest bit folds a nullable code onto its even twin, 497 to 496 for example, so a
  // case label here must be even to be reached.
  switch (code & ~1) {
    case 384: return dateTimeDefault(SQL_C_TYPE_DATE, mask, kDateToChar);
    case 388: return dateTimeDefault(SQL_C_TYPE_TIME, mask, kTimeToChar);
    case 392: return dateTimeDefault(SQL_C_TYPE_TIMESTAMP, mask, kTimestampToChar);
    case 404: case 960: case 904:
    case 908: case 912:  // VARBINARY and BINARY take ODBC's default for binary data
      return SQL_C_BINARY;
    case 408: case 448: case 452: case 456: case 964:
      // CCSID 65535 marks data that is not to be converted, so its bytes go out as binary even
      // though the column has a character type.
      return column.ccsid == 65535 ? SQL_C_BINARY : SQL_C_CHAR;
    case 412: case 464: case 468: case 472: case 968:
      return isUtf16(column.ccsid) && wide ? SQL_C_WCHAR : SQL_C_CHAR;
    // One host code covers both floating-point sizes; only the column's length tells the 4-byte
    // form from the 8-byte one.
    case 480: return column.length == 4 ? SQL_C_FLOAT : SQL_C_DOUBLE;
    case 492: return SQL_C_SBIGINT;
    case 496: return SQL_C_SLONG;
    case 500: return SQL_C_SSHORT;
    case 2436: return SQL_C_BIT;
    case 988: case 2452:
      // The wide test comes first and wins when both fields have bits set. Without `wide` the low
      // bits of xmlWideKinds do not count, and the choice falls to binary or narrow text.
      if ((column.xmlWideKinds & 0x0F) != 0 && wide) return SQL_C_WCHAR;
      return (column.xmlBinaryKinds & 0x03) != 0 ? SQL_C_BINARY : SQL_C_CHAR;
    default:  // packed, zoned, DATALINK, DECFLOAT ...
      return SQL_C_CHAR;
  }
}

// Default C type of an ODBC SQL type read from a column record.
std::int16_t columnSqlDefault(int code, const COLUMN_INFO& column, bool wide, std::uint32_t mask) {
  switch (code) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
      return column.ccsid == 65535 ? SQL_C_BINARY : SQL_C_CHAR;
    case SQL_DECIMAL:
      if (column.precision == 0) return SQL_C_CHAR;
      // With `wide` off, precision 9 and scale 2 give SQL_C_NUMERIC, while precision 9 and scale 0
      // give SQL_C_CHAR. With `wide` on, both are text.
      return column.scale != 0 && !wide ? SQL_C_NUMERIC : SQL_C_CHAR;
    case SQL_NUMERIC:
      return SQL_C_CHAR;
    case 100:
      return isUtf16(column.ccsid) && wide ? SQL_C_WCHAR : SQL_C_CHAR;
    default:
      // The CCSID plays no part from here on: SQL_WCHAR, for one, follows `wide` alone.
      return getDefaultCType(static_cast<std::int16_t>(code), wide, mask);
  }
}

}  // namespace

bool isValidCType(std::int16_t cType) { return internalCtype(cType) != 0; }

// The ODBC 2 codes SQL_DATE, SQL_TIME and SQL_TIMESTAMP are not in the table and give 0, although
// getDefaultCType knows them.
int internalSQLtype(std::int16_t sqlType) {
  for (int i = 0; i < kSqlTypeCount; ++i) {
    if (SQL_Types[i] == sqlType) return i + 1;
  }
  return 0;
}

bool isValidSQLType(std::int16_t sqlType) { return internalSQLtype(sqlType) != 0; }

// Lists the same types as getCTypeLength gives a number for; a type added to one must be added to
// the other, or a fixed type would report kUnbounded.
bool isCTypeFixedLength(std::int16_t cType) {
  switch (cType) {
    case SQL_C_UTINYINT: case SQL_C_UBIGINT: case SQL_C_STINYINT: case SQL_C_SBIGINT:
    case SQL_C_ULONG: case SQL_C_USHORT: case SQL_C_SLONG: case SQL_C_SSHORT:
    case SQL_C_BIT: case SQL_C_TINYINT: case SQL_C_NUMERIC: case SQL_C_LONG: case SQL_C_SHORT:
    case SQL_C_FLOAT: case SQL_C_DOUBLE:
    case SQL_C_TYPE_DATE: case SQL_C_TYPE_TIME: case SQL_C_TYPE_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

// Decimal, date, time and timestamp types are not fixed here, even though getSQLTypeLength returns
// a number for them.
bool isSQLTypeFixedLength(std::int16_t sqlType) {
  switch (sqlType) {
    case SQL_BIT: case SQL_TINYINT: case SQL_BIGINT: case SQL_INTEGER: case SQL_SMALLINT:
    case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE:
      return true;
    default:
      return false;
  }
}

bool isSQLVELKTypeFixedLength(std::int16_t hostType) {
  return hostType == 492 || hostType == 496 || hostType == 500 || hostType == 392;
}

std::uint32_t getCTypeLength(std::int16_t cType) {
  switch (cType) {
    case SQL_C_UTINYINT: case SQL_C_STINYINT: case SQL_C_BIT: case SQL_C_TINYINT: return 1;
    case SQL_C_USHORT: case SQL_C_SSHORT: case SQL_C_SHORT: return 2;
    case SQL_C_ULONG: case SQL_C_SLONG: case SQL_C_LONG: case SQL_C_FLOAT: return 4;
    case SQL_C_UBIGINT: case SQL_C_SBIGINT: case SQL_C_DOUBLE: return 8;
    // These are the sizes of the ODBC structures: a numeric is precision, scale and sign at one
    // byte each plus 16 value bytes, and a timestamp is six 2-byte fields plus a 4-byte fraction.
    case SQL_C_NUMERIC: return 19;
    case SQL_C_TYPE_DATE: case SQL_C_TYPE_TIME: return 6;
    case SQL_C_TYPE_TIMESTAMP: return 16;
    default: return kUnbounded;
  }
}

std::uint32_t getSQLTypeLength(std::int16_t sqlType) {
  switch (sqlType) {
    case SQL_WLONGVARCHAR: return 2147483646u;
    case SQL_WVARCHAR: case SQL_VARBINARY: case SQL_VARCHAR: return 32740;
    case SQL_WCHAR: case SQL_BINARY: case SQL_CHAR: return 32766;
    case SQL_BIT: case SQL_TINYINT: return 1;
    case SQL_SMALLINT: return 2;
    case SQL_INTEGER: case SQL_REAL: return 4;
    case SQL_BIGINT: case SQL_FLOAT: case SQL_DOUBLE: case SQL_TYPE_TIME: return 8;
    case SQL_TYPE_DATE: return 10;
    // Dates and times are measured as text here, not as C structures: 19 characters up to the
    // seconds, a point and 12 fraction digits make 32.
    case SQL_TYPE_TIMESTAMP: return 32;
    case SQL_NUMERIC: case SQL_DECIMAL: return 63;
    default: return kUnbounded;
  }
}

// Codes are matched as given, so 496 gives 4 but its nullable twin 497 gives kUnbounded.
std::uint32_t getSQLVELKTypeLength(std::int16_t hostType) {
  switch (hostType) {
    case 500: return 2;
    case 496: return 4;
    case 492: case 480: case 388: return 8;
    case 384: return 10;
    case 484: return 16;
    case 488: return 31;
    case 392: return 32;
    case 396: return 32718;
    case 448: case 464: case 100: return 32740;
    case 452: case 468: return 32766;
    default: return kUnbounded;
  }
}

std::int16_t getDefaultCType(std::int16_t sqlType, bool wide, std::uint32_t dateTimeMask) {
  switch (sqlType) {
    case SQL_WLONGVARCHAR: case SQL_WVARCHAR: case SQL_WCHAR: return wide ? SQL_C_WCHAR : SQL_C_CHAR;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TINYINT: return SQL_C_STINYINT;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_LONGVARBINARY: case SQL_VARBINARY: case SQL_BINARY: return SQL_C_BINARY;
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_SMALLINT: return SQL_C_SSHORT;
    case SQL_FLOAT: case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_DATE: case SQL_TYPE_DATE: return dateTimeDefault(SQL_C_TYPE_DATE, dateTimeMask, kDateToChar);
    case SQL_TIME: case SQL_TYPE_TIME: return dateTimeDefault(SQL_C_TYPE_TIME, dateTimeMask, kTimeToChar);
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP:
      return dateTimeDefault(SQL_C_TYPE_TIMESTAMP, dateTimeMask, kTimestampToChar);
    default: return SQL_C_CHAR;
  }
}

std::int16_t getDefaultCType(std::int16_t cType, const COLUMN_INFO& column, bool wide,
                             std::uint32_t dateTimeMask) {
  int code;
  if (cType == SQL_C_DEFAULT) {
    code = column.sqlType;
  } else if (cType == kArdType) {
    code = column.secondType;
  } else {
    // An explicit C type is returned unchecked and the column is not read; validity is
    // isValidCType's question.
    return cType;
  }
  // A column code of 4 (SQL_INTEGER) goes to the ODBC helper and 497 to the host one; both end as
  // SQL_C_SLONG.
  if (code <= kLastOdbcSqlCode) return columnSqlDefault(code, column, wide, dateTimeMask);
  return hostDefault(code, column, wide, dateTimeMask);
}

// The codes returned are all even, the not-nullable forms. Signed and unsigned C types of one size
// share a host type, so the sign must be known from the C type.
std::int16_t getDefaultSQLVELKType(std::int16_t cType) {
  switch (cType) {
    case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_TINYINT: case SQL_C_BIT:
    case SQL_C_SSHORT: case SQL_C_USHORT: case SQL_C_SHORT:
      return 500;
    case SQL_C_SLONG: case SQL_C_ULONG: case SQL_C_LONG: return 496;
    case SQL_C_SBIGINT: case SQL_C_UBIGINT: return 492;
    case SQL_C_NUMERIC: return 488;
    case SQL_C_FLOAT: case SQL_C_DOUBLE: return 480;
    case SQL_C_WCHAR: return 468;
    case SQL_C_TYPE_DATE: return 384;
    case SQL_C_TYPE_TIME: return 388;
    case SQL_C_TYPE_TIMESTAMP: return 392;
    // SQL_C_CHAR and SQL_C_BINARY both end here, as does an unknown type.
    default: return 452;
  }
}

std::int16_t getDefaultSQLType(std::int16_t cType) {
  switch (cType) {
    case SQL_C_UTINYINT: case SQL_C_STINYINT: case SQL_C_TINYINT: return SQL_TINYINT;
    case SQL_C_UBIGINT: case SQL_C_SBIGINT: return SQL_BIGINT;
    case SQL_C_ULONG: case SQL_C_SLONG: case SQL_C_LONG: return SQL_INTEGER;
    case SQL_C_USHORT: case SQL_C_SSHORT: case SQL_C_SHORT: return SQL_SMALLINT;
    case SQL_C_WCHAR: return SQL_WCHAR;
    case SQL_C_BIT: return SQL_BIT;
    case SQL_C_BINARY: return SQL_BINARY;
    case SQL_C_NUMERIC: return SQL_NUMERIC;
    // SQL_FLOAT is a double-precision type in ODBC, 8 bytes in getSQLTypeLength, so the 4-byte C
    // float pairs with SQL_REAL.
    case SQL_C_FLOAT: return SQL_REAL;
    case SQL_C_DOUBLE: return SQL_DOUBLE;
    case SQL_C_TYPE_DATE: return SQL_TYPE_DATE;
    case SQL_C_TYPE_TIME: return SQL_TYPE_TIME;
    case SQL_C_TYPE_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
    default: return SQL_CHAR;
  }
}

}  // namespace odbcconv

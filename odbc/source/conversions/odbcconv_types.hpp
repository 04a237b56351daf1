#pragma once
// What the driver accepts and assumes about ODBC C types, ODBC SQL types and
// host SQL types: validity, fixed length, byte lengths, terminator lengths,
// and the default type on the other side when the application leaves it
// open (SQL_C_DEFAULT, SQL_ARD_TYPE, a parameter bound with only a C type).
// Pure functions; the descriptor, statement and catalog layers ask them.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>

struct COLUMN_INFO;

namespace odbcconv {

// The ODBC SQL types the driver accepts, in their fixed order.
constexpr int kSqlTypeCount = 23;
extern const std::int16_t SQL_Types[kSqlTypeCount];

// Unbounded length.
constexpr std::uint32_t kUnbounded = 2147483647u;

bool isValidCType(std::int16_t cType);
bool isValidSQLType(std::int16_t sqlType);
// Position in SQL_Types counted from 1; 0 when absent.
int internalSQLtype(std::int16_t sqlType);

bool isCTypeFixedLength(std::int16_t cType);
bool isSQLTypeFixedLength(std::int16_t sqlType);
// Host codes as given: a nullable (odd) code is not folded.
bool isSQLVELKTypeFixedLength(std::int16_t hostType);

// The byte length of a fixed-length C type; kUnbounded for the others (the
// types isCTypeFixedLength refuses).
std::uint32_t getCTypeLength(std::int16_t cType);
std::uint32_t getSQLTypeLength(std::int16_t sqlType);
std::uint32_t getSQLVELKTypeLength(std::int16_t hostType);
// 1 for SQL_C_CHAR, 2 for SQL_C_WCHAR, 0 for the rest. Inline: asked for
// every column of every fetch.
inline std::uint32_t getNullTerminatorLength(std::int16_t cType) {
  return cType == SQL_C_CHAR ? 1u : cType == SQL_C_WCHAR ? 2u : 0u;
}

// The connection's DATETIMETOCHAR mask: a set bit makes that type default to
// SQL_C_CHAR.
constexpr std::uint32_t kDateToChar = 1;
constexpr std::uint32_t kTimeToChar = 2;
constexpr std::uint32_t kTimestampToChar = 4;

// Default C type of an ODBC SQL type; `wide` picks SQL_C_WCHAR for wide
// character data.
std::int16_t getDefaultCType(std::int16_t sqlType, bool wide, std::uint32_t dateTimeMask);
// The C type itself, unless it is SQL_C_DEFAULT (the default of the column's
// host type) or SQL_ARD_TYPE (the default of the column's second type
// field); a code up to 383 is an ODBC SQL type, a larger one a host type.
std::int16_t getDefaultCType(std::int16_t cType, const COLUMN_INFO& column, bool wide,
                             std::uint32_t dateTimeMask);

// The host type of a parameter bound with only a C type, and the ODBC SQL
// type that corresponds to a C type.
std::int16_t getDefaultSQLVELKType(std::int16_t cType);
std::int16_t getDefaultSQLType(std::int16_t cType);

}  // namespace odbcconv

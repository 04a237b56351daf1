// What a record tells ODBC of its type: the host's type and CCSID as an
// ODBC SQL type, and the sizes, radix and extended type each type reports.
#include <sqlext.h>

#include "odbcconv_column.hpp"
#include "odbcconv_types.hpp"

// ---------------------------------------------------------------- type mapping

void COLUMN_INFO::setOdbcTypeAndCCSID(unsigned int dbcsCCSID, unsigned int jobCCSID, bool keepUntranslated) {
  // Cleared first because only the graphic types below set it, and lengthInBytes doubles the
  // length by it.
  doubleByte = 0;
  // Settled before the switch, because defaultCcsid may overwrite the 65535 it tests for.
  const bool untranslated = ccsid == 65535 && keepUntranslated;
  auto defaultCcsid = [&](unsigned int fallback) {
    // Only 0 and 65535 are replaced; a CCSID the column brought itself is kept.
    if (ccsid == 0 || ccsid == 65535) ccsid = static_cast<std::uint16_t>(fallback);
  };
  switch (sqlType) {
    case 384: type = SQL_TYPE_DATE; break;
    case 388: type = SQL_TYPE_TIME; break;
    case 392: type = SQL_TYPE_TIMESTAMP; break;
    case 396: type = SQL_VARCHAR; break;
    case 404: case 960: type = SQL_LONGVARBINARY; break;
    case 408: case 964:
      if (untranslated) { type = SQL_LONGVARBINARY; break; }
      type = SQL_LONGVARCHAR;
      defaultCcsid(jobCCSID);
      break;
    case 412: case 968:
      doubleByte = 1;
      // The untranslated exits skip defaultCcsid, so the record keeps 65535 next to its binary
      // type. doubleByte is already 1 by then, so lengthInBytes still doubles the length.
      if (untranslated) { type = SQL_LONGVARBINARY; break; }
      type = odbccolumn::graphicUnicode(ccsid) ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR;
      defaultCcsid(dbcsCCSID);
      break;
    case 448: case 456:
      if (untranslated) { type = SQL_VARBINARY; break; }
      type = SQL_VARCHAR;
      defaultCcsid(jobCCSID);
      break;
    case 452:
      if (untranslated) { type = SQL_BINARY; break; }
      type = SQL_CHAR;
      defaultCcsid(jobCCSID);
      break;
    case 464: case 472:
      doubleByte = 1;
      if (untranslated) { type = SQL_VARBINARY; break; }
      // The column's own CCSID picks the type: 13488 or 1200 gives wide text, another value gives
      // SQL_VARCHAR.
      type = odbccolumn::graphicUnicode(ccsid) ? SQL_WVARCHAR : SQL_VARCHAR;
      defaultCcsid(dbcsCCSID);
      break;
    case 468:
      doubleByte = 1;
      if (untranslated) { type = SQL_BINARY; break; }
      type = odbccolumn::graphicUnicode(ccsid) ? SQL_WCHAR : SQL_CHAR;
      defaultCcsid(dbcsCCSID);
      break;
    // The two floating-point types share one host code and differ only in size, so length must be
    // filled before this call.
    case 480: type = length == 4 ? SQL_REAL : SQL_DOUBLE; break;
    case 484: type = SQL_DECIMAL; break;
    case 488: type = SQL_NUMERIC; break;
    case 492: type = SQL_BIGINT; break;
    case 496: type = SQL_INTEGER; break;
    case 500: type = SQL_SMALLINT; break;
    case 904: case 908: type = SQL_VARBINARY; break;
    case 912: type = SQL_BINARY; break;
    case 988: case 2452: type = -370; break;
    case 996: type = SQL_VARCHAR; break;
    // The CCSID is set to 37 here whatever the column brought.
    case 2436: type = SQL_BIT; ccsid = 37; break;
    default: type = SQL_CHAR; break;
  }
}

// ---------------------------------------------------------------- sizes

int COLUMN_INFO::numPrecRadix(bool implementation) const {
  // The same number can mean different things on the two sides, hence two lists: type 3 has radix
  // 10 on an implementation descriptor and 0 on an application one. 0 means that no radix applies.
  if (implementation) {
    switch (type) {
      case -5: case 2: case 3: case 4: case 5: case 6: case 7: case 8: return 10;
      default: return 0;
    }
  }
  switch (type) {
    case -28: case -27: case -26: case -25: case -18: case -17: case -16: case -15: case -7: case -6: case 2:
    case 4: case 5: case 7: case 8:
      return 10;
    default:
      return 0;
  }
}

// The type comes from the argument, but columnLength and precision come from the record, so
// descLength can ask about a type other than the record's own.
std::uint64_t COLUMN_INFO::getSQLLength(std::int16_t t) const {
  switch (t) {
    case -28: case -26: case -6: return 3;
    case -27: case -25: case -5: return 19;
    // Ten digits for a 4-byte integer (2147483647), and ten characters for a date as yyyy-mm-dd.
    case -18: case -16: case 4: case 91: return 10;
    case -17: case -15: case 5: return 5;
    case -10: case -9: case -8: case -4: case -3: case -2: case -1: case 1: case 12: return columnLength;
    case -7: return 1;
    case 2: case 3: return static_cast<std::uint64_t>(precision);
    case 6: case 8: return 15;
    case 7: return 7;
    case 92: return 8;
    // The same 32 characters that timeStampToChar writes, with twelve fraction digits.
    case 93: return 32;
    default: return 0;
  }
}

std::uint64_t COLUMN_INFO::descLength(bool implementation) const {
  if (implementation) return getSQLLength(type);
  // These three C types have no size of their own, so the record's length counts; the other C
  // types are measured as the SQL type they map to by default.
  if (type == SQL_C_CHAR || type == SQL_C_BINARY || type == SQL_C_WCHAR) return columnLength;
  return getSQLLength(odbcconv::getDefaultSQLType(type));
}

std::uint64_t COLUMN_INFO::lengthInBytes() const {
  switch (type) {
    case -10: case -9: case -8: case -4: case -3: case -2: case -1: case 1: case 12:
      // For graphic columns columnLength counts characters of two bytes: 10 characters give 20
      // bytes.
      return doubleByte ? columnLength * 2 : columnLength;
    case -7: case -6: return 1;
    case -5: case 6: case 8: return 8;
    // Two more than the digits, for a sign and a decimal point: precision 5 gives 7, enough for
    // -123.45.
    case 2: case 3: return static_cast<std::uint64_t>(precision) + 2;
    case 4: case 7: return 4;
    case 5: return 2;
    // The sizes of the ODBC C structures: three 2-byte fields here, and for a timestamp six of
    // them plus a 4-byte fraction, 16 in all.
    case 91: case 92: return 6;
    case 93: return 16;
    default: return 0;
  }
}

std::int16_t COLUMN_INFO::getExtendedType() const {
  switch (sqlType) {
    // Works from the host code, not from type: 396 gives 292, and in the next case 404 gives 312
    // and 968 gives 876.
    case 396: return static_cast<std::int16_t>(sqlType - 104);
    case 404: case 408: case 412: case 960: case 964: case 968: return static_cast<std::int16_t>(sqlType - 92);
    default: return type;
  }
}

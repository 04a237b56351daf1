#pragma once
// The one place where conversion families plug into the dispatch tables.
//
// A cell of arraySQLtoC or arrayCtoSQL names its member (odbcconv_cells.hpp);
// the tables take the member's address from the functions below, and a cell
// whose family returns nothing here is served by odbcConv_Unsupported. A
// family plugs in with one include and one case line in this file, e.g. for
// the host character family:
//
//   #include "odbcconv_sqlchar.hpp"
//   ...
//     case HName::CHAR: return sqlCharToC(c);
//
// where the family's constexpr function returns the address of the member it
// has for the C type, or odbcConv_Unsupported for one it leaves unsupported.
// (Never nullptr: g++ cannot compare a function's address with null while it
// builds the tables at compile time in the sanitizer builds.) The cells
// themselves never change when a family arrives.
#include "odbcconv.hpp"
#include "odbcconv_cells.hpp"
#include "odbcconv_sqlchar.hpp"
#include "odbcconv_sqlspecial.hpp"
#include "odbcconv_fromhost.hpp"
#include "odbcconv_tohost.hpp"
#include "odbcconv_tohost_numbers.hpp"

namespace odbcconv {

// Host to C members by the host part of their name (the family) and the C type.
constexpr ConvMember pluggedSQLtoC(HName family, CName c) {
  (void)c;
  switch (family) {
    case HName::CHAR: return sqlCharToC(c);
    case HName::GRAPHIC: return sqlGraphicToC(c);
    case HName::DECFLOAT: return sqlDecFloatToC(c);
    case HName::XML: return sqlXmlToC(c);
    case HName::BOOLEAN: return sqlBooleanToC(c);
    case HName::VARGRAPHIC_FAKE: return sqlVargraphicFakeToC(c);
    case HName::SMALLINT: case HName::SMALLINT_WITH_SCALE: case HName::INTEGER: case HName::INTEGER_WITH_SCALE:
    case HName::BIGINT: case HName::PACKED_DEC: case HName::ZONED_DEC: case HName::FLOAT: case HName::BLOB:
    case HName::DATE: case HName::TIME: case HName::TIMESTAMP: return fromHostToC(family, c);
    default:
      return odbcConv_Unsupported;
  }
}

// C to host members by the C type (the family) and the host part of their name.
constexpr ConvMember pluggedCtoSQL(CName family, HName host) {
  switch (family) {
    case CName::CHAR: case CName::WCHAR: case CName::BINARY: case CName::TYPE_DATE: case CName::TYPE_TIME: case CName::TYPE_TIMESTAMP:
      return toHostFromC(family, host);
    case CName::BIT: case CName::NUMERIC: case CName::STINYINT: case CName::UTINYINT: case CName::SSHORT:
    case CName::USHORT: case CName::SLONG: case CName::ULONG: case CName::SBIGINT: case CName::UBIGINT:
    case CName::FLOAT: case CName::DOUBLE:
      return toHostFromNumber(family, host);
    default:
      return odbcConv_Unsupported;
  }
}

}  // namespace odbcconv

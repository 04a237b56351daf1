// The type-dependent fields of a result column (case sensitivity,
// searchability, type names, literal prefix and suffix), answered from the
// DBMS type row of the column's host type, CCSID and length.
#include <cstring>

#include "statements/odbcdesc.hpp"
#include "statements/odbcdesc_dbmstype.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"

namespace odbcdesc {
namespace {

// The L"" in front makes the name wide, while sizeof still counts the narrow literal: "CHAR" is 5
// - 1 = 4 characters, so 16 bytes where wchar_t takes 4.
#define TQZ_ROW(code, name, quoted, cs, search) \
  {code, L"" name, static_cast<std::int32_t>((sizeof(name) - 1) * sizeof(wchar_t)), quoted, cs, search, 0}
// The last number of a row is the ODBC searchability: 0 none, 1 only with LIKE, 2 all but LIKE, 3
// every comparison. The code 0 row must stay last because the lookup falls back on it, and the
// rows must number kDbmsRows: one too few would leave a zeroed row with a null name at the end.
const DbmsRow DbmsHost[kDbmsRows] = {
    TQZ_ROW(452, "CHAR", 1, 1, 3),
    TQZ_ROW(4548, "CHAR() FOR BIT DATA", 1, 0, 3),
    TQZ_ROW(8644, "CHAR() CCSID 1208", 1, 1, 3),
    TQZ_ROW(448, "VARCHAR", 1, 1, 3),
    TQZ_ROW(4544, "VARCHAR() FOR BIT DATA", 1, 0, 3),
    TQZ_ROW(8640, "VARCHAR() CCSID 1208", 1, 1, 3),
    TQZ_ROW(480, "FLOAT", 0, 0, 2),
    TQZ_ROW(4576, "REAL", 0, 0, 2),
    TQZ_ROW(8672, "FLOAT", 0, 0, 2),
    TQZ_ROW(488, "NUMERIC", 0, 0, 2),
    TQZ_ROW(484, "DECIMAL", 0, 0, 2),
    TQZ_ROW(996, "DECFLOAT", 0, 0, 2),
    TQZ_ROW(492, "BIGINT", 0, 0, 2),
    TQZ_ROW(496, "INTEGER", 0, 0, 2),
    TQZ_ROW(500, "SMALLINT", 0, 0, 2),
    TQZ_ROW(384, "DATE", 1, 0, 2),
    TQZ_ROW(388, "TIME", 1, 0, 2),
    TQZ_ROW(392, "TIMESTAMP", 1, 0, 2),
    TQZ_ROW(396, "DATALINK", 1, 1, 1),
    TQZ_ROW(404, "BLOB", 1, 0, 3),
    TQZ_ROW(408, "CLOB", 1, 1, 3),
    TQZ_ROW(8600, "CLOB() CCSID 1208", 1, 1, 3),
    TQZ_ROW(412, "DBCLOB", 1, 1, 3),
    TQZ_ROW(960, "BLOB", 1, 0, 3),
    TQZ_ROW(964, "CLOB", 1, 1, 3),
    TQZ_ROW(968, "DBCLOB", 1, 1, 3),
    TQZ_ROW(468, "GRAPHIC", 1, 1, 3),
    TQZ_ROW(464, "VARGRAPHIC", 1, 1, 3),
    TQZ_ROW(100, "VARGRAPHIC CCSID 13488", 1, 1, 3),
    TQZ_ROW(4564, "GRAPHIC() CCSID 13488", 1, 1, 3),
    TQZ_ROW(4560, "VARGRAPHIC() CCSID 13488", 1, 1, 3),
    TQZ_ROW(4508, "DBCLOB() CCSID 13488", 1, 1, 3),
    TQZ_ROW(5064, "DBCLOB() CCSID 13488", 1, 1, 3),
    TQZ_ROW(8660, "GRAPHIC() CCSID 1200", 1, 1, 3),
    TQZ_ROW(8656, "VARGRAPHIC() CCSID 1200", 1, 1, 3),
    TQZ_ROW(8604, "DBCLOB() CCSID 1200", 1, 1, 3),
    TQZ_ROW(9160, "DBCLOB() CCSID 1200", 1, 1, 3),
    TQZ_ROW(912, "BINARY", 1, 0, 3),
    TQZ_ROW(908, "VARBINARY", 1, 0, 3),
    TQZ_ROW(904, "ROWID", 1, 0, 3),
    TQZ_ROW(988, "XML", 1, 1, 3),
    TQZ_ROW(2452, "XML", 1, 1, 3),
    TQZ_ROW(2436, "BOOLEAN", 0, 0, 2),
    TQZ_ROW(0, "UNKNOWN", 0, 0, 0),
};
#undef TQZ_ROW

}  // namespace

// On false, code is left as it was, so a caller tests the result before using it, as fieldInfo
// does.
bool dbmsTypeCode(std::int16_t hostType, std::uint16_t ccsid, std::uint32_t hostLength, std::uint32_t reportTypes,
                  std::int32_t& code) {
  std::int32_t t = hostType & ~1;  // the nullable bit says nothing of the type
  switch (t) {
    case 384: case 388: case 392: case 396: case 404: case 484: case 488: case 492: case 496: case 500:
    case 904: case 908: case 912: case 960: case 988: case 996: case 2436: case 2452: case 100:
      code = t;
      return true;
    // 456 has no row of its own and takes the codes of 448, so 457 with CCSID 65535 becomes 456,
    // then 448, then 4544.
    case 456:
      t = 448;
      [[fallthrough]];
    case 452: case 448: case 408: case 964:
      // Bit 0x02 of reportTypes decides whether a CCSID 1208 column shows its own type: 452
      // becomes 8644 with the bit and stays 452 without it.
      if (ccsid == 1208) code = (reportTypes & 0x02) ? t + 8192 : t;
      else if (ccsid == 65535) code = t + 4096;
      else code = t;
      return true;
    case 472:
      t = 464;
      [[fallthrough]];
    case 468: case 464: case 412: case 968:
      // The double-byte types follow their CCSID alone, with no reportTypes bit: 468 becomes 8660
      // for CCSID 1200 and 4564 for 13488.
      if (ccsid == 1200) code = t + 8192;
      else if (ccsid == 13488) code = t + 4096;
      else code = t;
      return true;
    case 480:
      // The host uses one type for both floating-point sizes, so the length tells them apart: 4
      // bytes gives 4576 (REAL), 8 bytes gives 8672 (FLOAT).
      code = hostLength <= 7 ? 4576 : 8672;
      return true;
    default:
      return false;
  }
}

const DbmsRow& getDBMSRowByHostType(std::int32_t code) {
  // Stops one row short of the end, as the last row is the answer for a failed search.
  for (std::size_t n = 0; n + 1 < kDbmsRows; ++n)
    if (DbmsHost[n].code == code) return DbmsHost[n];
  // Some codes made above have no row, such as 4504 for a CLOB with CCSID 65535, and end here.
  return DbmsHost[kDbmsRows - 1];
}

// The host type is checked before the field, so a column of an undescribed type fails whichever
// field is asked for.
unsigned int fieldInfo(const COLUMN_INFO& r, int field, void* value, SQLLEN bufferLength, unsigned long& outLength,
                       unsigned int reportTypes, ERROR_LIST_INFO& list) {
  std::int32_t code = 0;
  if (!dbmsTypeCode(r.sqlType, r.ccsid, r.length, reportTypes, code)) {
    return list.fail(odbcmsg::kInvalidSqlDataType);
  }
  const DbmsRow& row = getDBMSRowByHostType(code);
  auto text = [&](const std::wstring& answer) -> unsigned int {
    // A non-zero code from putText goes on the error list but is not returned, so the caller
    // carries on as after a success.
    const unsigned int rc = putText(answer, value, static_cast<long>(bufferLength), outLength);
    if (rc != 0) list.vstoreError(rc);
    return 0;
  };
  switch (field) {
    // The length is set even when value is null. bufferLength plays no part for the two numeric
    // fields: value must have room for 4 bytes here and 2 for searchability.
    case SQL_DESC_CASE_SENSITIVE: {
      outLength = 4;
      const SQLINTEGER v = row.caseSensitive;
      if (value != nullptr) std::memcpy(value, &v, sizeof v);
      return 0;
    }
    case SQL_DESC_SEARCHABLE: {
      outLength = 2;
      const SQLSMALLINT v = row.searchable;
      if (value != nullptr) std::memcpy(value, &v, sizeof v);
      return 0;
    }
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
      // A type name the column itself carries wins over the table's; an empty one counts as
      // missing.
      if (r.typeName.present() && !r.typeName.text().empty()) return text(r.typeName.text());
      return text(std::wstring(row.name, static_cast<std::size_t>(row.nameBytes) / sizeof(wchar_t)));
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
      // A code without a row of its own answers the apostrophe too.
      return text(row.quoted != 0 || row.code == 0 ? std::wstring(L"'") : std::wstring());
    // Any other field succeeds with value and outLength untouched.
    default:
      return 0;
  }
}

}  // namespace odbcdesc

// SQLTables: which of its five questions a call asks (catalogs, libraries,
// table types or tables) and the road that answers it: SQL over the host's
// catalog views, or the host's library-list and tables requests whose
// replies are rebuilt into the five ODBC columns.
#include <cstring>
#include <new>

#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbccat {

const CONST_COL_INFO kTablesColumns[5] = {
    {TQZ_NAME("TABLE_CAT"), SQL_VARCHAR, 18, 0, 0, 18, 18, SQL_NULLABLE},
    {TQZ_NAME("TABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_NAME"), SQL_VARCHAR, 256, 0, 0, 256, 256, SQL_NO_NULLS},
    {TQZ_NAME("TABLE_TYPE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("REMARKS"), SQL_VARCHAR, 254, 0, 0, 254, 254, SQL_NO_NULLS},
};
const CONST_COL_INFO kTablePrivilegesColumns[7] = {
    {TQZ_NAME("TABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("GRANTOR"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("GRANTEE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("PRIVILEGE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("IS_GRANTABLE"), SQL_VARCHAR, 3, 0, 0, 3, 3, SQL_NULLABLE},
};
const CONST_COL_INFO kColumnPrivilegesColumns[8] = {
    {TQZ_NAME("TABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("GRANTOR"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("GRANTEE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("PRIVILEGE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("IS_GRANTABLE"), SQL_VARCHAR, 3, 0, 0, 3, 3, SQL_NULLABLE},
};

}  // namespace odbccat

namespace {

constexpr unsigned int kCatalogEmpty = 1;  // given with length 0 or an empty first character
constexpr unsigned int kCatalogAll = 2;    // exactly "%"
constexpr unsigned int kCatalogNull = 4;
constexpr unsigned int kSchemaEmpty = 8;
constexpr unsigned int kTableEmpty = 16;
constexpr std::size_t kTypesLimit = 128;

// The table types as narrow text: the six names are plain ASCII, anything
// else matches none of them.
std::string narrowTypes(const wchar_t* types, long length) {
  std::string out;
  for (long i = 0; types != nullptr && i < length; ++i)
    out += types[i] > 0 && types[i] < 0x80 ? static_cast<char>(types[i]) : '?';
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

unsigned int odbccat::tables(STATEMENT_INFO& s, const wchar_t* catalog, long catalogLength, const wchar_t* schema,
                             long schemaLength, const wchar_t* table, long tableLength, const wchar_t* types,
                             long typesLength) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.tables");
  szbufSQLCat schemaName(260), tableName(256);
  long schemaLen = schemaLength, tableLen = tableLength;
  if ((rc = verifyCatAPIParam(s, kTables, kSchema, schema, schemaLen, schemaName, kSearchEscape)) != 0) return rc;
  if ((rc = verifyCatAPIParam(s, kTables, kTable, table, tableLen, tableName, kSearchEscape)) != 0) return rc;
  if (typesLength < 0 || static_cast<std::size_t>(typesLength) > kTypesLimit || schemaLen == kTooLong ||
      tableLen == kTooLong || catalogLength < 0) {
    return rc = s.errList.fail(odbcmsg::kInvalidBufferLength);
  }
  const std::string typeText = narrowTypes(types, typesLength);

  unsigned int bits = 0;
  if (catalog == nullptr) {
    bits = kCatalogNull;
  } else if (catalogLength == 0 || catalog[0] == L'\0') {
    bits = kCatalogEmpty;
  } else if (catalogLength == 1 && catalog[0] == L'%') {
    bits = kCatalogAll;
  }
  if (schema != nullptr && (schemaLength == 0 || schema[0] == L'\0')) bits |= kSchemaEmpty;
  if (table != nullptr && (tableLength == 0 || table[0] == L'\0')) bits |= kTableEmpty;
  const CONNECT_INFO::Options& o = s.settings().opt;
  const bool sqlRoad = (o.CATALOGOPTIONS & 0x04) != 0;

  // The library list.
  if ((bits & ~(kCatalogAll | kCatalogNull | kSchemaEmpty)) == (kCatalogEmpty | kTableEmpty) &&
      schemaName.text == "%") {
    return rc = sqlRoad ? schemaDescSQL(s) : schemaDescROI(s);
  }
  // The catalog list.
  if ((bits & ~(kCatalogEmpty | kCatalogAll | kCatalogNull)) == (kSchemaEmpty | kTableEmpty) &&
      ((bits & kCatalogAll) != 0 || ((bits & kCatalogNull) != 0 && !s.metadataId))) {
    return rc = catalogDescSQL(s, bits);
  }
  // The table types.
  if ((bits & ~(kCatalogAll | kCatalogNull)) == (kCatalogEmpty | kSchemaEmpty | kTableEmpty) && typeText == "%") {
    return rc = sqlRoad ? typeDescSQL(s) : typeDescROI(s);
  }
  // Outside the lists above, a name given with no characters matches only
  // an empty name: no catalog, library or table has one.
  if (bits & (kCatalogEmpty | kSchemaEmpty | kTableEmpty)) return rc = noNameMatches(s, kTables);
  // The tables.
  if (schemaName.empty() && tableName.has(szbufSQLCat::kMatchAll)) {
    return rc = s.errList.fail(odbcmsg::kInvalidNullPointer);
  }
  unsigned int mask = kAllTypes;
  std::uint16_t selection = 1;
  if (types != nullptr) {
    mask = parseTableType(typeText.data(), typeText.size());
    selection = tableTypeSelection(mask);
  }
  const bool quotedDefault = schema == nullptr && s.connection->libraries.quotedNames &&
                             tableName.has(szbufSQLCat::kMatchAll);
  if (quotedDefault) {
    // The default list named a library only its delimited form reaches:
    // the rows then show such names delimited, block by block.
    s.delimitedNames = STATEMENT_INFO::DelimitedNames{};
    s.delimitedNames.on = o.DELIMITNAMES == 1;
    installFetchHook(s);
    return rc = tableDescSQL(s, schemaName, tableName, mask, selection);
  }
  if (sqlRoad) return rc = tableDescSQL(s, schemaName, tableName, mask, selection);
  return rc = tableDescROI(s, schemaName, tableName, mask, selection);
}

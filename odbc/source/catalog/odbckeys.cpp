// SQLPrimaryKeys and SQLForeignKeys: one host catalog request each (0x180A,
// 0x1809) and the rebuild of its reply, in place, into the 6 and 14 columns
// ODBC defines. Names go to the host as text parameters, never into SQL.
#include <cstring>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "catalog/odbckeys.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using tqz::base::getU16BE;

namespace odbccat {

const CONST_COL_INFO primKeyColInfo[6] = {
    {TQZ_NAME("TABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("TABLE_NAME"), SQL_VARCHAR, 256, 0, 0, 1024, 256, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_NAME"), SQL_VARCHAR, 256, 0, 0, 1024, 256, SQL_NO_NULLS},
    {TQZ_NAME("KEY_SEQ"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("PK_NAME"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
};

const CONST_COL_INFO forKeyColInfo[14] = {
    {TQZ_NAME("PKTABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("PKTABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("PKTABLE_NAME"), SQL_VARCHAR, 256, 0, 0, 1024, 256, SQL_NO_NULLS},
    {TQZ_NAME("PKCOLUMN_NAME"), SQL_VARCHAR, 256, 0, 0, 1024, 256, SQL_NO_NULLS},
    {TQZ_NAME("FKTABLE_CAT"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("FKTABLE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("FKTABLE_NAME"), SQL_VARCHAR, 256, 0, 0, 1024, 256, SQL_NO_NULLS},
    {TQZ_NAME("FKCOLUMN_NAME"), SQL_VARCHAR, 256, 0, 0, 1024, 256, SQL_NO_NULLS},
    {TQZ_NAME("KEY_SEQ"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("UPDATE_RULE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("DELETE_RULE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("FK_NAME"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("PK_NAME"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("DEFERRABILITY"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
};

void blankEmptyKeyName(unsigned char* value, const ReplyField& field) {
  if (!field.varying()) {
    if (field.width > 0 && value[0] == 0) std::memset(value, 0x40, field.width);
    return;
  }
  // A varying name: blanking its length bytes would claim 16,448 bytes of
  // a field far shorter, so a name that begins with a zero byte becomes
  // the empty name instead.
  const std::size_t n = getU16BE(value);
  if (n > 0 && value[2] == 0) {
    std::memset(value + 2, 0x40, field.width - 2);
    writeI16(value, 0);
  }
}

}  // namespace odbccat

namespace {

using namespace odbccat;

constexpr std::uint16_t kForeignKeysRequest = 0x1809;
constexpr std::uint16_t kPrimaryKeysRequest = 0x180A;
constexpr std::uint32_t kPrimaryBitmap = 0xBC000000u;
constexpr std::uint32_t kForeignBitmap = 0xBBF80000u;
constexpr std::int16_t kNotDeferrable = 7;  // SQL_NOT_DEFERRABLE

// For result column k the description under the cursor is copied, then
// the cursor moves by the entry.
constexpr signed char colcopytableext[14] = {0, 1, 1, 1, -3, 4, 1, 1, 1, 1, 1, 1, -2, 0};
// Result columns 1 to 13: 255 not bound to the reply, 0 bound and trimmed,
// 1 bound as sent; bound columns take the reply fields in order.
constexpr unsigned char fkcolInfoExt[13] = {255, 0, 0, 0, 255, 0, 0, 0, 1, 1, 1, 0, 0};

}  // namespace

unsigned int odbccat::primaryDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbckeys.primaryDescROI");
  rc = beginCatalogRequest(s, kPrimaryKeysRequest, 80 + 2 * (library.length() + table.length()));
  if (rc == 0 && !library.empty()) rc = addNameParam(s, 0x380E, library);
  if (rc == 0 && !table.empty()) rc = addNameParam(s, 0x3810, table);
  if (rc == 0) rc = s.addLongParam(0x3827, kPrimaryBitmap);
  if (rc == 0) rc = s.addByteParam(0x382A, 0xF0);
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  return rc = s.issueDataStream();
}

unsigned int odbccat::foreignDescROI(STATEMENT_INFO& s, const szbufSQLCat& pkLibrary, const szbufSQLCat& pkTable,
                                     const szbufSQLCat& fkLibrary, const szbufSQLCat& fkTable) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbckeys.foreignDescROI");
  rc = beginCatalogRequest(s, kForeignKeysRequest,
                           80 + 2 * (pkLibrary.length() + pkTable.length() + fkLibrary.length() + fkTable.length()));
  if (rc == 0 && !pkTable.empty()) {
    if (!pkLibrary.empty()) rc = addNameParam(s, 0x380E, pkLibrary);
    if (rc == 0) rc = addNameParam(s, 0x3810, pkTable);
  }
  if (rc == 0 && !fkTable.empty()) {
    if (!fkLibrary.empty()) rc = addNameParam(s, 0x3811, fkLibrary);
    if (rc == 0) rc = addNameParam(s, 0x3813, fkTable);
  }
  if (rc == 0) rc = s.addLongParam(0x3826, kForeignBitmap);
  if (rc == 0) rc = s.addByteParam(0x382A, 0xF0);
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  return rc = s.issueDataStream();
}

unsigned int odbccat::primaryKeys(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbckeys.primaryKeys");
  if ((rc = primaryDescROI(s, schema, table)) != 0) return rc;
  return rc = buildPrimaryKeys(s);
}

unsigned int odbccat::foreignKeys(STATEMENT_INFO& s, const szbufSQLCat& pkSchema, const szbufSQLCat& pkTable,
                                  const szbufSQLCat& fkSchema, const szbufSQLCat& fkTable) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbckeys.foreignKeys");
  if ((rc = foreignDescROI(s, pkSchema, pkTable, fkSchema, fkTable)) != 0) return rc;
  return rc = buildForeignKeys(s);
}

unsigned int odbccat::buildPrimaryKeys(STATEMENT_INFO& s) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbckeys.buildPrimaryKeys");
  // Fields: schema, table, column, key sequence, key name.
  const std::vector<FieldNeed> needs = {{0, 1, true}, {1, 1, true}, {2, 1, true}, {3, 2, false}, {4, 1, true}};
  const std::vector<std::size_t> keeps = {0, 0, 1, 2, 3, 4};
  Rebuild b(s);
  // The new format's length and count describe its six columns (the
  // fetch sizes rows from them), not the reply's five fields.
  if ((rc = b.begin(keeps, needs, 20, 0)) != 0) return rc;
  // A reply without rows runs the same rebuild, so its columns are described
  // as those of a reply with rows; one without a data format describes nothing.
  if (b.reply.format == nullptr) return rc = emptyCatalogResult(s, kKindPrimaryKeys, primKeyColInfo, 6);
  b.fillInCatalogColData(1);
  for (unsigned int c = 2; c <= 6; ++c) b.pointAtField(c, c - 2, 0, 0, 0, c != 5);
  // A key name the host sent as zero bytes reads as blanks, as in the
  // foreign keys' PK_NAME, never as NUL characters.
  for (std::uint32_t r = 0; r < b.reply.rows; ++r)
    blankEmptyKeyName(const_cast<unsigned char*>(b.reply.value(4, r)), b.reply.fields[4]);
  const std::vector<unsigned int> names = {2, 3, 4};
  if (s.settings().opt.DELIMITNAMES == 1) {
    if ((rc = b.delimitNames(names)) != 0) return rc;
  } else {
    b.removeDelimiterColumns(names);
  }
  if ((rc = prepareCatalogFetch(s, kKindPrimaryKeys, b.reply.rows, b.recordLength)) != 0) return rc;
  s.ird().setConstColInfo(primKeyColInfo);
  return rc;
}

unsigned int odbccat::buildForeignKeys(STATEMENT_INFO& s) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbckeys.buildForeignKeys");
  // Fields: primary-key schema, table, column; foreign-key schema, table,
  // column; key sequence; update and delete rules; the two key names.
  std::vector<FieldNeed> needs;
  needs.reserve(11);
  for (std::size_t f = 0; f < 11; ++f) needs.push_back({f, f >= 6 && f <= 8 ? 2u : 1u, f < 6 || f > 8});
  std::vector<std::size_t> keeps;
  keeps.reserve(14);
  int cursor = 0;
  for (signed char step : colcopytableext) {
    keeps.push_back(static_cast<std::size_t>(cursor));
    cursor += step;
  }
  Rebuild b(s);
  if ((rc = b.begin(keeps, needs, 20, 2)) != 0) return rc;
  if (b.reply.format == nullptr) return rc = emptyCatalogResult(s, kKindForeignKeys, forKeyColInfo, 14);
  const std::uint32_t rows = b.reply.rows;
  b.fillInCatalogColData(1);
  // FKTABLE_CAT shares PKTABLE_CAT's value.
  b.pointAtSide(5, b.side, 0, kHostVarchar, 18, b.clientCcsid());
  std::size_t field = 0;
  for (unsigned int c = 1; c <= 13; ++c) {
    const unsigned char mark = fkcolInfoExt[c - 1];
    if (mark == 255) continue;
    b.pointAtField(c, field++, 0, 0, 0, mark == 0);
  }
  std::size_t at = 20;
  unsigned char* deferrability = b.take(at, 2 * std::size_t{rows});
  for (std::uint32_t r = 0; r < rows; ++r) writeI16(deferrability + 2 * r, kNotDeferrable);
  b.pointAtSide(14, deferrability, 2, kHostSmallint, 2, 0);
  const ReplyField& pkName = b.reply.fields[10];
  for (std::uint32_t r = 0; r < rows; ++r)
    blankEmptyKeyName(const_cast<unsigned char*>(b.reply.value(10, r)), pkName);
  const std::vector<unsigned int> names = {2, 3, 4, 6, 7, 8};
  if (s.settings().opt.DELIMITNAMES == 1) {
    if ((rc = b.delimitNames(names)) != 0) return rc;
  } else {
    b.removeDelimiterColumns(names);
  }
  if ((rc = prepareCatalogFetch(s, kKindForeignKeys, rows, b.recordLength)) != 0) return rc;
  s.ird().setConstColInfo(forKeyColInfo);
  return rc;
}

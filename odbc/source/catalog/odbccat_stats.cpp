// SQLStatistics: by the host's catalog procedure (the default) or by the
// host's indexes request and the rebuild of its reply into the 13 columns
// ODBC defines. No row of table statistics (TYPE 0) is made.
#include <cstring>

#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Sets bits 0, 2 to 5 and 7 to 9 from the most significant end. odbcStatsExt finds these eight
// fields by position, so a changed bit shifts the index of each field after it.
constexpr std::uint32_t kIndexBitmap = 0xBDC00000u;
constexpr unsigned char kEbcdicU = 0xE4;
constexpr unsigned char kEbcdicV = 0xE5;

}  // namespace

unsigned int odbccat::statistics(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                                 unsigned short unique) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.statistics");
  // With bit 0x08 clear the SQL road answers, even for an empty table name; the check for one
  // below belongs to the request road only.
  if ((s.settings().opt.CATALOGOPTIONS & 0x08) == 0) return rc = statDescSQL(s, schema, table, unique);
  if (table.empty()) return rc = emptyCatalogResult(s, kKindStatistics, kStatisticsColumns, 13);
  // Any value other than SQL_INDEX_ALL asks for the narrower selection, 0x0001.
  rc = statDescROI(s, schema, table, 0xF0, unique == SQL_INDEX_ALL ? 0x0004 : 0x0001, kIndexBitmap);
  if (rc != 0) return rc;
  return rc = odbcStatsExt(s);
}

// Most columns point straight into the reply; uniqueness and index type are computed into the side
// buffer, and the last three columns are always NULL.
unsigned int odbccat::odbcStatsExt(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.odbcStatsExt");
  // Fields in bit order: library (0), table (2), unique rule (3), index
  // library (4), index (5), column (7), ordinal (8), order (9).
  constexpr std::size_t fSchema = 0, fTable = 1, fUnique = 2, fIndexLib = 3, fIndex = 4, fColumn = 5,
                        fOrdinal = 6, fOrder = 7;
  const std::vector<FieldNeed> needs = {{fSchema, 1, true}, {fTable, 1, true},    {fUnique, 1, false},
                                        {fIndexLib, 1, true}, {fIndex, 1, true},  {fColumn, 1, true},
                                        {fOrdinal, 4, false}, {fOrder, 1, false}};
  const std::vector<std::size_t> keeps = {fSchema, fSchema, fTable,   fUnique,  fIndexLib, fIndex, fOrdinal,
                                          fOrdinal, fColumn, fOrder,  fOrdinal, fOrdinal,  fSchema};
  // Five arrays of 2 bytes a row: two of values and three of indicators. With the 20-byte head, 3
  // rows need 50 bytes.
  constexpr std::size_t kPerRow = 10;
  Rebuild b(s);
  if ((rc = b.begin(keeps, needs, 20, kPerRow)) != 0) return rc;
  if (b.reply.format == nullptr) return rc = emptyCatalogResult(s, kKindStatistics, kStatisticsColumns, 13);
  const std::uint32_t rows = b.reply.rows;
  // Starts behind the 20-byte head, which the NULL columns use as their value address.
  std::size_t at = 20;
  unsigned char* nonUnique = b.take(at, 2 * std::size_t{rows});
  unsigned char* type = b.take(at, 2 * std::size_t{rows});
  unsigned char* cardinality = b.nullIndicators(at);
  unsigned char* pages = b.nullIndicators(at);
  unsigned char* filter = b.nullIndicators(at);

  b.fillInCatalogColData(1);
  b.pointAtField(2, fSchema, 0, 0, 0, true);
  b.pointAtField(3, fTable, 0, 0, 0, true);
  b.pointAtSide(4, nonUnique, 2, kHostSmallint, 2, 0);
  b.pointAtField(5, fIndexLib, 0, 0, 0, true);
  b.pointAtField(6, fIndex, 0, 0, 0, true);
  b.pointAtSide(7, type, 2, kHostSmallint, 2, 0);
  // The ordinal is a 4-byte big-endian number. Offset 2 picks its low half as a smallint: 00 00 00
  // 03 is read as 00 03.
  b.pointAtField(8, fOrdinal, 2, kHostSmallint, 2, false);
  b.pointAtField(9, fColumn, 0, 0, 0, true);
  b.pointAtField(10, fOrder, 0, kHostChar, 1, false);
  // Always NULL: the value address stays inside the side buffer's first
  // 20 bytes whatever width a reader assumes.
  b.pointAtSide(11, b.side, 0, kHostInteger, 4, 0, cardinality);
  // A stride of 0 keeps every row at the same address, so only the indicator differs by row.
  b.pointAtSide(12, b.side, 0, kHostInteger, 4, 0, pages);
  b.pointAtSide(13, b.side, 0, kHostChar, 12, b.clientCcsid(), filter);
  for (std::uint32_t r = 0; r < rows; ++r) {
    const unsigned char rule = b.reply.value(fUnique, r)[0];
    // The unique rules U and V both report 0 (unique); every other rule reports 1.
    writeI16(nonUnique + 2 * r, rule == kEbcdicU || rule == kEbcdicV ? 0 : 1);
    writeI16(type + 2 * r, SQL_INDEX_OTHER);
  }
  // The result columns that hold names: schema, table, index qualifier, index and column. Both
  // branches below must treat the same set.
  const std::vector<unsigned int> names = {2, 3, 5, 6, 9};
  if (s.settings().opt.DELIMITNAMES == 1) {
    if ((rc = b.delimitNames(names)) != 0) return rc;
  } else {
    b.removeDelimiterColumns(names);
  }
  // Comes after the delimiter step, which can still change where the name columns point or fail.
  if ((rc = prepareCatalogFetch(s, kKindStatistics, rows, b.recordLength)) != 0) return rc;
  s.ird().setConstColInfo(kStatisticsColumns);
  return rc;
}

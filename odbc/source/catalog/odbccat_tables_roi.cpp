// SQLTables by the host's catalog requests: the library list (0x1800) and
// the tables (0x1804), each reply checked and rebuilt in place into the
// five ODBC columns, and the six table types built in memory.
#include <cstring>
#include <new>

#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

using namespace odbccat;

constexpr std::uint16_t kLibraryListRequest = 0x1800;
constexpr std::uint16_t kTablesRequest = 0x1804;
// Library list fields: name (bit 0), text (bit 1).
constexpr std::uint32_t kLibraryBitmap = 0xC0000000u;
// Tables fields: library (bit 0), long comment (bit 1), table (bit 2),
// type code (bit 3), table text (bit 5).
constexpr std::uint32_t kTablesBitmapRemarks = 0xF0000000u;
// Leaves out bit 1 and adds bit 5, so field positions differ between the two bitmaps: the table
// name is the third field with 0xF0000000 but the second with this one.
constexpr std::uint32_t kTablesBitmapText = 0xB4000000u;
constexpr unsigned int kBitLibrary = 0, kBitLongComment = 1, kBitTable = 2, kBitType = 3, kBitText = 5;

// Host (EBCDIC) type codes.
constexpr unsigned char kCodeAlias = 0xC1;         // A
constexpr unsigned char kCodeLogical = 0xD3;       // L
constexpr unsigned char kCodeView = 0xE5;          // V
constexpr unsigned char kCodeMaterialized = 0xD4;  // M

constexpr std::size_t kCatalogSlot = 20;
// Two bytes of length and 32 characters of 4 bytes make 130. The longest type name has 24
// characters.
constexpr std::size_t kTypeCell = 130;             // 2-byte length and 32 wide characters
// The order here is the row order of the table types list. typeDescROI counts on exactly six
// entries.
constexpr const wchar_t* kTypeNames[6] = {L"TABLE", L"VIEW", L"SYNONYM", L"SYSTEM TABLE", L"ALIAS",
                                          L"MATERIALIZED QUERY TABLE"};

// Tells the host whether the name is to be matched as a pattern (0xF1) or as it stands (0xF0).
std::uint8_t flagByte(const szbufSQLCat& name) { return name.has(szbufSQLCat::kPattern) ? 0xF1 : 0xF0; }

// An alias is called SYNONYM only when the caller asked for synonyms and not for all types. Codes
// without a case report TABLE, so SYSTEM TABLE never comes from here.
const wchar_t* tableTypeOf(unsigned char code, unsigned int mask) {
  switch (code) {
    case kCodeAlias: return (mask & kTypeSynonym) != 0 && mask != kAllTypes ? L"SYNONYM" : L"ALIAS";
    case kCodeLogical: case kCodeView: return L"VIEW";
    case kCodeMaterialized: return L"MATERIALIZED QUERY TABLE";
    default: return L"TABLE";
  }
}

// A wide text cell: 2-byte big-endian byte length, the characters in the
// platform's 4-byte wchar_t, blank-filled to the cell.
void writeWideCell(unsigned char* cell, std::size_t width, const wchar_t* text) {
  const std::size_t room = (width - 2) / sizeof(wchar_t);
  std::size_t n = 0;
  for (std::size_t i = 0; i < room; ++i) {
    // Once the terminator is reached n stands still and the rest of the cell gets blanks. Text
    // longer than the cell is cut.
    const wchar_t c = text[n] != L'\0' ? text[n++] : L' ';
    std::memcpy(cell + 2 + i * sizeof(wchar_t), &c, sizeof c);
  }
  // Counts the text without its blanks: VIEW stores 16, though 128 bytes were written.
  writeI16(cell, static_cast<std::int32_t>(n * sizeof(wchar_t)));
}

// The side buffer belongs to the current reply, and a new one frees the old, so pointers into the
// old one must not be used afterwards. Returns null when memory runs out, and the slot is then
// null too.
unsigned char* allocateSide(STATEMENT_INFO& s, std::size_t bytes) {
  ParameterPointers& pp = s.currentReply();
  delete[] pp.arrays[kSideBufferSlot];
  pp.arrays[kSideBufferSlot] = new (std::nothrow) unsigned char[bytes];
  return pp.arrays[kSideBufferSlot];
}

}  // namespace

unsigned int odbccat::schemaDescROI(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.schemaDescROI");
  // LIBVIEW chooses between all libraries and the user's library list; the name and the flag byte
  // sent below must agree on it.
  const bool all = s.settings().opt.LIBVIEW != 0;
  const std::wstring library = all ? L"%" : L"*USRLIBL";
  rc = beginCatalogRequest(s, kLibraryListRequest, 80);
  // The length is in bytes, not characters.
  if (rc == 0) rc = s.addVarStrParam(0x3801, library.data(), library.size() * sizeof(wchar_t), false);
  if (rc == 0) rc = s.addByteParam(0x3816, all ? 0xF1 : 0xF0);
  if (rc == 0) rc = s.addLongParam(0x381D, kLibraryBitmap);
  // Each step runs only while rc is 0, so the first failure is the one recorded here, once for all
  // of them.
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  // A warning does not stop the call: the reply is still rebuilt, and the result of the rebuild
  // replaces the warning in rc.
  if ((rc = s.issueDataStream()) != 0 && !odbcmsg::isWarning(rc)) return rc;
  return rc = addExtraSchemaColumns(s);
}

// Only the library name is shown from the reply. The side buffer therefore needs just the fixed
// head and one 2-byte indicator a row, which the four NULL columns share.
unsigned int odbccat::addExtraSchemaColumns(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.addExtraSchemaColumns");
  constexpr std::size_t fName = 0, fText = 1;
  const std::vector<FieldNeed> needs = {{fName, 1, true}, {fText, 2, true}};
  const std::vector<std::size_t> keeps = {fName, fName, fName, fName, fText};
  Rebuild b(s);
  if ((rc = b.begin(keeps, needs, kCatalogSlot, 2)) != 0) return rc;
  // A reply without a format describes no rows to rebuild, so the caller gets an empty result with
  // the usual five columns.
  if (b.reply.format == nullptr) return rc = emptyCatalogResult(s, kKindTables, kTablesColumns, 5);
  std::size_t at = kCatalogSlot;
  unsigned char* nulls = b.nullIndicators(at);
  // The library list gives NULL in every column but TABLE_SCHEM.
  for (unsigned int column : {1u, 3u, 4u, 5u}) b.pointAtSide(column, b.side, 0, kHostVarchar, 18, b.clientCcsid(),
       nulls);
  b.pointAtField(2, fName, 0, 0, 0, true);
  if (s.settings().opt.DELIMITNAMES == 1 && (rc = b.delimitNames({2})) != 0) return rc;
  if ((rc = prepareCatalogFetch(s, kKindTables, b.reply.rows, b.recordLength)) != 0) return rc;
  s.ird().setConstColInfo(kTablesColumns);
  return rc;
}

// Asks nothing of the host: six rows are laid out in a side buffer and the records are set by
// hand, where the other lists use Rebuild.
unsigned int odbccat::typeDescROI(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.typeDesc");
  constexpr std::size_t kHead = 24;
  // A head of 24 bytes and six cells of 130 make 804 bytes.
  unsigned char* side = allocateSide(s, kHead + 6 * kTypeCell);
  if (side == nullptr) {
    return rc = s.errList.fail(odbcmsg::kOutOfMemory);
  }
  // Twelve bytes of -1 indicators, then twelve zero bytes as the empty value.
  std::memset(side, 0xFF, 12);
  std::memset(side + 12, 0, 12);
  for (std::size_t i = 0; i < 6; ++i) writeWideCell(side + kHead + i * kTypeCell, kTypeCell, kTypeNames[i]);
  // Must come before the loop, which uses records 1 to 5.
  if ((rc = s.ird().setCount(5, s.errList)) != 0) return rc;
  for (unsigned int c = 1; c <= 5; ++c) {
    COLUMN_INFO& r = s.ird().records[c];
    r.clearForDescribe();
    r.trimFlags = 0;
    r.rowOffset = 0;
    // Only TABLE_TYPE has values, one cell a row. The other columns share one empty value with
    // stride 0 and step through the indicators 2 bytes at a time, which is why the head holds 12
    // bytes of them for six rows.
    if (c == 4) {
      r.dataPtr = side + kHead;
      r.rowStride = kTypeCell;
      r.replyIndicator = nullptr;
      r.indicatorStride = 0;
      r.sqlType = kHostWideText;
      r.length = kTypeCell - 2;
    } else {
      r.dataPtr = side + 12;
      r.rowStride = 0;
      r.replyIndicator = side;
      r.indicatorStride = 2;
      r.sqlType = kHostChar;
      r.length = 2;
    }
    r.ccsid = 1234;
  }
  if ((rc = prepareCatalogFetch(s, kKindTables, 6, kTypeCell)) != 0) return rc;
  // No reply holds these rows: the block reads them through the records.
  s.fetch.block.rowData = side;
  s.ird().setConstColInfo(kTablesColumns);
  return rc;
}

// Builds the request from the names that narrow the search and passes mask on to the rebuild,
// while selection is what the host itself filters by.
unsigned int odbccat::tableDescROI(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                                   unsigned int mask, std::uint16_t selection) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.tableDescROI");
  rc = beginCatalogRequest(s, kTablesRequest, 80 + 2 * (schema.length() + table.length()));
  // A schema of just "%" restricts nothing, so it is left out like an empty one.
  const bool withSchema = !schema.empty() && schema.text != "%";
  if (rc == 0 && withSchema) rc = addNameParam(s, 0x3801, schema);
  if (rc == 0 && withSchema) rc = s.addByteParam(0x3816, flagByte(schema));
  if (rc == 0 && !table.empty()) rc = addNameParam(s, 0x3802, table);
  if (rc == 0 && !table.empty()) rc = s.addByteParam(0x3817, flagByte(table));
  if (rc == 0) rc = s.addByteParam(0x382A, 0xF0);
  if (rc == 0) rc = s.addShortParam(0x3809, selection);
  if (rc == 0) {
    // The rebuild tests the same option to learn which fields came back, so both places must
    // choose alike.
    rc = s.addLongParam(0x3821, s.settings().opt.REMARKS == 1 ? kTablesBitmapRemarks : kTablesBitmapText);
  }
  if (rc == 0) rc = s.addShortParam(0x382D, 0x0002);
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  if ((rc = s.issueDataStream()) != 0 && !odbcmsg::isWarning(rc)) return rc;
  return rc = addExtraSQLTablesColumns(s, mask);
}

// Schema, table and remarks are shown from the reply; the type code becomes a wide text cell in
// the side buffer.
unsigned int odbccat::addExtraSQLTablesColumns(STATEMENT_INFO& s, unsigned int mask) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.addExtraSQLTablesColumns");
  const std::uint32_t bitmap = s.settings().opt.REMARKS == 1 ? kTablesBitmapRemarks : kTablesBitmapText;
  // Positions are worked out from the bitmap because the remarks field sits before the table name
  // in one and last in the other.
  const std::size_t fLibrary = fieldIndex(bitmap, kBitLibrary), fTable = fieldIndex(bitmap, kBitTable),
                    fType = fieldIndex(bitmap, kBitType),
                    fRemarks = fieldIndex(bitmap, s.settings().opt.REMARKS == 1 ? kBitLongComment : kBitText);
  const std::vector<FieldNeed> needs = {
      {fLibrary, 1, true}, {fTable, 1, true}, {fType, 1, false}, {fRemarks, 2, true}};
  const std::vector<std::size_t> keeps = {fLibrary, fLibrary, fTable, fTable, fRemarks};
  Rebuild b(s);
  if ((rc = b.begin(keeps, needs, kCatalogSlot, kTypeCell)) != 0) return rc;
  if (b.reply.format == nullptr) return rc = emptyCatalogResult(s, kKindTables, kTablesColumns, 5);
  // Done before any record is pointed at the reply, since those addresses start from rowData.
  if (mask == kTypeTable || mask == (kTypeTable | kTypeView) || mask == (kTypeTable | kTypeSystemTable)) {
    // Aliases the host lists first are not what was asked for.
    std::uint32_t skip = 0;
    while (skip < b.reply.rows && b.reply.value(fType, skip)[0] == kCodeAlias) ++skip;
    // Data, indicators and row count must move together. With two leading aliases among five rows,
    // the data starts two records later and three rows remain.
    b.reply.rowData += std::uint64_t{skip} * b.reply.recordLength;
    if (b.reply.indicators != nullptr) b.reply.indicators += std::uint64_t{skip} * b.reply.indicatorStride();
    b.reply.rows -= skip;
  }
  const std::uint32_t rows = b.reply.rows;
  std::size_t at = kCatalogSlot;
  // Sized by the rows left after the skip, which is never more than begin made room for.
  unsigned char* types = b.take(at, kTypeCell * std::size_t{rows});
  b.fillInCatalogColData(1);
  b.pointAtField(2, fLibrary, 0, 0, 0, true);
  b.pointAtField(3, fTable, 0, 0, 0, true);
  b.pointAtSide(4, types, kTypeCell, kHostWideText, kTypeCell - 2, 1234);
  b.pointAtField(5, fRemarks, 0, 0, 0, true);
  for (std::uint32_t r = 0; r < rows; ++r)
    writeWideCell(types + kTypeCell * r, kTypeCell, tableTypeOf(b.reply.value(fType, r)[0], mask));
  // Delimits the schema and table names only, once their records are set.
  if (s.settings().opt.DELIMITNAMES == 1 && (rc = b.delimitNames({2, 3})) != 0) return rc;
  if ((rc = prepareCatalogFetch(s, kKindTables, rows, b.recordLength)) != 0) return rc;
  s.ird().setConstColInfo(kTablesColumns);
  return rc;
}

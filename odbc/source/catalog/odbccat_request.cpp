// The host catalog requests (server ID 0xE006) of columns, indexes and
// special columns: header and template, then the parameters in the order
// the host reads them. Names go as host-encoded text parameters, never
// into any text the host parses.
#include "catalog/odbccat.hpp"
#include "catalog/odbccat_internal.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbccat {

namespace {

// Each request function opens a request, appends its parameters one after another and sends it. rc
// links the steps: after the first failure the remaining ones are skipped, the code is put on the
// error list once, and nothing is sent. The columns request accepts patterns and sends a flag byte
// with each name, while the other two send names as plain text without one.
constexpr std::uint32_t kTemplateBits = 0x8C000000u;

// Follows its name in the request, so the host gets the pattern mark only for a name that was
// sent.
std::uint8_t flagByte(const szbufSQLCat& name) { return name.has(szbufSQLCat::kPattern) ? 0xF1 : 0xF0; }

}  // namespace

unsigned int beginCatalogRequest(STATEMENT_INFO& s, std::uint16_t requestID, std::size_t estimate) {
  return s.beginRequest(kCatalogServer, requestID, kTemplateBits, estimate);
}

// The start is kept as an offset and the base is fetched after the append, so the address is right
// even if the request buffer moved while growing. Only a name flagged kEscape has its escape bytes
// exchanged; in others the same byte is ordinary text.
unsigned int addNameParam(STATEMENT_INFO& s, std::uint16_t cp, const szbufSQLCat& name) {
  const std::size_t at = s.requestLength();
  const unsigned int rc = s.addVarStrParam(cp, name.text.data(), name.text.size());
  if (rc != 0) return rc;
  if (name.has(szbufSQLCat::kEscape)) replaceBackSlash(s.requestBase() + at, s.requestLength() - at);
  return 0;
}

}  // namespace odbccat

unsigned int odbccat::columnDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table,
                                    std::uint8_t flag, const szbufSQLCat& column, std::uint32_t bitmap,
                                    std::uint16_t shortValue) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.columnDescROI");
  // The estimate allows 80 bytes plus two for each byte of the names: lengths of 10, 20 and 5 give
  // 150.
  rc = beginCatalogRequest(s, kColumnsRequest, 80 + 2 * (library.length() + table.length() + column.length()));
  // A lone % restricts nothing, so the name and its flag byte are both left out. An empty library
  // is left out as well, whereas an empty table or column is still sent, as an empty name.
  const bool withLibrary = !library.empty() && library.text != "%";
  if (rc == 0 && withLibrary) rc = addNameParam(s, 0x3801, library);
  if (rc == 0 && withLibrary) rc = s.addByteParam(0x3816, flagByte(library));
  const bool withTable = table.text != "%";
  if (rc == 0 && withTable) rc = addNameParam(s, 0x3802, table);
  if (rc == 0 && withTable) rc = s.addByteParam(0x3817, flagByte(table));
  if (rc == 0) rc = s.addByteParam(0x382A, flag);
  const bool withColumn = column.text != "%";
  if (rc == 0 && withColumn) rc = addNameParam(s, 0x380C, column);
  if (rc == 0 && withColumn) rc = s.addByteParam(0x381B, flagByte(column));
  // Ordinal position and default value are always asked for.
  if (rc == 0) rc = s.addLongParam(0x3824, bitmap | 0x00030000u);
  if (rc == 0) rc = s.addShortParam(0x382E, shortValue);
  // Covers building the request only; a code from issueDataStream is returned without being added
  // to the error list here.
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  return rc = s.issueDataStream();
}

// Names bypass addNameParam: no flag byte follows and no escape byte is exchanged, so a % is sent
// like any other character. Only an empty name is left out.
unsigned int odbccat::statDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table,
                                  std::uint8_t flag, std::uint16_t selection, std::uint32_t bitmap) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.statDescROI");
  rc = beginCatalogRequest(s, kIndexesRequest, 80 + 2 * (library.length() + table.length()));
  if (rc == 0 && !library.empty()) rc = s.addVarStrParam(0x3801, library.text.data(), library.text.size());
  if (rc == 0 && !table.empty()) rc = s.addVarStrParam(0x3802, table.text.data(), table.text.size());
  if (rc == 0) rc = s.addByteParam(0x382A, flag);
  if (rc == 0) rc = s.addShortParam(0x380D, selection);
  if (rc == 0) rc = s.addLongParam(0x3825, bitmap);
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  return rc = s.issueDataStream();
}

// Treats names as statDescROI does, but sends the nullable byte instead of a selection, and its
// bitmap goes under 0x3828 rather than 0x3825.
unsigned int odbccat::speclDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table,
                                   std::uint8_t flag, std::uint8_t nullable, std::uint32_t bitmap) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.speclDescROI");
  rc = beginCatalogRequest(s, kSpecialColumnsRequest, 80 + 2 * (library.length() + table.length()));
  if (rc == 0 && !library.empty()) rc = s.addVarStrParam(0x3801, library.text.data(), library.text.size());
  if (rc == 0 && !table.empty()) rc = s.addVarStrParam(0x3802, table.text.data(), table.text.size());
  if (rc == 0) rc = s.addByteParam(0x382A, flag);
  if (rc == 0) rc = s.addByteParam(0x3814, nullable);
  if (rc == 0) rc = s.addLongParam(0x3828, bitmap);
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  return rc = s.issueDataStream();
}

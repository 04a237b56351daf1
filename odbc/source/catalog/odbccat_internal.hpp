#pragma once
// What the catalog requests and rebuilds share inside the driver.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <vector>

#include "catalog/odbccat.hpp"
#include "catalog/odbccat_stmt.hpp"
#include "statements/odbcstmt.hpp"


namespace odbccat {

constexpr std::uint16_t kCatalogServer = 0xE006;
constexpr std::uint16_t kColumnsRequest = 0x1807;
constexpr std::uint16_t kIndexesRequest = 0x1808;
constexpr std::uint16_t kSpecialColumnsRequest = 0x180B;

// Host types the rebuilds give computed columns.
constexpr std::int16_t kHostVarchar = 448;
constexpr std::int16_t kHostChar = 452;
constexpr std::int16_t kHostInteger = 496;
constexpr std::int16_t kHostSmallint = 500;
constexpr std::int16_t kHostWideText = 100;

// Starts a catalog request in the statement's request buffer.
unsigned int beginCatalogRequest(STATEMENT_INFO& s, std::uint16_t requestID, std::size_t estimate);
// A name as a host text parameter; with the escape flag its escape bytes
// are rewritten for the host CCSID.
unsigned int addNameParam(STATEMENT_INFO& s, std::uint16_t cp, const szbufSQLCat& name);
// Makes the statement's result fetchable: rows 0 gives a result without
// rows and reads nothing of the reply.
unsigned int prepareCatalogFetch(STATEMENT_INFO& s, std::uint16_t kind, std::uint32_t rows, std::uint32_t rowLength);

// The place of a field in a reply whose bitmap chose it (bit 0 is the top bit).
std::size_t fieldIndex(std::uint32_t bitmap, unsigned int bit);
// A result of the constant columns and no rows, for an answer without a
// reply to rebuild: each column is described from the constant list.
unsigned int emptyCatalogResult(STATEMENT_INFO& s, std::uint16_t kind, const CONST_COL_INFO* list,
                                unsigned int count);

// The statistics procedure's CALL text, its bound values, and the run of
// such a CALL on the statement: prepare, bind the three markers, execute;
// the bindings are dropped whatever the outcome.
std::wstring statisticsCallText(std::uint16_t naming);
void fillStatisticsBinds(const szbufSQLCat& schema, const szbufSQLCat& table, unsigned short unique,
                         STATEMENT_INFO::CatalogBinds& binds);
unsigned int runCatalogCall(STATEMENT_INFO& s, const std::wstring& text, STATEMENT_INFO::CatalogBinds& binds);
// Drops what bindParam made of the first `count` markers, so no later
// execute reads the catalog's values or buffers.
void unbindMarkers(STATEMENT_INFO& s, std::size_t count);

// One rebuild of a catalog reply into an ODBC result.
struct Rebuild {
  STATEMENT_INFO& s;
  CatalogReply reply;
  unsigned int columns = 0;
  unsigned char* side = nullptr;     // the side buffer (owned by the reply record)
  std::size_t sideBytes = 0;
  std::uint32_t recordLength = 0;    // of the new data format
  explicit Rebuild(STATEMENT_INFO& statement) : s(statement) {}

  // Checks the reply, writes the new data format (each result column keeps
  // the description of keeps[c]) and builds the records from it. With rows,
  // allocates the side buffer of fixedBytes + perRow x rows. 0 or a
  // stored message number; reply.rows is 0 for an empty result.
  unsigned int begin(const std::vector<std::size_t>& keeps, const std::vector<FieldNeed>& needs,
                     std::size_t fixedBytes, std::size_t perRow);
  COLUMN_INFO& record(unsigned int column);
  // A column that shows a reply field (at `extra` bytes into it) with the
  // reply's indicators, or with the given side-buffer indicators.
  void pointAtField(unsigned int column, std::size_t field, std::uint32_t extra, std::int16_t hostType,
                    std::uint32_t length, bool trim, const unsigned char* ownIndicators = nullptr);
  // A column computed into the side buffer (stride 0: one value for all rows).
  void pointAtSide(unsigned int column, unsigned char* data, std::uint32_t stride, std::int16_t hostType,
                   std::uint32_t length, std::uint16_t ccsid, const unsigned char* indicators = nullptr);
  // An array of rows 2-byte indicators, all NULL.
  unsigned char* nullIndicators(std::size_t& at);
  unsigned char* take(std::size_t& at, std::size_t bytes);
  // TABLE_CAT: the relational database name in the first 20 bytes of the side buffer.
  void fillInCatalogColData(unsigned int column);
  // Copies the name columns into delimited form (DELIMITNAMES 1). 0 or a stored message.
  unsigned int delimitNames(const std::vector<unsigned int>& columnsToCopy);
  // Strips delimiters from the name columns in place.
  void removeDelimiterColumns(const std::vector<unsigned int>& columnsToStrip);
  std::uint16_t clientCcsid() const;
};

// Reading and writing big-endian values in reply rows and the side buffer.
inline std::int32_t readI32(const unsigned char* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                                   static_cast<std::uint32_t>(p[2]) << 8 | p[3]);
}
// Sizes computed from a host's numbers, held to what a 4-byte field holds.
inline std::int32_t clamp32(std::int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}
inline void writeI32(unsigned char* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<unsigned char>(u >> 24);
  p[1] = static_cast<unsigned char>(u >> 16);
  p[2] = static_cast<unsigned char>(u >> 8);
  p[3] = static_cast<unsigned char>(u);
}
inline void writeI16(unsigned char* p, std::int32_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<unsigned char>(u >> 8);
  p[1] = static_cast<unsigned char>(u);
}

// SQLTables and the privilege functions over the host's catalog views:
// a catalog text prepared and executed on the statement with its names
// bound as CHAR markers, the bindings dropped whatever the outcome; the
// connection's options the texts read; the user's library list read once.
unsigned int runCatalogSql(STATEMENT_INFO& s, const CatalogSql& sql);
CatalogTextOptions textOptions(STATEMENT_INFO& s);
unsigned int ensureUserLibraryList(STATEMENT_INFO& s);

}  // namespace odbccat

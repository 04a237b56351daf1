// Text of a single-byte host code set that the driver converts by the
// table the host's central server sends, not by a name of iconv's: CCSID 803
// (Hebrew), beside CCSID 424, read as UTF-16 and by a UTF-8 client, and
// written by both with the bytes glibc's iconv gives the text.
#include "read_checks.hpp"

namespace roundtrip {
namespace {

class HostCodeSet : public RoundTripTest {};

// Row 1 of each table is inserted as SQL text through database(), rows 2 and 3 through bound
// parameters, narrow and wide. All three must then read back alike, so a fault in one row only
// points at its way of writing.
TEST_F(HostCodeSet, HebrewTextOfCcsid803ReadsAndWritesAsTheHostsTableHasIt) {
  struct Case {
    int ccsid;
    const char* iconvName;
  } cases[] = {{803, "CP803"}, {424, "CP424"}};
  // 19 characters: 23 bytes in UTF-8, 38 in UTF-16 and 19 in a single-byte code set, so the value
  // fits VARCHAR(40) in each table.
  const std::string text = "SHALOM \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 803-424";  // 'שלום'
  for (const Case& k : cases) {
    const std::string n = std::to_string(k.ccsid);
    const std::string table = "HC" + n;
    // The raw bytes expected of SQL_C_BINARY come from iconv, not from the driver, so a conversion
    // wrong in the same way both writing and reading still shows.
    const std::string held = iconvert(k.iconvName, "UTF-8", text);
    database("\"sql\": [\"CREATE TABLE " + table + " (K INTEGER, V VARCHAR(40) CCSID " + n + ")\", \"INSERT INTO " +
             table + " VALUES (1, '" + jsonText(text) + "')\"]");
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, utf8_, &s), SQL_SUCCESS);
    ASSERT_EQ(prepare(s, "INSERT INTO " + table + " VALUES (?, ?)"), SQL_SUCCESS) << states(SQL_HANDLE_STMT, s);
    struct Write {
      SQLINTEGER key;
      SQLSMALLINT cType;
      std::string bytes;
    } writes[] = {{2, SQL_C_CHAR, text}, {3, SQL_C_WCHAR, utf16(text)}};
    for (Write& w : writes) {
      SQLLEN keyLength = sizeof w.key;
      SQLLEN length = static_cast<SQLLEN>(w.bytes.size());
      odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &w.key, 0, &keyLength);
      // Lengths are in bytes, 23 narrow and 38 wide. The driver reads the bound variables at
      // SQLExecute, so they must live until then.
      odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, w.cType, SQL_VARCHAR, 40, 0, w.bytes.data(), length, &length);
      if (odbcapi::SQLExecute(s) != SQL_SUCCESS)
        fault(n + " / written as " + cTypeName(w.cType), states(SQL_HANDLE_STMT, s));
    }
    // keyLength and length went out of scope with the loop; their bindings must not outlast them
    // on a reused statement.
    odbcapi::SQLFreeStmt(s, SQL_RESET_PARAMS);
    struct Read {
      SQLSMALLINT cType;
      std::string want;
    } reads[] = {{SQL_C_BINARY, held}, {SQL_C_CHAR, text}, {SQL_C_WCHAR, utf16(text)}};
    for (const Read& r : reads) {
      ASSERT_EQ(execDirect(s, "SELECT V FROM " + table + " ORDER BY K"), SQL_SUCCESS) << states(SQL_HANDLE_STMT, s);
      for (int row = 1; row <= 3; ++row) {
        // Two spare bytes hold the terminator of wide text, so no read is cut.
        const BoundRead got = fetchBound(s, r.cType, static_cast<long>(r.want.size()) + 2);
        const std::string cell = n + " / row " + std::to_string(row) + " as " + cTypeName(r.cType);
        if (!got.problem.empty() || got.rc != SQL_SUCCESS) {
          fault(cell, got.problem.empty() ? "answered " + std::to_string(got.rc) + " " + got.diag : got.problem);
        } else if (got.indicator != static_cast<SQLLEN>(r.want.size()) ||
                   std::string(got.buffer.data(), r.want.size()) != r.want) {
          fault(cell, "length " + std::to_string(got.indicator) + ": " +
                          hexOf(std::string(got.buffer.data(), std::min<std::size_t>(got.buffer.size(), 24))));
        }
      }
      // The loop stops after three rows without fetching to the end, so the cursor is still open
      // and must be closed before the next SELECT.
      odbcapi::SQLFreeStmt(s, SQL_CLOSE);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }
}

}  // namespace
}  // namespace roundtrip

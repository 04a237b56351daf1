// The type-dependent column attributes of described result columns through
// SQLColAttribute: the simulated host describes CHAR of CCSID 1208,
// VARCHAR FOR BIT DATA, 4- and 8-byte FLOAT, LONG VARCHAR and a CLOB of
// CCSID 65535, and REPORTTYPES changes what the CCSID 1208 column reports.
#include <string>

#include "fetch_fixture.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"
#include "support/odbc_settings.hpp"

namespace fetchtest {
namespace {

// Executes one SELECT over seven differently typed columns, then reads its column attributes
// through SQLColAttribute while a connection setting changes. SetUp leaves the result open, text
// and number each fetch one attribute, and the test compares them with a table of expected rows.
// The statement is not executed again between the two settings, so the second pass shows that an
// open result follows the new one.
class ColumnTypeAttrTest : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    database(R"x("sql": ["CREATE TABLE K (U CHARUTF8(10), B VARCHARBITS(20), R REAL, D DOUBLE, )x"
             R"x(L LONGVARCHAR(100), V VARCHAR(20), C CLOBBITS(100))"])x");
    SQLCHAR sql[] = "SELECT U, B, R, D, L, V, C FROM K";
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS);
  }
  std::string text(SQLUSMALLINT column, SQLUSMALLINT field) {
    char buffer[64] = {};
    SQLSMALLINT length = 0;
    EXPECT_EQ(odbcapi::SQLColAttribute(stmt, column, field, buffer, sizeof buffer, &length, nullptr), SQL_SUCCESS)
        << column << " " << field;
    return buffer;
  }
  // Starts at -99, so a call that reports success without writing the value shows up as a
  // mismatch.
  SQLLEN number(SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLLEN value = -99;
    EXPECT_EQ(odbcapi::SQLColAttribute(stmt, column, field, nullptr, 0, nullptr, &value), SQL_SUCCESS)
        << column << " " << field;
    return value;
  }
};

TEST_F(ColumnTypeAttrTest, DescribedColumnsReportTheirDbmsTypeRow) {
  struct Case {
    SQLUSMALLINT column;
    const char* name;           // REPORTTYPES 0
    const char* nameReported;   // REPORTTYPES 2
    SQLLEN caseSensitive;
    SQLLEN searchable;
    const char* prefix;
  } cases[] = {
      {1, "CHAR", "CHAR() CCSID 1208", 1, 3, "'"},
      {2, "VARCHAR() FOR BIT DATA", "VARCHAR() FOR BIT DATA", 0, 3, "'"},
      {3, "REAL", "REAL", 0, 2, ""},
      {4, "FLOAT", "FLOAT", 0, 2, ""},
      {5, "VARCHAR", "VARCHAR", 1, 3, "'"},
      {6, "VARCHAR", "VARCHAR", 1, 3, "'"},
      {7, "UNKNOWN", "UNKNOWN", 0, 0, "'"},
  };
  for (unsigned reportTypes : {0u, 2u}) {
    // The option is written straight into the connection, not through SQLSetConnectAttr, so
    // settingsChanged follows the write here and after the loop.
    conn().opt.REPORTTYPES = static_cast<std::uint16_t>(reportTypes);
    tqztest::settingsChanged(conn());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.column) + " REPORTTYPES " + std::to_string(reportTypes));
      // Only column 1 differs between the passes: CHAR under 0, CHAR() CCSID 1208 under 2.
      const std::string name = reportTypes == 0 ? c.name : c.nameReported;
      EXPECT_EQ(text(c.column, SQL_DESC_TYPE_NAME), name);
      EXPECT_EQ(text(c.column, SQL_DESC_LOCAL_TYPE_NAME), name);
      EXPECT_EQ(number(c.column, SQL_DESC_CASE_SENSITIVE), c.caseSensitive);
      EXPECT_EQ(text(c.column, SQL_DESC_LITERAL_PREFIX), c.prefix);
      // The suffix is compared with the prefix: a quote on both sides, or nothing for REAL and
      // FLOAT.
      EXPECT_EQ(text(c.column, SQL_DESC_LITERAL_SUFFIX), c.prefix);
    }
  }
  conn().opt.REPORTTYPES = 0;
  tqztest::settingsChanged(conn());
}

}  // namespace
}  // namespace fetchtest

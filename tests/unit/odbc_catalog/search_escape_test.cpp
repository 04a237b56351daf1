// The search-pattern escape an application learns from SQLGetInfo is the one
// the catalog functions honour: the entry frame reads the driver's own
// SQL_SEARCH_PATTERN_ESCAPE answer, and a name escaped with it reaches the
// host as the plain name, while any other character leaves the wildcard in.
#include <string>

#include "ds_fixture.hpp"
#include "odbcapi_catalog.hpp"
#include "odbccat.hpp"
#include "odbcinfo_table.hpp"
#include "support/test_support.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

class SearchEscape : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE T_1 (ID INTEGER)", "CREATE TABLE TX1 (ID INTEGER)"])x");
    connect();
    statement();
  }
  // The escape SQLGetInfo reports, narrow and through the wide twin.
  std::string reported() {
    char text[16] = {};
    SQLSMALLINT length = 0;
    EXPECT_EQ(odbcapi::SQLGetInfo(dbc, SQL_SEARCH_PATTERN_ESCAPE, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_EQ(length, 1);
    return std::string(text);
  }
  // The table name the host received for SQLColumns of the given name.
  std::string sentTable(const std::string& table) {
    const std::size_t before = host.events("catalog_request").size();
    EXPECT_TRUE(SQL_SUCCEEDED(odbcapi::SQLColumns(stmt, nullptr, 0, nullptr, 0,
                                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())),
                                                  SQL_NTS, nullptr, 0)));
    EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    const auto logged = host.waitForEvents("catalog_request", before + 1);
    return logged.size() > before ? HostSim::text(logged.back(), "table") : std::string("<nothing sent>");
  }
};

TEST_F(SearchEscape, TheFrameUsesTheEscapeSQLGetInfoReports) {
  const std::string escape = reported();
  ASSERT_EQ(escape.size(), 1u);
  EXPECT_EQ(odbcapi::catframe::searchPatternEscape(conn()), escape[0]);
  EXPECT_EQ(odbcinfo::searchPatternEscape(), escape[0]);
  EXPECT_EQ(odbccat::kSearchEscape, escape[0]) << "SQLTables and the catalog texts use the constant";
}

TEST_F(SearchEscape, ANameEscapedWithTheReportedCharacterIsSentPlain) {
  const std::string escape = reported();
  // The escaped underscore names the one table T_1 and is sent unescaped.
  EXPECT_EQ(sentTable("T" + escape + "_1"), "T_1");
  // Another character escapes nothing: the name stays a pattern as given.
  const std::string other = escape == "!" ? "#" : "!";
  EXPECT_EQ(sentTable("T" + other + "_1"), "T" + other + "_1");
}

}  // namespace
}  // namespace dstest

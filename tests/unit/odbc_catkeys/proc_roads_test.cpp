// SQLProcedureColumns on each road against the simulated host's procedure
// catalog, read through SQLFetch and SQLGetData: the road each server level
// and CATALOGOPTIONS take, the ODBC columns each road answers, the raw
// road's rewrite under ODBC 2, TRANSLATE and DATETIMETOCHAR, and the
// procedure names bound, never written into the SQL the host receives.
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcmsgids.hpp"
#include "support/test_support.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;
using Rows = std::vector<std::vector<std::string>>;

// Reads SQLProcedureColumns through the public ODBC calls on three roads: a call of the host's
// procedure, a computed select and a raw select whose rows the driver rewrites. The fixture loads
// a procedure catalog into the simulated host, level() and CATALOGOPTIONS steer the driver to a
// road, and columns() runs the function and collects its rows here as text. A NULL is kept as
// "<NULL>" so that it differs from an empty string. Settings must be in place before columns()
// runs, and settingsChanged follows each change of the connection's options.
Rows fetchAll(SQLHSTMT stmt, int columns) {
  Rows out;
  for (;;) {
    const SQLRETURN rc = odbcapi::SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << rc;
    // EXPECT does not leave the function, so without this break a fetch that keeps failing would
    // loop forever.
    if (!SQL_SUCCEEDED(rc)) break;
    std::vector<std::string> row;
    for (int c = 1; c <= columns; ++c) {
      char buffer[512] = {};
      SQLLEN indicator = 0;
      EXPECT_TRUE(SQL_SUCCEEDED(odbcapi::SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer,
                                                    sizeof buffer, &indicator)))
          << "column " << c;
      row.push_back(indicator == SQL_NULL_DATA ? "<NULL>" : std::string(buffer));
    }
    out.push_back(row);
  }
  return out;
}

class ProcRoadsTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    connect();
    // The five parameters of P1 cover the cases the roads must agree on: the modes IN, INOUT and
    // OUT, a decimal with a scale, a character column with CCSID 65535 that counts as binary, a
    // date and a varying string. The second procedure has an apostrophe in its name and one
    // parameter, so finding it proves that the name arrived whole.
    host.command(R"("cmd": "proccatalog", "procedures": [{"schema": "LIB1", "name": "P1", "params": [)"
                 R"({"name": "A", "mode": "IN", "type": "INTEGER", "precision": 10, "scale": 0, "radix": 10},)"
                 R"({"name": "B", "mode": "INOUT", "type": "DECIMAL", "precision": 9, "scale": 2, "radix": 10},)"
                 R"({"name": "C", "mode": "OUT", "type": "CHARACTER", "ccsid": 65535, "length": 8, "octets": 8,)"
                 R"( "nullable": "NO"},)"
                 R"({"name": "D", "mode": "IN", "type": "DATE"},)"
                 R"({"name": "E", "mode": "IN", "type": "CHARACTER VARYING", "ccsid": 37, "length": 20,)"
                 R"( "octets": 20}]}, {"schema": "LIB1", "name": "a'b", "params": [)"
                 R"({"name": "Q", "mode": "IN", "type": "SMALLINT", "precision": 5, "scale": 0, "radix": 10}]}])");
  }
  // The columns of P1 by parameter name on a fresh statement.
  Rows columns(const char* procedure = "P1", const char* column = nullptr) {
    statement();
    SQLHSTMT h = stmt;
    auto* lib = reinterpret_cast<SQLCHAR*>(const_cast<char*>("LIB1"));
    auto* proc = reinterpret_cast<SQLCHAR*>(const_cast<char*>(procedure));
    auto* col = reinterpret_cast<SQLCHAR*>(const_cast<char*>(column));
    // Tests call this repeatedly on the same handle, so the cursor of the previous result set is
    // closed first. Closing succeeds when none is open.
    EXPECT_EQ(odbcapi::SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    const SQLRETURN rc = odbcapi::SQLProcedureColumns(h, nullptr, 0, lib, SQL_NTS, proc, SQL_NTS, col,
                                                      column == nullptr ? 0 : SQL_NTS);
    EXPECT_EQ(rc, SQL_SUCCESS);
    if (rc != SQL_SUCCESS) return {};
    SQLSMALLINT count = 0;
    EXPECT_EQ(odbcapi::SQLNumResultCols(h, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 19);
    return fetchAll(h, 19);
  }
  void level(int functional) {
    // The statement keeps the connection's level from its allocation.
    statement().serverFunctionalLevel = static_cast<std::uint8_t>(functional);
  }
};

// COLUMN_NAME, COLUMN_TYPE, DATA_TYPE, TYPE_NAME, COLUMN_SIZE, BUFFER_LENGTH,
// DECIMAL_DIGITS, NULLABLE, SQL_DATA_TYPE, SQL_DATETIME_SUB, ORDINAL_POSITION
std::vector<std::string> shown(const std::vector<std::string>& r) {
  // The indexes count from 0 while ODBC counts columns from 1: r[17], for example, is column 18,
  // ORDINAL_POSITION.
  return {r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[11], r[14], r[15], r[17]};
}

TEST_F(ProcRoadsTest, EachRoadAnswersTheNineteenColumns) {
  // At level 15 the host's procedure is called unless option 0x10 is set. Otherwise 0x04 selects
  // the computed select, and without it the raw road is taken: 14 with 7 is computed, 14 with 3 is
  // raw.
  struct Road {
    int level;
    unsigned options;
    bool call;
  } roads[] = {{15, 3, true}, {14, 7, false}, {15, 0x17, false}, {14, 3, false}, {15, 0x13, false}};
  for (const Road& road : roads) {
    SCOPED_TRACE(std::to_string(road.level) + " " + std::to_string(road.options));
    conn().opt.CATALOGOPTIONS = road.options;
    tqztest::settingsChanged(conn());
    level(road.level);
    // The host's log keeps growing through the loop, so the calls are counted before and after and
    // the difference is compared.
    const std::size_t calls = host.events("proccols_call").size();
    const Rows rows = columns();
    EXPECT_EQ(host.events("proccols_call").size() - calls, road.call ? 1u : 0u);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k][0], "HOSTDB");
      EXPECT_EQ(rows[k][1] + "." + rows[k][2], "LIB1.P1");
      EXPECT_EQ(rows[k][17], std::to_string(k + 1));
    }
    // COLUMN_TYPE of the first four parameters run together: IN is 1, INOUT 2, OUT 4, and IN 1
    // again.
    EXPECT_EQ(rows[0][4] + rows[1][4] + rows[2][4] + rows[3][4], "1241");
    // CCSID 65535 marks the bytes as not being text, so the character parameter is reported as
    // SQL_BINARY, -2.
    EXPECT_EQ(rows[2][5] + " " + rows[2][6], "-2 CHAR() FOR BIT DATA");
    EXPECT_EQ(rows[2][11], "0");
    EXPECT_EQ(rows[3][5], "91");
    EXPECT_EQ(rows[1][5] + " " + rows[1][7] + " " + rows[1][9], "3 9 2");
    EXPECT_EQ(rows[4][5] + " " + rows[4][6] + " " + rows[4][7], "12 VARCHAR 20");
  }
}

TEST_F(ProcRoadsTest, TheRawRoadRewritesByTheOptions) {
  conn().opt.CATALOGOPTIONS = 3;
  tqztest::settingsChanged(conn());
  level(14);
  using V = std::vector<std::string>;
  Rows rows = columns();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(shown(rows[0]), (V{"A", "1", "4", "INTEGER", "10", "4", "0", "1", "4", "<NULL>", "1"}));
  // The buffer length of a decimal is its precision plus a sign and a decimal point: 9 + 2 = 11.
  EXPECT_EQ(shown(rows[1]), (V{"B", "2", "3", "DECIMAL", "9", "11", "2", "1", "3", "<NULL>", "2"}));
  EXPECT_EQ(shown(rows[2]), (V{"C", "4", "-2", "CHAR() FOR BIT DATA", "8", "8", "<NULL>", "0", "-2", "<NULL>", "3"}));
  // The date shows 10 characters but takes 6 bytes as a structure. Its concise type is 91, while
  // SQL_DATA_TYPE holds the general 9 with subcode 1.
  EXPECT_EQ(shown(rows[3]), (V{"D", "1", "91", "DATE", "10", "6", "<NULL>", "1", "9", "1", "4"}));
  EXPECT_EQ(rows[2][16], "8");      // CHAR_OCTET_LENGTH
  EXPECT_EQ(rows[3][16], "<NULL>");
  EXPECT_EQ(rows[0][13], "<NULL>");  // COLUMN_DEF

  // The ODBC version is kept with the statement's error list. It is set back after the check,
  // because the expectations further down are those of ODBC 3.
  statement().errList.odbcVersion3 = 0;
  rows = columns();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3][5] + " " + rows[3][14], "9 9");  // DATE in ODBC 2
  statement().errList.odbcVersion3 = 1;

  conn().opt.TRANSLATE = 1;
  conn().opt.DATETIMETOCHAR = 1;
  tqztest::settingsChanged(conn());
  rows = columns();
  ASSERT_EQ(rows.size(), 5u);
  // TRANSLATE turns the CCSID 65535 parameter into plain character data, type 1.
  EXPECT_EQ(rows[2][5] + " " + rows[2][6], "1 CHAR");
  // DATETIMETOCHAR reports the date as CHAR: type 1, a buffer length of 10 instead of 6, and no
  // datetime subcode.
  EXPECT_EQ(shown(rows[3]), (V{"D", "1", "1", "CHAR", "10", "10", "<NULL>", "1", "1", "<NULL>", "4"}));
}

TEST_F(ProcRoadsTest, NamesAreBoundOnEveryRoad) {
  // Written into the SQL text, the first would make its condition true for every row and the
  // second would turn the rest of the statement into a comment. As bound values they are names
  // that match nothing.
  const char* hostile[] = {"x' OR '1'='1", "%' --"};
  // The four combinations reach all three roads: level 15 makes the call with either option, and
  // level 14 takes the raw road with 3 and the computed select with 7.
  for (unsigned options : {3u, 7u}) {
    for (int functional : {14, 15}) {
      SCOPED_TRACE(std::to_string(options) + " " + std::to_string(functional));
      conn().opt.CATALOGOPTIONS = options;
      tqztest::settingsChanged(conn());
      level(functional);
      const Rows quoted = columns("a'b");
      ASSERT_EQ(quoted.size(), 1u);
      EXPECT_EQ(quoted[0][3], "Q");
      for (const char* h : hostile) {
        EXPECT_TRUE(columns(h).empty()) << h;
        EXPECT_TRUE(columns("P1", h).empty()) << h;
      }
    }
  }
  // The log holds the statements of all the combinations above, so this search runs once, after
  // the loops.
  for (const std::string& line : host.events("sql_request")) {
    const std::string sql = HostSim::text(line, "sql");
    EXPECT_EQ(sql.find("a'b"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("OR '1'"), std::string::npos) << sql;
  }
}

TEST_F(ProcRoadsTest, ABrokenRawBlockIsRefusedNotRewritten) {
  conn().opt.CATALOGOPTIONS = 3;
  tqztest::settingsChanged(conn());
  level(14);
  for (const char* corrupt : {"rows", "indicator_size", "columns"}) {
    // The damage shows up late: SQLProcedureColumns still succeeds, and the error comes from the
    // first fetch, when the block is read.
    database(std::string(R"("blocks": {"corrupt": ")") + corrupt + R"("})");
    statement();
    auto* lib = reinterpret_cast<SQLCHAR*>(const_cast<char*>("LIB1"));
    auto* proc = reinterpret_cast<SQLCHAR*>(const_cast<char*>("P1"));
    ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLProcedureColumns(stmt, nullptr, 0, lib, SQL_NTS, proc, SQL_NTS, nullptr, 0), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_ERROR) << corrupt;
    const auto diags = records(statement().errList);
    ASSERT_FALSE(diags.empty()) << corrupt;
    EXPECT_EQ(diags.front().state, "HY000") << corrupt;
  }
  database(R"("blocks": {})");
  // With the damage switched off, the same statement must deliver all five rows, so the failed
  // fetches left nothing behind.
  EXPECT_EQ(columns().size(), 5u);
}

TEST_F(ProcRoadsTest, AFailedRunLeavesNoMarkerBound) {
  // Every prepare fails as a host's would for a view it lacks.
  database(R"("force": {"request_id": 6147, "class": 1, "rc": -204, "count": -1})");
  conn().libraryList = "LIB1";
  auto* lib = reinterpret_cast<SQLCHAR*>(const_cast<char*>("LIB1"));
  auto* proc = reinterpret_cast<SQLCHAR*>(const_cast<char*>("P1"));
  statement();
  // Level 14 keeps both rounds on roads that prepare a select with markers, computed for 7 and raw
  // for 3.
  for (unsigned options : {7u, 3u}) {
    conn().opt.CATALOGOPTIONS = options;
    tqztest::settingsChanged(conn());
    level(14);
    EXPECT_EQ(odbcapi::SQLProcedures(stmt, nullptr, 0, lib, SQL_NTS, proc, SQL_NTS), SQL_ERROR);
    // The markers are the driver's own. Parameter records left behind after a failure would be
    // taken as the application's by its next statement, so both descriptors must be empty again.
    EXPECT_EQ(statement().apd().records.count, 0u) << options;
    EXPECT_EQ(statement().ipd().records.count, 0u) << options;
    EXPECT_EQ(odbcapi::SQLProcedureColumns(stmt, nullptr, 0, lib, SQL_NTS, proc, SQL_NTS, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(statement().apd().records.count, 0u) << options;
    EXPECT_EQ(statement().ipd().records.count, 0u) << options;
  }
}

}  // namespace
}  // namespace dstest

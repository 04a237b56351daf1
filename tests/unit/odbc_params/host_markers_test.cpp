// Values through the driver as the host describes and keeps them: text into
// a CCSID 1208 column that an INSERT names when a table made before has a
// column of the same name, and through quoted names; a DATE column's
// refusal of text that is no date (SQL0180, which the driver reports as
// 22008, and as the host's own 22007 to a connection that asks for the
// host's states); a year below 1000 read back with its four digits;
// decimals of 31 digits read back exactly.
#include "params_fixture.hpp"

namespace paramstest {
namespace {

class HostMarkersTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    if (HasFatalFailure()) return;
    database(R"x("sql": ["CREATE TABLE HA (TXT VARCHAR(10))", )x"
             R"x("CREATE TABLE HB (ID INTEGER, TXT VARCHAR(20) CCSID 1208)", )x"
             R"x("CREATE TABLE \"QT\" (\"ID\" INTEGER, \"U\" VARCHAR(10) CCSID 1208)", )x"
             R"x("CREATE TABLE DV (ID INTEGER, D DATE, TS TIMESTAMP, X DECIMAL(31,5), N NUMERIC(31,0))"])x");
    open();
  }

  // The records of an execute of the statement with its one marker bound as
  // SQL_C_CHAR on connection h; none when it succeeded.
  std::vector<Diag> insert(SQLHDBC h, const std::string& sql, std::string value) {
    SQLHSTMT s = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    EXPECT_EQ(prepare(s, sql), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    SQLLEN length = static_cast<SQLLEN>(value.size());
    EXPECT_EQ(odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, value.size(), 0,
                                        value.data(), length, &length),
              SQL_SUCCESS);
    const SQLRETURN rc = odbcapi::SQLExecute(s);
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_ERROR) << rc;
    std::vector<Diag> diags = rc == SQL_SUCCESS ? std::vector<Diag>{} : diagnostics(SQL_HANDLE_STMT, s);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return diags;
  }
};

TEST_F(HostMarkersTest, ValuesGoInAndComeBackAsTheHostKeepsThem) {
  struct Case {
    const char* insert;  // one marker, bound as SQL_C_CHAR (UTF-8)
    const char* value;
    const char* state;   // "" stored, else refused with SQLCODE -180
    const char* query;   // reads it back
    const char* back;
  };
  const Case cases[] = {
      {"INSERT INTO HB (ID, TXT) VALUES (1, ?)", "\xE4\xB8\xAD\xE6\x96\x87", "", "SELECT TXT FROM HB WHERE ID = 1",
       "\xE4\xB8\xAD\xE6\x96\x87"},
      {R"(INSERT INTO "QT" ("ID", "U") VALUES (1, ?))", "\xE4\xB8\xAD\xE6\x96\x87", "", R"(SELECT "U" FROM "QT")",
       "\xE4\xB8\xAD\xE6\x96\x87"},
      {"INSERT INTO DV (ID, D) VALUES (1, ?)", "1-01-01", "22008", nullptr, nullptr},
      {"INSERT INTO DV (ID, D) VALUES (2, ?)", "0001-01-01", "", "SELECT D FROM DV WHERE ID = 2", "0001-01-01"},
      {"INSERT INTO DV (ID, TS) VALUES (3, ?)", "0001-01-01 00:00:00.000000", "", "SELECT TS FROM DV WHERE ID = 3",
       "0001-01-01 00:00:00.000000"},
      {"INSERT INTO DV (ID, X) VALUES (4, ?)", "12345678901234567890123456.12345", "",
       "SELECT X FROM DV WHERE ID = 4", "12345678901234567890123456.12345"},
      {"INSERT INTO DV (ID, N) VALUES (5, ?)", "1234567890123456789012345678901", "",
       "SELECT N FROM DV WHERE ID = 5", "1234567890123456789012345678901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.insert) + " <- " + c.value);
    const std::vector<Diag> diags = insert(dbc, c.insert, c.value);
    if (*c.state == '\0') {
      EXPECT_TRUE(diags.empty()) << diags.front().state << " " << diags.front().text;
    } else {
      ASSERT_FALSE(diags.empty());
      EXPECT_EQ(diags[0].state, c.state) << diags[0].text;
      EXPECT_EQ(diags[0].native, -180) << diags[0].text;
    }
    if (c.query != nullptr) {
      EXPECT_EQ(readBack(c.query), (std::vector<Row>{{std::string(c.back)}}));
    }
  }
  // A connection that asks for the host's own states gets the SQLCA's.
  SQLHDBC hostStates = newConnection();
  ASSERT_EQ(driverConnect(hostStates, baseString() + "StradaSQLSTATES=1;"), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, hostStates);
  const std::vector<Diag> diags = insert(hostStates, "INSERT INTO DV (ID, D) VALUES (1, ?)", "1-01-01");
  ASSERT_FALSE(diags.empty());
  EXPECT_EQ(diags[0].state, "22007") << diags[0].text;
  EXPECT_EQ(readBack("SELECT ID FROM DV WHERE ID = 1"), std::vector<Row>{}) << "the refused date is not stored";
}

}  // namespace
}  // namespace paramstest

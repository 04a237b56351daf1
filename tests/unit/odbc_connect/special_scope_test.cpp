// SQLSpecialColumns tells how long the row identifier it returns stays good:
// for the transaction (SCOPE 1) only under an isolation that keeps rows
// (repeatable read, serializable) while the transaction is not ended by the
// driver's own SQLEndTran; for the current row (SCOPE 0) otherwise.
#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"

namespace connecttest {
namespace {

class SpecialScope : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    const std::string lib = tqztest::makeTempDir("scope") + "/lib1.db";
    host.command(R"("cmd": "database", "sql": ["ATTACH DATABASE ')" + lib +
                 R"x(' AS LIB1", "CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))"])x");
  }
  // SCOPE of the first row of the best row identifier of LIB1.T1.
  int scope() {
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    SQLCHAR lib[] = "LIB1", table[] = "T1";
    EXPECT_EQ(odbcapi::SQLSpecialColumns(stmt, SQL_BEST_ROWID, nullptr, 0, lib, SQL_NTS, table, SQL_NTS,
                                         SQL_SCOPE_CURROW, SQL_NULLABLE),
              SQL_SUCCESS)
        << firstState(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
    SQLSMALLINT value = -1;
    SQLLEN indicator = 0;
    EXPECT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_SSHORT, &value, 0, &indicator), SQL_SUCCESS);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return value;
  }
};

TEST_F(SpecialScope, TransactionScopeWhereTheDriverDoesNotEndTheTransaction) {
  const struct {
    const char* options;
    bool autocommit;
    int scope;
  } cases[] = {
      {"CMT=3;", true, 0},                   // each statement its own transaction
      {"CMT=3;", false, 1},                  // the application ends it
      {"CMT=4;", false, 1},                  // serializable as well
      {"CMT=2;", false, 0},                  // read uncommitted keeps no rows
      {"TRUEAUTOCOMMIT=2;CMT=3;", true, 1},  // the host commits; the driver's end skips it
      {"TRUEAUTOCOMMIT=2;CMT=3;", false, 1},
      {"TRUEAUTOCOMMIT=2;CMT=1;", true, 0},  // cursor stability keeps no rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.autocommit ? " autocommit" : ""));
    ASSERT_EQ(driverConnect(dbc, baseString() + c.options), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    // Autocommit as the application sets it, and also as a new connection has it.
    if (c.autocommit) {
      EXPECT_EQ(scope(), c.scope);
    }
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS)
        << firstState(SQL_HANDLE_DBC, dbc);
    if (c.autocommit) {
      ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                           0),
                SQL_SUCCESS)
          << firstState(SQL_HANDLE_DBC, dbc);
    }
    EXPECT_EQ(scope(), c.scope);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  }
}

}  // namespace
}  // namespace connecttest

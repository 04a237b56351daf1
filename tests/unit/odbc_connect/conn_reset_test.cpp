// A connection reset for its next borrower (SQL_ATTR_RESET_CONNECTION) and
// the dead-link check a pool makes at checkout (SQL_ATTR_CONNECTION_DEAD),
// against the simulated host: the work read back on a second connection,
// the attributes through SQLGetConnectAttr.
#include <chrono>
#include <thread>

#include "odbcapi_fetch.hpp"
#include "connect_fixture.hpp"

namespace connecttest {
namespace {

SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

std::uint64_t numberAttr(SQLHDBC dbc, SQLINTEGER attribute) {
  std::uint64_t value = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc, attribute, &value, sizeof value, nullptr), SQL_SUCCESS)
      << "attribute " << attribute << " " << firstState(SQL_HANDLE_DBC, dbc);
  return attribute == SQL_ATTR_QUIET_MODE ? value : (value & 0xFFFFFFFFu);
}

std::string textAttr(SQLHDBC dbc, SQLINTEGER attribute) {
  char value[256] = {};
  SQLINTEGER length = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc, attribute, value, sizeof value, &length), SQL_SUCCESS)
      << "attribute " << attribute;
  return value;
}

SQLRETURN exec(SQLHSTMT stmt, const char* sql) {
  return odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
}

class ResetTest : public ConnectTest {
 protected:
  SQLRETURN reset(SQLHDBC h) {
    return odbcapi::SQLSetConnectAttr(h, SQL_ATTR_RESET_CONNECTION, num(SQL_RESET_CONNECTION_YES), 0);
  }

  // The rows of T as a connection of its own reads them.
  std::vector<int> rowsOnASecondConnection() {
    SQLHDBC other = newConnection();
    EXPECT_EQ(driverConnect(other, baseString()), SQL_SUCCESS);
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, other, &stmt), SQL_SUCCESS);
    std::vector<int> rows;
    EXPECT_EQ(exec(stmt, "SELECT A FROM T ORDER BY A"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
    SQLINTEGER a = 0;
    SQLLEN indicator = 0;
    odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &a, sizeof a, &indicator);
    while (SQL_SUCCEEDED(odbcapi::SQLFetch(stmt))) rows.push_back(a);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
  }
};

TEST_F(ResetTest, EveryChangeableAttributeReadsItsValueAfterTheConnectAgain) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  struct Case {
    SQLINTEGER attribute;
    std::uint64_t changed;
  };
  const Case numbers[] = {
      {SQL_ATTR_AUTOCOMMIT, 0},        {SQL_ATTR_TXN_ISOLATION, 8},   {SQL_ATTR_ACCESS_MODE, 1},
      {SQL_ATTR_LOGIN_TIMEOUT, 7},     {SQL_ATTR_TRANSLATE_OPTION, 3}, {SQL_ATTR_QUIET_MODE, 0x123456789ull},
      {SQL_ATTR_CONNECTION_TIMEOUT, 9}, {SQL_ATTR_METADATA_ID, 1},    {1204, 0},
      {2595, 2},                       {2145, 6},                     {2146, 1},
      {2149, 3},                       {2108, 1},                     {2102, 1},
      {2104, 1},                       {2107, 1},                     {2119, 4},
  };
  // The workstation name (1282) is left out: the simulated host takes a
  // request that opens with its code point for the XA open exchange.
  const SQLINTEGER texts[] = {1281, 1283, 1284, 2511};
  std::vector<std::uint64_t> before;
  for (const Case& c : numbers) before.push_back(numberAttr(dbc, c.attribute));
  std::vector<std::string> textsBefore;
  for (SQLINTEGER t : texts) textsBefore.push_back(textAttr(dbc, t));
  for (const Case& c : numbers) {
    EXPECT_TRUE(SQL_SUCCEEDED(odbcapi::SQLSetConnectAttr(dbc, c.attribute, num(c.changed), 0)))
        << "attribute " << c.attribute << " " << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_NE(numberAttr(dbc, c.attribute), before[&c - numbers]) << "attribute " << c.attribute;
  }
  SQLCHAR left[] = "LEFTBYA";
  for (SQLINTEGER t : texts) {
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, t, left, SQL_NTS), SQL_SUCCESS)
        << t << " " << firstState(SQL_HANDLE_DBC, dbc) << " " << diagnostics(SQL_HANDLE_DBC, dbc)[0].text;
  }
  // A statement option set on the connection is a default of new statements.
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_MAX_ROWS, num(3), 0), SQL_SUCCESS);

  ASSERT_EQ(reset(dbc), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  for (const Case& c : numbers) EXPECT_EQ(numberAttr(dbc, c.attribute), before[&c - numbers]) << c.attribute;
  for (std::size_t i = 0; i < textsBefore.size(); ++i) EXPECT_EQ(textAttr(dbc, texts[i]), textsBefore[i]) << texts[i];
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  SQLULEN maxRows = 99;
  ASSERT_EQ(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, &maxRows, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(maxRows, 0u);
  // The host holds autocommit on again: its last word on the connection.
  const auto modes = host.events("host_autocommit");
  ASSERT_FALSE(modes.empty());
  EXPECT_TRUE(isTrue(modes.back(), "on")) << modes.back();
  // A value the application gives the attribute is checked as any other.
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_RESET_CONNECTION, num(2), 0), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY024");
}

TEST_F(ResetTest, OpenWorkIsRolledBackAndCursorsClosedOnTheHost) {
  host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1)"])x");
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
  SQLHSTMT insert = SQL_NULL_HANDLE, select = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &insert), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &select), SQL_SUCCESS);
  ASSERT_EQ(exec(insert, "INSERT INTO T VALUES (2)"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, insert);
  ASSERT_EQ(exec(select, "SELECT A FROM T"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, select);
  ASSERT_EQ(odbcapi::SQLFetch(select), SQL_SUCCESS);

  ASSERT_EQ(reset(dbc), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  const auto ends = host.events("transaction");
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(tqztest::HostSim::text(ends.back(), "kind"), "rollback");
  EXPECT_EQ(rowsOnASecondConnection(), std::vector<int>{1});
  // The cursor is gone: no fetch on it, and the statement runs anew.
  EXPECT_EQ(odbcapi::SQLFetch(select), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, select), "24000");
  ASSERT_EQ(exec(select, "SELECT A FROM T"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, select);
  // The next borrower's work commits as it always does.
  ASSERT_EQ(odbcapi::SQLCloseCursor(select), SQL_SUCCESS);
  ASSERT_EQ(exec(insert, "INSERT INTO T VALUES (3)"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, insert);
  EXPECT_EQ(rowsOnASecondConnection(), (std::vector<int>{1, 3}));
}

TEST_F(ResetTest, ADeadLinkIsToldWithoutARequest) {
  std::uint32_t dead = 7;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 4, nullptr), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "08003");
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  const std::size_t requests = host.events("request").size();
  EXPECT_EQ(numberAttr(dbc, SQL_ATTR_CONNECTION_DEAD), static_cast<std::uint64_t>(SQL_CD_FALSE));
  EXPECT_EQ(numberAttr(dbc, SQL_ATTR_CONNECTION_DEAD), static_cast<std::uint64_t>(SQL_CD_FALSE));
  EXPECT_EQ(host.events("request").size(), requests);

  // The host ends; its close reaches this side a moment later.
  host.command(R"("cmd": "stop")");
  std::uint64_t seen = SQL_CD_FALSE;
  for (int i = 0; i < 500 && seen == SQL_CD_FALSE; ++i) {
    seen = numberAttr(dbc, SQL_ATTR_CONNECTION_DEAD);
    if (seen == SQL_CD_FALSE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, static_cast<std::uint64_t>(SQL_CD_TRUE));
  // A call on it fails at once as a lost link.
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  EXPECT_EQ(exec(stmt, "SELECT A FROM T"), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "08S01");
  EXPECT_EQ(numberAttr(dbc, SQL_ATTR_CONNECTION_DEAD), static_cast<std::uint64_t>(SQL_CD_TRUE));
}

}  // namespace
}  // namespace connecttest

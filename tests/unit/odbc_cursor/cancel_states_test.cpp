// SQLCancel on a statement no other call is working on, called directly:
// in a data-at-execution dialogue it ends the dialogue (the parts given are
// dropped, the statement goes back to prepared or allocated); on an open
// cursor it closes the cursor; otherwise nothing is sent. Never a cancel
// request to the host in these states, whatever other calls hold the
// connection meanwhile.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcstmt.hpp"

namespace connecttest {
namespace {

class CancelStates : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    host.command(R"x("cmd": "database", "sql": ["CREATE TABLE D (V VARCHAR(20))", "INSERT INTO D VALUES ('old')"])x");
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  }
  std::string state() { return firstState(SQL_HANDLE_STMT, stmt); }
  // The table's values as the host's SQLite holds them.
  std::string table() { return host.command(R"("cmd": "query", "sql": "SELECT V FROM D ORDER BY V")"); }
  // From the execution that asked for data (its result `first`) until the
  // first part of the value is given.
  void intoDialogue(SQLRETURN first) {
    ASSERT_EQ(first, SQL_NEED_DATA) << state();
    SQLPOINTER token = nullptr;
    ASSERT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_NEED_DATA) << state();
    EXPECT_EQ(token, static_cast<SQLPOINTER>(value));
    SQLCHAR part[] = "part";
    ASSERT_EQ(odbcapi::SQLPutData(stmt, part, SQL_NTS), SQL_SUCCESS) << state();
  }

  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLCHAR value[32] = "token";
  SQLLEN indicator = 0;
};

TEST_F(CancelStates, InNeedDataThePreparedStatementStaysPreparedAndRunsAgain) {
  SQLCHAR insert[] = "INSERT INTO D (V) VALUES (?)";
  ASSERT_EQ(odbcapi::SQLPrepare(stmt, insert, SQL_NTS), SQL_SUCCESS) << state();
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, value,
                                      sizeof value, &indicator),
            SQL_SUCCESS);
  indicator = SQL_DATA_AT_EXEC;
  intoDialogue(odbcapi::SQLExecute(stmt));
  EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS) << state();
  SQLPOINTER token = nullptr;
  EXPECT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_ERROR);
  EXPECT_EQ(state(), "HY010");
  EXPECT_EQ(odbcapi::SQLPutData(stmt, value, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(state(), "HY010");
  // The statement is still prepared: bound whole this time, it runs.
  std::memcpy(value, "whole", 6);
  indicator = SQL_NTS;
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  const std::string rows = table();
  EXPECT_NE(rows.find("\"whole\""), std::string::npos) << rows;
  EXPECT_EQ(rows.find("part"), std::string::npos) << rows;
  EXPECT_TRUE(host.events("cancel").empty());
}

TEST_F(CancelStates, InNeedDataADirectStatementGoesBackToAllocated) {
  SQLCHAR insert[] = "INSERT INTO D (V) VALUES (?)";
  indicator = SQL_DATA_AT_EXEC;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, value,
                                      sizeof value, &indicator),
            SQL_SUCCESS);
  intoDialogue(odbcapi::SQLExecDirect(stmt, insert, SQL_NTS));
  EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS) << state();
  // Nothing prepared for the application to execute.
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "HY010");
  std::memcpy(value, "again", 6);
  indicator = SQL_NTS;
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, insert, SQL_NTS), SQL_SUCCESS) << state();
  const std::string rows = table();
  EXPECT_NE(rows.find("\"again\""), std::string::npos) << rows;
  EXPECT_EQ(rows.find("part"), std::string::npos) << rows;
}

TEST_F(CancelStates, AnOpenCursorIsClosedAndTheStatementRunsAgain) {
  SQLCHAR select[] = "SELECT V FROM D";
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, select, SQL_NTS), SQL_SUCCESS) << state();
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_ERROR) << "no cursor to fetch from";
  EXPECT_EQ(state(), "24000");
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, select, SQL_NTS), SQL_SUCCESS) << state();
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << state();
  EXPECT_TRUE(host.events("cancel").empty());
}

// What the statement's last call answered is not the cancel's answer: a
// cursor whose last call came to SQL_NO_DATA (a value read to its end with
// SQLGetData, or the rows fetched to their end), or was cut with 01004, is
// closed by a cancel that answers SQL_SUCCESS (ODBC has SQLCancel answer
// SQL_SUCCESS or SQL_ERROR, nothing else).
TEST_F(CancelStates, ACursorLeftAfterNoDataOrAWarningIsClosedWithSuccess) {
  SQLCHAR select[] = "SELECT V FROM D";
  enum class Last { kGetDataNoData, kFetchNoData, kCut };
  struct Case {
    const char* name;
    Last last;
  };
  for (const Case& c : {Case{"after SQLGetData's SQL_NO_DATA", Last::kGetDataNoData},
                        Case{"after SQLFetch's SQL_NO_DATA", Last::kFetchNoData},
                        Case{"after 01004", Last::kCut}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, select, SQL_NTS), SQL_SUCCESS) << state();
    ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << state();
    SQLCHAR text[20] = {};
    SQLLEN length = 0;
    switch (c.last) {
      case Last::kGetDataNoData:
        ASSERT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS) << state();
        ASSERT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_NO_DATA) << state();
        break;
      case Last::kFetchNoData: ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA) << state(); break;
      case Last::kCut:
        ASSERT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, text, 2, &length), SQL_SUCCESS_WITH_INFO) << state();
        break;
    }
    EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS) << state();
    EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_ERROR) << "no cursor to fetch from";
    EXPECT_EQ(state(), "24000");
  }
  EXPECT_TRUE(host.events("cancel").empty());
}

// Another thread holds the connection's lock, as a call on the connection
// does while it runs (a commit, or a close of another statement's cursor
// waiting for the host): the cancel of an idle statement still ends its
// dialogue and closes its cursor, both its own state, and says so.
TEST_F(CancelStates, WhileTheConnectionIsHeldTheCancelStillEndsTheDialogueAndClosesTheCursor) {
  SQLCHAR select[] = "SELECT V FROM D";
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, select, SQL_NTS), SQL_SUCCESS) << state();
  SQLHSTMT inDialogue = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &inDialogue), SQL_SUCCESS);
  SQLCHAR insert[] = "INSERT INTO D (V) VALUES (?)";
  indicator = SQL_DATA_AT_EXEC;
  ASSERT_EQ(odbcapi::SQLBindParameter(inDialogue, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, value,
                                      sizeof value, &indicator),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecDirect(inDialogue, insert, SQL_NTS), SQL_NEED_DATA);
  SQLPOINTER token = nullptr;
  ASSERT_EQ(odbcapi::SQLParamData(inDialogue, &token), SQL_NEED_DATA);

  std::mutex lock;
  std::condition_variable changed;
  bool held = false, letGo = false;
  std::thread holder([&] {
    std::lock_guard<odbcRecursiveLock> connection(conn().ownLock);
    std::unique_lock<std::mutex> hold(lock);
    held = true;
    changed.notify_all();
    changed.wait(hold, [&] { return letGo; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return held; });
  }
  EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(odbcapi::SQLCancel(inDialogue), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, inDialogue);
  EXPECT_EQ(odbcapi::SQLParamData(inDialogue, &token), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, inDialogue), "HY010");
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_ERROR) << "no cursor to fetch from";
  EXPECT_EQ(state(), "24000");
  {
    std::lock_guard<std::mutex> hold(lock);
    letGo = true;
    changed.notify_all();
  }
  holder.join();
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, select, SQL_NTS), SQL_SUCCESS) << state();
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << state();
  EXPECT_TRUE(host.events("cancel").empty());
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, inDialogue);
}

}  // namespace
}  // namespace connecttest

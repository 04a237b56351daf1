// SQLCancel from another thread while a statement waits for the simulated
// host, and SQLCancel with nothing to cancel.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "connect_fixture.hpp"
#include "odbcstmt.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

// Runs for many seconds in SQLite unless something stops it.
constexpr const wchar_t* kSlowDelete =
    L"DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C "
    L"LIMIT 100000000) SELECT MAX(X) FROM C)";
constexpr const wchar_t* kQuickDelete = L"DELETE FROM SLOW WHERE V = 1";

class Cancel : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    host.command(R"x("cmd": "database", "sql": ["CREATE TABLE SLOW (V INTEGER)", "INSERT INTO SLOW VALUES (1)"])x");
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  }

  // What SQLExecDirect does for a searched DELETE, under the statement's
  // handle held as an entry point holds it.
  SQLRETURN execDirect(const wchar_t* text) {
    int resolved = 0;
    LockDownObj guard(stmt, kKindStmt, resolved);
    if (!guard.valid()) return SQL_INVALID_HANDLE;
    auto& s = static_cast<STATEMENT_INFO&>(*guard.object());
    s.req.execDirect = true;
    const unsigned int rc = s.prepare(text, std::wcslen(text) * sizeof(wchar_t), false);
    return odbcReturn(s.errList, rc);
  }

  SQLHSTMT stmt = SQL_NULL_HANDLE;
};

TEST_F(Cancel, NothingRunningSendsNoCancelAndSucceeds) {
  const auto accepts = host.events("accept").size();
  EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS);
  EXPECT_TRUE(host.events("cancel").empty());
  EXPECT_EQ(host.events("accept").size(), accepts);  // no internal connection either
  EXPECT_TRUE(SQL_SUCCEEDED(execDirect(kQuickDelete))) << firstState(SQL_HANDLE_STMT, stmt);
}

TEST_F(Cancel, ACancelFromAnotherThreadEndsTheRunningStatementWithHY008) {
  auto victim = std::async(std::launch::async, [&] { return execDirect(kSlowDelete); });
  // The host has the statement before the cancel goes out.
  const bool running = host.waitFor([&] {
    for (const auto& line : events("sql_request")) {
      if (line.find("SLOW WHERE V IN") != std::string::npos) return true;
    }
    return false;
  });
  ASSERT_TRUE(running);
  EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  // A generous watchdog: the statement would run far longer uncancelled.
  ASSERT_EQ(victim.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(victim.get(), SQL_ERROR);
  auto records = diagnostics(SQL_HANDLE_STMT, stmt);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].state, "HY008");
  auto cancels = host.waitForEvents("cancel", 1);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_TRUE(isTrue(cancels[0], "matched")) << cancels[0];
  EXPECT_TRUE(isTrue(cancels[0], "layout_ok")) << cancels[0];
  // The cancel came over a connection of its own, not the victim's.
  EXPECT_NE(HostSim::number(cancels[0], "conn"), HostSim::number(events("sql_request").back(), "conn"));
  // The statement runs again.
  EXPECT_TRUE(SQL_SUCCEEDED(execDirect(kQuickDelete))) << firstState(SQL_HANDLE_STMT, stmt);
}

TEST_F(Cancel, AFreedStatementIsAnInvalidHandle) {
  SQLHSTMT gone = stmt;
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
  stmt = SQL_NULL_HANDLE;
  EXPECT_EQ(odbcapi::SQLCancel(gone), SQL_INVALID_HANDLE);
}

}  // namespace
}  // namespace connecttest

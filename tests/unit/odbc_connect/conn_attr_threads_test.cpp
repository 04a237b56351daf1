// Autocommit toggled on a connection (a host round trip each time, under
// the connection's lock) while other threads set and read options on the
// connection's statements and on the connection itself (each statement's
// lock taken under the connection's): every thread finishes (a watchdog
// ends the process otherwise) and the values read are ones that were set.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "connect_fixture.hpp"

namespace connecttest {
namespace {

SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

TEST_F(ConnectTest, AutocommitTogglesBesideStatementOptionsNeverDeadlock) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  SQLHSTMT stmts[3] = {};
  for (SQLHSTMT& s : stmts) ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
  constexpr int kRounds = 60;
  std::atomic<int> finished{0};
  std::atomic<int> badValues{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(i & 1), 0);
    ++finished;
  });
  for (SQLHSTMT s : stmts) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < kRounds * 4; ++i) {
        odbcapi::SQLSetStmtAttr(s, SQL_ATTR_MAX_ROWS, num(100 + i % 3), 0);
        odbcapi::SQLSetStmtAttr(s, SQL_ATTR_CONCURRENCY, num(i & 1 ? SQL_CONCUR_LOCK : SQL_CONCUR_READ_ONLY), 0);
        SQLULEN rows = 0;
        odbcapi::SQLGetStmtAttr(s, SQL_ATTR_MAX_ROWS, &rows, 8, nullptr);
        if (rows != 0 && (rows < 100 || rows > 200)) ++badValues;
      }
      ++finished;
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds * 2; ++i) {
      // Connection options reach every statement, one statement lock at a time.
      odbcapi::SQLSetConnectAttr(dbc, SQL_MAX_ROWS, num(200), 0);
      odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_QUERY_TIMEOUT, num(i % 5), 0);
      std::uint32_t on = 0;
      odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &on, 4, nullptr);
      if (on > 1) ++badValues;
    }
    ++finished;
  });
  const int total = static_cast<int>(threads.size());
  std::thread watchdog([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished.load() < total) {
      if (std::chrono::steady_clock::now() > until) {
        std::fprintf(stderr, "watchdog: %d of %d threads still running: deadlock\n", total - finished.load(), total);
        std::fflush(stderr);
        std::_Exit(3);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  for (std::thread& t : threads) t.join();
  watchdog.join();
  EXPECT_EQ(badValues.load(), 0);
  // Still one consistent connection.
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  for (SQLHSTMT s : stmts) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
}

}  // namespace
}  // namespace connecttest

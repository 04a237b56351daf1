// SQLDisconnect while another thread's calls run on a statement of the
// connection, with and without a third thread cancelling that statement.
// The disconnect waits for the call in progress to end before it frees the
// statement and closes the host link; every call on the statement either
// ends as it would have alone (its rows read right, or cancelled) or finds
// its handle gone; no call meets a closed link or freed memory, and a cancel
// never reads what the disconnect rewrites.
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shared_connection.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

class DisconnectBesideCalls : public SharedConnection, public ::testing::WithParamInterface<bool> {
 protected:
  // What the thread on the statement saw: how many queries it ran through,
  // and each call that ended otherwise than ODBC allows here.
  struct Runner {
    int queries = 0;
    int cancelled = 0;
    bool endedByFree = false;
    std::atomic<bool> inCall{false};  // a call of the thread holds the statement
    std::vector<std::string> faults;
  };

  // One call, and the reading of its records should it fail, inside a hold
  // of the statement as a call in progress holds it (the lock is
  // recursive): the disconnect cannot free the statement between the two
  // and take the evidence with it.
  template <class Call>
  static SQLRETURN call(const Target& t, const char* step, Call&& what, Runner& out, int cursorMark = -1) {
    int resolved = 0;
    const LockDownObj holding(t.s, kKindStmt, resolved, /*call=*/false);
    if (!holding.valid()) return SQL_INVALID_HANDLE;
    const int mark = t.mark();
    out.inCall = true;
    const SQLRETURN rc = what();
    out.inCall = false;
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) judge(t, step, rc, mark, out, cursorMark);
    return rc;
  }

  // Short queries on s until a call finds the handle gone. A call may be
  // cancelled by the cancel thread (failedCall tells); nothing else may fail.
  static void run(const Target& t, const std::atomic<bool>& disconnecting, Runner& out) {
    SQLHSTMT s = t.s;
    for (int round = 0; round < 10000; ++round) {
      const int from = round % 30;
      std::string text = "SELECT ID, V FROM R WHERE ID > " + std::to_string(from) + " ORDER BY ID";
      const int opened = t.mark();
      SQLRETURN rc = call(t, "SQLExecDirect", [&] {
        return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      }, out);
      if (!ended(rc, disconnecting, out)) return;
      if (SQL_SUCCEEDED(rc)) {
        SQLINTEGER id = 0;
        SQLCHAR value[64] = {};
        SQLLEN valueLength = 0;
        rc = call(t, "SQLBindCol", [&] { return odbcapi::SQLBindCol(s, 1, SQL_C_SLONG, &id, 0, nullptr); }, out);
        if (!ended(rc, disconnecting, out)) return;
        rc = call(t, "SQLBindCol", [&] {
          return odbcapi::SQLBindCol(s, 2, SQL_C_CHAR, value, sizeof value, &valueLength);
        }, out);
        if (!ended(rc, disconnecting, out)) return;
        int expected = from + 1;
        for (;;) {
          rc = call(t, "SQLFetch", [&] { return odbcapi::SQLFetch(s); }, out, opened);
          if (!ended(rc, disconnecting, out)) return;
          if (rc == SQL_NO_DATA) {
            if (expected != kRows + 1) out.faults.push_back("the rows ended after " + std::to_string(expected - 1));
            ++out.queries;
            break;
          }
          if (!SQL_SUCCEEDED(rc)) break;
          const std::string want = valueOf(expected);
          if (id != expected || std::string(reinterpret_cast<char*>(value)) != want) {
            out.faults.push_back("row " + std::to_string(expected) + " came as " + std::to_string(id));
            break;
          }
          ++expected;
        }
      }
      if (odbcapi::SQLFreeStmt(s, SQL_CLOSE) == SQL_INVALID_HANDLE) return freed(disconnecting, out);
    }
    out.faults.push_back("the statement was never freed");
  }

  // False when the call found its handle gone: the disconnect freed the
  // statement, which is where the thread's work ends.
  static bool ended(SQLRETURN rc, const std::atomic<bool>& disconnecting, Runner& out) {
    if (rc != SQL_INVALID_HANDLE) return true;
    freed(disconnecting, out);
    return false;
  }
  static void freed(const std::atomic<bool>& disconnecting, Runner& out) {
    out.endedByFree = true;
    if (!disconnecting.load()) out.faults.push_back("the statement went before the disconnect began");
  }
  static void judge(const Target& t, const char* step, SQLRETURN rc, int mark, Runner& out, int cursorMark = -1) {
    std::string why;
    if (failedCall(t, step, rc, mark, why, cursorMark) == Outcome::kCancelled) {
      ++out.cancelled;
    } else {
      out.faults.push_back(why);
    }
  }
};

// Rounds of a connection whose statement runs queries back to back on one
// thread while another disconnects after a random pause (the host answers
// after a delay, so the disconnect mostly lands inside a call); with the
// parameter set, a third thread cancels the statement all the while.
TEST_P(DisconnectBesideCalls, TheDisconnectWaitsForTheRunningCallAndTheStatementEndsCleanly) {
  const bool cancelling = GetParam();
  constexpr int kRounds = 50;
  Watchdog watchdog(cancelling ? "disconnect beside calls and cancels" : "disconnect beside calls",
                    std::chrono::seconds(240));
  host.command(R"("cmd": "database", "delay_ms": 2, "blocks": {"variable": true, "max_rows": 8})");
  std::mt19937 random(cancelling ? 11 : 12);
  int queries = 0, cancelled = 0, landedInACall = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SQLHDBC h = connected("BLOCKSIZE=1;");
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    CancelLog cancels({s});
    const Target target(s, cancelling ? &cancels : nullptr);
    std::atomic<bool> disconnecting{false};
    std::atomic<bool> over{false};
    Runner runner;
    std::vector<SQLRETURN> cancelResults;
    std::thread onStatement([&] { run(target, disconnecting, runner); });
    std::thread canceller;
    if (cancelling) {
      canceller = std::thread([&] {
        std::mt19937 pause(static_cast<unsigned>(round));
        while (!over.load()) {
          const SQLRETURN rc = cancels.cancel(s);
          cancelResults.push_back(rc);
          if (rc == SQL_INVALID_HANDLE) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(5 + pause() % 20));
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
    disconnecting = true;
    if (runner.inCall.load()) ++landedInACall;
    const SQLRETURN disconnected = odbcapi::SQLDisconnect(h);
    // No call of the other thread holds the statement once the disconnect
    // is back: it waited for the one in progress, and none begins after.
    EXPECT_FALSE(runner.inCall.load()) << "a call ran on after the disconnect";
    const std::string why = allDiagnostics(SQL_HANDLE_DBC, h);
    onStatement.join();
    over = true;
    if (canceller.joinable()) canceller.join();

    EXPECT_EQ(disconnected, SQL_SUCCESS) << why;
    EXPECT_TRUE(runner.endedByFree) << "the statement outlived the disconnect";
    for (const std::string& fault : runner.faults) ADD_FAILURE() << fault;
    for (SQLRETURN rc : cancelResults) {
      // A cancel finds the statement busy, idle, or gone.
      EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_INVALID_HANDLE) << rc << " " << allDiagnostics(SQL_HANDLE_DBC, h);
    }
    queries += runner.queries;
    cancelled += runner.cancelled;
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, h), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
  }
  EXPECT_GT(queries + cancelled, 0) << "no query ran before a disconnect";
  EXPECT_GT(landedInACall, 0) << "no disconnect began inside a call";
  if (!cancelling) {
    EXPECT_EQ(cancelled, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cancels, DisconnectBesideCalls, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

}  // namespace
}  // namespace connecttest

#pragma once
// The simulated host's tables for threads that share a connection (R to
// read, W to insert into, LIB1.T1 for catalog calls) and what their tests
// share: connections, a start line, the pairs W holds, and how a call that
// failed beside a cancel is judged.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "support/test_support.hpp"

namespace connecttest {

using tqztest::HostSim;

constexpr int kRows = 40;
constexpr const char* kInsert = "INSERT INTO W (T, I) VALUES (?, ?)";

// The value of row id: its length varies from row to row, so a block of
// variable-length rows reads right only when it is read as one.
inline std::string valueOf(int id) {
  return std::string(static_cast<std::size_t>(id * 7 % 37), static_cast<char>('a' + id % 26));
}

// Lets a number of threads go at once.
class StartLine {
 public:
  explicit StartLine(int parties) : left_(parties) {}
  void arriveAndWait() {
    std::unique_lock<std::mutex> hold(lock_);
    if (--left_ <= 0) {
      ready_.notify_all();
      return;
    }
    ready_.wait(hold, [&] { return left_ <= 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  int left_;
};

inline SQLRETURN prepare(SQLHSTMT s, const char* text) {
  return odbcapi::SQLPrepare(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
}

inline std::string describe(const std::vector<Diag>& records) {
  std::string out;
  for (const Diag& d : records) out += d.state + " " + std::to_string(d.native) + " " + d.text + "; ";
  return out;
}

inline std::string allDiagnostics(SQLSMALLINT type, SQLHANDLE h) { return describe(diagnostics(type, h)); }

enum class Outcome { kDone, kCancelled, kFailed, kWrongRow };

// The SQLCancel calls one thread makes on the statements of a connection,
// each counted as it begins and as it ends, so that a thread whose call
// failed can tell whether a cancel may be behind what it sees.
class CancelLog {
 public:
  // earlier: the cancels already made on the connection's host job, which
  // keeps one pending for a while (it may end a statement of the next round).
  explicit CancelLog(const std::vector<SQLHSTMT>& statements, int earlier = 0) : total_(earlier) {
    for (SQLHSTMT s : statements) {
      begun_.try_emplace(s, 0);
      ended_.try_emplace(s, 0);
    }
  }
  SQLRETURN cancel(SQLHSTMT s) {
    ++begun_.at(s);
    ++total_;
    const SQLRETURN rc = odbcapi::SQLCancel(s);
    ++ended_.at(s);
    return rc;
  }
  int begun(SQLHSTMT s) const { return count(begun_, s); }
  int ended(SQLHSTMT s) const { return count(ended_, s); }
  // Cancels begun on any statement of the connection, the earlier ones
  // included.
  int total() const { return total_.load(); }

 private:
  static int count(const std::map<SQLHSTMT, std::atomic<int>>& counts, SQLHSTMT s) {
    const auto it = counts.find(s);
    return it == counts.end() ? 0 : it->second.load();
  }
  // Filled before the threads start; only the counts change after.
  std::map<SQLHSTMT, std::atomic<int>> begun_, ended_;
  std::atomic<int> total_;
};

// The statement a thread works on, and the cancels of its connection (none
// when no thread cancels there).
struct Target {
  Target(SQLHSTMT statement, const CancelLog* log = nullptr) : s(statement), cancels(log) {}
  // Taken before a call: the cancels of the statement that had ended by then.
  int mark() const { return cancels != nullptr ? cancels->ended(s) : 0; }
  // Whether a cancel of the statement ran after the call that took the
  // mark began: one that found the statement idle closed its cursor and
  // cleared its records, as SQLFreeStmt(SQL_CLOSE) and a new call would.
  bool ownCancelSince(int mark) const { return cancels != nullptr && cancels->begun(s) > mark; }

  SQLHSTMT s;
  const CancelLog* cancels;
};

// A call that failed, judged by what the cancels of its connection may
// soundly cause. A cancel sent to the host ends whatever the connection's
// job runs next, on any of its statements: HY008 (or the host's -952 and
// 57014). A cancel of this very statement that finds no call running acts
// as SQL_CLOSE: it clears the records of the call that just failed (SQL_ERROR
// without a record, when it ran after that call began at `mark`) and closes
// the cursor (a fetch then finds none, 24000, when it ran after the execute
// that opened it began at `cursorMark`). Anything else is a failure, and so
// is a cancelled call on a connection where nobody cancels.
inline Outcome failedCall(const Target& t, const char* step, SQLRETURN rc, int mark, std::string& why,
                          int cursorMark = -1) {
  const std::vector<Diag> records = diagnostics(SQL_HANDLE_STMT, t.s);
  why = std::string(step) + ": ";
  if (rc != SQL_ERROR) {
    why += "returned " + std::to_string(rc) + " " + describe(records);
    return Outcome::kFailed;
  }
  if (records.empty()) {
    if (t.ownCancelSince(mark)) return Outcome::kCancelled;
    why += "SQL_ERROR without a record";
    return Outcome::kFailed;
  }
  why += describe(records);
  for (const Diag& d : records) {
    if (d.state == "HY008" || d.state == "57014" || d.native == -952) {
      if (t.cancels != nullptr && t.cancels->total() > 0) return Outcome::kCancelled;
      why += "(no cancel was made on this connection)";
      return Outcome::kFailed;
    }
  }
  if (cursorMark >= 0 && records[0].state == "24000" && t.ownCancelSince(cursorMark)) return Outcome::kCancelled;
  return Outcome::kFailed;
}

class SharedConnection : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    const std::string library = tqztest::makeTempDir("threads") + "/lib1.db";
    // Readers of one connection never keep another's insert from committing.
    std::string sql = "\"PRAGMA journal_mode=WAL\", \"ATTACH DATABASE '" + library + "' AS LIB1\", " +
                      "\"CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))\", " +
                      "\"CREATE TABLE R (ID INTEGER, V VARCHAR(40))\", \"CREATE TABLE W (T INTEGER, I INTEGER)\"";
    for (int id = 1; id <= kRows; ++id) {
      sql += ", \"INSERT INTO R VALUES (" + std::to_string(id) + ", '" + valueOf(id) + "')\"";
    }
    host.command(R"("cmd": "database", "sql": [)" + sql + "]");
  }

  // Every change is committed as it runs (no commitment control), so what
  // the threads insert is there for another connection to read back.
  std::string connectString(const std::string& options) const { return baseString() + "CMT=0;" + options; }

  SQLHDBC connected(const std::string& options) {
    SQLHDBC h = newConnection();
    EXPECT_EQ(driverConnect(h, connectString(options)), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    return h;
  }

  // A connection that prepares the insert, so the package holds it for the
  // connections after it; then it disconnects.
  void fillPackage(const std::string& options) {
    SQLHDBC h = connected(options);
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(prepare(s, kInsert))) << allDiagnostics(SQL_HANDLE_STMT, s);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    ASSERT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS);
  }

  // The pairs W holds, read on a connection of their own.
  std::set<std::pair<int, int>> pairsInW() {
    SQLHDBC h = connected("");
    std::set<std::pair<int, int>> out = pairsInW(h);
    odbcapi::SQLDisconnect(h);
    return out;
  }

  // The pairs W holds as the open connection h reads them.
  std::set<std::pair<int, int>> pairsInW(SQLHDBC h) {
    std::set<std::pair<int, int>> out;
    SQLHSTMT s = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    SQLCHAR text[] = "SELECT T, I FROM W";
    EXPECT_EQ(odbcapi::SQLExecDirect(s, text, SQL_NTS), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, s);
    SQLINTEGER t = 0, i = 0;
    odbcapi::SQLBindCol(s, 1, SQL_C_SLONG, &t, 0, nullptr);
    odbcapi::SQLBindCol(s, 2, SQL_C_SLONG, &i, 0, nullptr);
    while (SQL_SUCCEEDED(odbcapi::SQLFetch(s))) out.emplace(t, i);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return out;
  }

  // How many create-package requests each host connection sent.
  std::map<long long, int> createsByConnection() const {
    std::map<long long, int> out;
    for (const std::string& line : host.events("package_create")) ++out[HostSim::number(line, "conn")];
    return out;
  }
};

}  // namespace connecttest

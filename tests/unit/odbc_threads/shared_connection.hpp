#pragma once
// The simulated host's tables for threads that share a connection (R to
// read, W to insert into, LIB1.T1 for catalog calls) and what their tests
// share: connections, a start line, the pairs W holds.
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

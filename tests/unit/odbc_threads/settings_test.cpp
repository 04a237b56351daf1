// A connection's settings changed, and the connection closed and opened
// again, while other threads call on it: the package a statement names on
// the wire is one that was set, and information answers come from the open
// connection or say that none is open.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared_connection.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

SQLRETURN setText(SQLHDBC h, SQLINTEGER attribute, const char* text) {
  return odbcapi::SQLSetConnectAttr(h, attribute, const_cast<char*>(text), SQL_NTS);
}

class SettingsBesideCalls : public SharedConnection {};

TEST_F(SettingsBesideCalls, PackageNamesChangedBesidePreparesReachTheHostAsTheyWereSet) {
  Watchdog watchdog("package names beside prepares", std::chrono::seconds(120));
  // Lengths apart, so that a name read while it is rewritten shows.
  const char* const libraries[] = {"LIBA", "QBBBBBBBBB"};
  const char* const names[] = {"AAAAAA", "ZXYZXY"};
  ASSERT_EQ(driverConnect(dbc, connectString("")), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
  ASSERT_EQ(setText(dbc, 2100, libraries[0]), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
  ASSERT_EQ(setText(dbc, 2101, names[0]), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
  host.command(R"("cmd": "database", "package_names": {"libraries": ["LIBA", "QBBBBBBBBB"], )"
               R"("names": ["AAAAAA", "ZXYZXY"]})");
  constexpr int kPrepares = 400;
  std::atomic<int> preparersLeft{2};
  std::atomic<int> failures{0};
  std::string firstFailure;
  std::mutex failureLock;
  auto preparer = [&] {
    SQLHSTMT s = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s) == SQL_SUCCESS) {
      for (int i = 0; i < kPrepares; ++i) {
        if (prepare(s, kInsert) == SQL_SUCCESS) continue;
        std::lock_guard<std::mutex> hold(failureLock);
        if (failures++ == 0) firstFailure = allDiagnostics(SQL_HANDLE_STMT, s);
        break;
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    } else {
      ++failures;
    }
    --preparersLeft;
  };
  std::thread a(preparer);
  std::thread b(preparer);
  int sets = 0;
  for (int i = 0; preparersLeft.load() > 0; ++i) {
    ASSERT_EQ(setText(dbc, 2100, libraries[i % 2]), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(setText(dbc, 2101, names[(i / 2) % 2]), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
    sets += 2;
  }
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0) << firstFailure;
  EXPECT_GT(sets, 2);
  std::size_t named = 0;
  for (const std::string& line : host.events("sql_request")) {
    if (line.find("\"package_name\"") != std::string::npos) ++named;
  }
  // Every prepare named the package (its block is created or changed with
  // the names), so the host had names to check.
  EXPECT_GE(named, std::size_t{2 * kPrepares});
  const std::vector<std::string> wrong = host.events("package_unexpected");
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " requests named a package never set, the first: " << wrong.front();
}

// One thread closes the connection and opens it again, with the host's
// database name changed in between; two threads ask for information that
// needs the connection. A call made wholly while the connection was closed
// answers 08003; one made wholly while connection k was open answers k's
// values; one that met the change answers one or the other.
TEST_F(SettingsBesideCalls, InformationBesideADisconnectAndConnectIsTheOpenConnectionsOr08003) {
  Watchdog watchdog("information beside a disconnect and connect", std::chrono::seconds(120));
  constexpr int kConnects = 24;
  const char* const databases[] = {"DBEVEN", "DBODD"};
  // Each counts the connects (or disconnects) begun or ended so far; a
  // reader reads them around its call.
  std::atomic<int> connectsBegun{0}, connectsEnded{0}, disconnectsBegun{0}, disconnectsEnded{0};
  std::atomic<bool> done{false};
  struct Seen {
    int closedCalls = 0, openCalls = 0;
    std::string failure;
  };
  const SQLUSMALLINT types[] = {SQL_SERVER_NAME, SQL_USER_NAME, SQL_DATABASE_NAME, SQL_DBMS_VER};
  auto expected = [&](SQLUSMALLINT type, int k) -> std::string {
    return type == SQL_SERVER_NAME ? host.address() : type == SQL_USER_NAME ? std::string(kUser) : databases[k % 2];
  };
  // SQL_DBMS_VER is ##.##.####.
  auto versionForm = [](const std::string& v) {
    if (v.size() != 10 || v[2] != '.' || v[5] != '.') return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
      if (v[i] < '0' || v[i] > '9') return false;
    }
    return true;
  };
  // The value a connection may have answered: connection k's, or, for a
  // call that met a disconnect and connect, any connection's.
  auto fits = [&](SQLUSMALLINT type, const std::string& text, int k) {
    if (type == SQL_DBMS_VER) return versionForm(text);
    if (k > 0) return text == expected(type, k);
    return text == expected(type, 0) || text == expected(type, 1);
  };
  auto reader = [&](Seen& seen) {
    for (int i = 0; !done.load() && seen.failure.empty(); ++i) {
      const SQLUSMALLINT type = types[i % 4];
      const int endedBefore = disconnectsEnded.load();
      const int begunBefore = connectsBegun.load();
      const int openedBefore = connectsEnded.load();
      const int leavingBefore = disconnectsBegun.load();
      char text[256] = {};
      SQLSMALLINT length = 0;
      const SQLRETURN rc = odbcapi::SQLGetInfo(dbc, type, text, sizeof text, &length);
      // The other reader's call may clear the record before it is read.
      const std::string state = rc == SQL_ERROR ? firstState(SQL_HANDLE_DBC, dbc) : "";
      const bool notOpen = rc == SQL_ERROR && (state == "08003" || state.empty());
      const bool closedThroughout = endedBefore == begunBefore && connectsBegun.load() == begunBefore;
      const bool openThroughout = leavingBefore == openedBefore - 1 && disconnectsBegun.load() == leavingBefore;
      const std::string what = "SQLGetInfo(" + std::to_string(type) + ") answered " + std::to_string(rc) + " " +
                               state + " '" + text + "'";
      if (closedThroughout) {
        ++seen.closedCalls;
        if (!notOpen) seen.failure = what + " while the connection was closed";
      } else if (openThroughout) {
        ++seen.openCalls;
        if (rc != SQL_SUCCESS || !fits(type, text, openedBefore)) {
          seen.failure = what + " while connection " + std::to_string(openedBefore) + " was open";
        }
      } else if (!notOpen && (rc != SQL_SUCCESS || !fits(type, text, 0))) {
        seen.failure = what + " beside a disconnect or connect";
      }
    }
  };
  Seen seen[2];
  std::thread r1(reader, std::ref(seen[0]));
  std::thread r2(reader, std::ref(seen[1]));
  // A connect or a disconnect, counted as it begins and ends; the state it
  // leaves lasts a moment, for the readers to meet.
  auto step = [&](std::atomic<int>& begun, std::atomic<int>& ended, int k, const char* what, auto call) {
    begun = k;
    const SQLRETURN rc = call();
    ended = k;
    if (rc != SQL_SUCCESS) ADD_FAILURE() << what << " " << k << ": " << allDiagnostics(SQL_HANDLE_DBC, dbc);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return rc == SQL_SUCCESS;
  };
  for (int k = 1; k <= kConnects; ++k) {
    host.command(std::string(R"("cmd": "database", "rdb": ")") + databases[k % 2] + "\"");
    if (!step(connectsBegun, connectsEnded, k, "connect", [&] { return driverConnect(dbc, connectString("")); })) break;
    if (!step(disconnectsBegun, disconnectsEnded, k, "disconnect", [&] { return odbcapi::SQLDisconnect(dbc); })) break;
  }
  done = true;
  r1.join();
  r2.join();
  for (const Seen& s : seen) EXPECT_TRUE(s.failure.empty()) << s.failure;
  // The rounds met both states, so both rules were put to the test.
  EXPECT_GT(seen[0].closedCalls + seen[1].closedCalls, 0);
  EXPECT_GT(seen[0].openCalls + seen[1].openCalls, 0);
}

}  // namespace
}  // namespace connecttest

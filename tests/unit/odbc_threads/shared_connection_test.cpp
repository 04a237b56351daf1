// Threads that share one connection, one statement each, and threads on
// connections of their own, against the simulated host: first prepares that
// meet on the connection's package, catalog calls beside fetches of
// variable-length rows, and a bounded stress run with cancels.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "odbcapi_fetch.hpp"
#include "shared_connection.hpp"
#include "support/test_support.hpp"

namespace connecttest {
namespace {

constexpr const char* kSelect = "SELECT ID, V FROM R WHERE ID > ? ORDER BY ID";
// The package with its cached statements on, and with them off.
constexpr const char* kPackageCached = "PKG=A/DEFAULT(QEV),2,1,1,0,512;";
constexpr const char* kPackageUncached = "PKG=A/DEFAULT(QEV),2,0,1,0,512;";

void closeAndReset(SQLHSTMT s) {
  odbcapi::SQLFreeStmt(s, SQL_CLOSE);
  odbcapi::SQLFreeStmt(s, SQL_UNBIND);
  odbcapi::SQLFreeStmt(s, SQL_RESET_PARAMS);
}

// The rows of R above from, prepared with a marker or run directly, every
// row read and compared with what the host holds.
Outcome selectAndCheck(const Target& t, int from, bool prepared, std::string& why) {
  SQLHSTMT s = t.s;
  SQLINTEGER bound = from;
  SQLRETURN rc;
  int mark = t.mark();
  if (prepared) {
    rc = prepare(s, kSelect);
    if (!SQL_SUCCEEDED(rc)) return failedCall(t, "SQLPrepare", rc, mark, why);
    rc = odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &bound, 0, nullptr);
    if (!SQL_SUCCEEDED(rc)) return failedCall(t, "SQLBindParameter", rc, mark, why);
    mark = t.mark();
    rc = odbcapi::SQLExecute(s);
  } else {
    std::string text = "SELECT ID, V FROM R WHERE ID > " + std::to_string(from) + " ORDER BY ID";
    rc = odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  }
  if (!SQL_SUCCEEDED(rc)) {
    const Outcome o = failedCall(t, "execute", rc, mark, why);
    closeAndReset(s);
    return o;
  }
  const int opened = mark;
  SQLINTEGER id = 0;
  SQLCHAR value[64] = {};
  SQLLEN idLength = 0, valueLength = 0;
  odbcapi::SQLBindCol(s, 1, SQL_C_SLONG, &id, 0, &idLength);
  odbcapi::SQLBindCol(s, 2, SQL_C_CHAR, value, sizeof value, &valueLength);
  Outcome outcome = Outcome::kDone;
  int expected = from + 1;
  for (;;) {
    mark = t.mark();
    rc = odbcapi::SQLFetch(s);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      outcome = failedCall(t, "SQLFetch", rc, mark, why, opened);
      break;
    }
    const std::string want = valueOf(expected);
    if (id != expected || valueLength != static_cast<SQLLEN>(want.size()) ||
        std::memcmp(value, want.data(), want.size()) != 0) {
      why = "row " + std::to_string(expected) + " came as " + std::to_string(id) + " '" +
            std::string(reinterpret_cast<char*>(value)) + "'";
      outcome = Outcome::kWrongRow;
      break;
    }
    ++expected;
  }
  if (outcome == Outcome::kDone && expected != kRows + 1) {
    why = "the rows ended after " + std::to_string(expected - 1);
    outcome = Outcome::kWrongRow;
  }
  closeAndReset(s);
  return outcome;
}

// Prepares the insert into W (a statement the package may cache) and checks
// the description of its markers.
Outcome prepareInsert(const Target& t, std::string& why) {
  int mark = t.mark();
  if (const SQLRETURN rc = prepare(t.s, kInsert); !SQL_SUCCEEDED(rc)) {
    return failedCall(t, "SQLPrepare", rc, mark, why);
  }
  for (SQLUSMALLINT n = 1; n <= 2; ++n) {
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    mark = t.mark();
    const SQLRETURN rc = odbcapi::SQLDescribeParam(t.s, n, &type, &size, &digits, &nullable);
    if (!SQL_SUCCEEDED(rc)) return failedCall(t, "SQLDescribeParam", rc, mark, why);
    if (type != SQL_INTEGER) {
      why = "marker " + std::to_string(n) + " described as type " + std::to_string(type);
      return Outcome::kFailed;
    }
  }
  return Outcome::kDone;
}

// Inserts (t, i) into W with the statement the package may cache.
Outcome insertPair(const Target& target, int t, int i, std::string& why) {
  SQLINTEGER values[2] = {t, i};
  if (const Outcome o = prepareInsert(target, why); o != Outcome::kDone) return o;
  for (SQLUSMALLINT n = 1; n <= 2; ++n) {
    odbcapi::SQLBindParameter(target.s, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &values[n - 1], 0,
                              nullptr);
  }
  const int mark = target.mark();
  const SQLRETURN rc = odbcapi::SQLExecute(target.s);
  const Outcome o = SQL_SUCCEEDED(rc) ? Outcome::kDone : failedCall(target, "SQLExecute", rc, mark, why);
  closeAndReset(target.s);
  return o;
}

// The outcomes of a group of threads.
struct Tally {
  std::mutex lock;
  int done = 0, cancelled = 0;
  std::vector<std::string> failures, wrongRows;
  void add(Outcome o, const std::string& why) {
    std::lock_guard<std::mutex> hold(lock);
    switch (o) {
      case Outcome::kDone: ++done; break;
      case Outcome::kCancelled: ++cancelled; break;
      case Outcome::kFailed: failures.push_back(why); break;
      case Outcome::kWrongRow: wrongRows.push_back(why); break;
    }
  }
};

// Eight statements of one connection whose first prepares meet, on a package
// that already holds the statement they prepare: one of them creates the
// package and reads its statements, the others find both settled.
TEST_F(SharedConnection, FirstPreparesOfEightThreadsMeetOnAPackageThatHoldsStatements) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 4;
  fillPackage(kPackageCached);
  std::set<std::pair<int, int>> inserted;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SQLHDBC h = connected(kPackageCached);
    const std::size_t creates = host.events("package_create").size();
    StartLine line(kThreads);
    Tally tally;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        SQLHSTMT s = SQL_NULL_HANDLE;
        const SQLRETURN allocated = odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s);
        line.arriveAndWait();
        std::string why = "no statement";
        tally.add(allocated == SQL_SUCCESS ? insertPair(s, t, round, why) : Outcome::kFailed, why);
        odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      });
      inserted.emplace(t, round);
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(tally.done, kThreads);
    EXPECT_TRUE(tally.failures.empty()) << tally.failures[0];
    EXPECT_EQ(host.events("package_create").size(), creates + 1) << "one create-package request a connection";
    ASSERT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS);
  }
  EXPECT_EQ(pairsInW(), inserted);
  EXPECT_FALSE(host.events("package_info").empty()) << "the statements were read from the package";
}

// A catalog call on one statement while the others fetch variable-length
// rows: the catalog's result layout is its own statement's, never theirs.
TEST_F(SharedConnection, CatalogCallsBesideFetchesOfVariableLengthRows) {
  constexpr int kFetchers = 6;
  constexpr int kSelectsEach = 15;
  host.command(R"("cmd": "database", "blocks": {"variable": true, "max_rows": 5})");
  SQLHDBC h = connected("");
  std::atomic<int> running{kFetchers};
  Tally tally;
  std::vector<std::string> catalogFailures;
  std::vector<std::thread> threads;
  for (int t = 0; t < kFetchers; ++t) {
    threads.emplace_back([&, t] {
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
      for (int i = 0; i < kSelectsEach; ++i) {
        std::string why;
        tally.add(selectAndCheck(s, (t + i) % 10, (i & 1) != 0, why), why);
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      --running;
    });
  }
  threads.emplace_back([&] {
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    SQLCHAR schema[] = "LIB1", table[] = "T1";
    for (int i = 0; i < 500 && running.load() > 0; ++i) {
      if (!SQL_SUCCEEDED(odbcapi::SQLColumns(s, nullptr, 0, schema, SQL_NTS, table, SQL_NTS, nullptr, 0))) {
        catalogFailures.push_back(allDiagnostics(SQL_HANDLE_STMT, s));
        break;
      }
      int rows = 0;
      while (SQL_SUCCEEDED(odbcapi::SQLFetch(s))) ++rows;
      if (rows != 2) catalogFailures.push_back("SQLColumns gave " + std::to_string(rows) + " rows");
      odbcapi::SQLFreeStmt(s, SQL_CLOSE);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  });
  for (auto& th : threads) th.join();
  EXPECT_EQ(tally.done, kFetchers * kSelectsEach);
  EXPECT_TRUE(tally.failures.empty()) << tally.failures.size() << " failed, the first: " << tally.failures[0];
  EXPECT_TRUE(tally.wrongRows.empty()) << tally.wrongRows[0];
  EXPECT_TRUE(catalogFailures.empty()) << catalogFailures[0];
}

// Thirty connections, each with six statements whose first prepares meet:
// one create-package request a connection reaches the host.
TEST_F(SharedConnection, ThirtyConnectionsOfSixThreadsCreateOnePackageEach) {
  constexpr int kConnections = 30;
  constexpr int kThreads = 6;
  std::vector<SQLHDBC> handles;
  for (int c = 0; c < kConnections; ++c) handles.push_back(newConnection());
  {
    std::vector<std::thread> connecting;
    for (SQLHDBC h : handles) {
      connecting.emplace_back([&, h] {
        EXPECT_EQ(driverConnect(h, connectString(kPackageUncached)), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
      });
    }
    for (auto& th : connecting) th.join();
  }
  std::vector<std::unique_ptr<StartLine>> lines;
  for (int c = 0; c < kConnections; ++c) lines.push_back(std::make_unique<StartLine>(kThreads));
  Tally tally;
  std::vector<std::thread> threads;
  for (int c = 0; c < kConnections; ++c) {
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, c] {
        SQLHSTMT s = SQL_NULL_HANDLE;
        const SQLRETURN allocated = odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, handles[c], &s);
        lines[c]->arriveAndWait();
        std::string why = "no statement";
        tally.add(allocated == SQL_SUCCESS ? prepareInsert(s, why) : Outcome::kFailed, why);
        odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      });
    }
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(tally.done, kConnections * kThreads);
  EXPECT_TRUE(tally.failures.empty()) << tally.failures[0];
  const std::map<long long, int> creates = createsByConnection();
  EXPECT_EQ(creates.size(), static_cast<std::size_t>(kConnections));
  for (const auto& [connection, count] : creates) {
    EXPECT_EQ(count, 1) << "host connection " << connection << " got " << count << " create-package requests";
  }
}

// One connection shared by four threads (prepare or run, execute, every row
// fetched and checked; an insert through the package now and then), a fifth
// running a catalog call in a loop, SQLCancel from a sixth on some of their
// iterations, and eight threads on connections of their own (the same
// fetches; the insert only prepared and described, so one connection
// writes), with the package's cached statements on and off. The host answers
// in small blocks of variable-length rows after a delay, so fetches wait for
// it. A failure passes as cancelled only where a cancel made before it
// explains it (failedCall); the threads of their own connections meet none.
// Bounded in iterations, and cut short (not failed) should a slow machine
// need more than twenty seconds.
class Stress : public SharedConnection, public ::testing::WithParamInterface<bool> {};

TEST_P(Stress, OneConnectionOfFourThreadsBesideEightOfTheirOwn) {
  constexpr int kShared = 4;
  constexpr int kOwn = 8;
  constexpr int kSharedIterations = 8;
  constexpr int kOwnIterations = 4;
  constexpr int kCancels = 4;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto inTime = [&] { return std::chrono::steady_clock::now() < until; };
  const std::string options = std::string(GetParam() ? kPackageCached : kPackageUncached) + "BLOCKSIZE=1;";
  fillPackage(options);
  host.command(R"("cmd": "database", "delay_ms": 1, "blocks": {"variable": true, "max_rows": 4})");
  SQLHDBC shared = connected(options);
  std::vector<SQLHDBC> own;
  for (int t = 0; t < kOwn; ++t) own.push_back(connected(options));

  std::vector<SQLHSTMT> statements(kShared, SQL_NULL_HANDLE);
  for (SQLHSTMT& s : statements) ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, shared, &s), SQL_SUCCESS);
  CancelLog cancels(statements);
  std::atomic<int> running{kShared + kOwn};
  Tally tally;
  std::mutex pairsLock;
  std::set<std::pair<int, int>> attempted, succeeded;
  std::vector<std::string> catalogFailures;
  std::vector<std::thread> threads;
  auto work = [&](const Target& s, int t, int iterations, bool inserts) {
    for (int i = 0; i < iterations && inTime(); ++i) {
      std::string why;
      tally.add(selectAndCheck(s, (t * 3 + i) % 20, (i & 1) == 0, why), why);
      if (i % 3 == 2 && !inserts) {
        tally.add(prepareInsert(s, why), why);
        closeAndReset(s.s);
      } else if (i % 3 == 2) {
        {
          std::lock_guard<std::mutex> hold(pairsLock);
          attempted.emplace(t, i);
        }
        const Outcome o = insertPair(s, t, i, why);
        if (o == Outcome::kDone) {
          std::lock_guard<std::mutex> hold(pairsLock);
          succeeded.emplace(t, i);
        }
        tally.add(o, why);
      }
    }
    --running;
  };
  for (int t = 0; t < kShared; ++t) {
    threads.emplace_back(work, Target(statements[t], &cancels), t, kSharedIterations, true);
  }
  for (int t = 0; t < kOwn; ++t) {
    threads.emplace_back([&, t] {
      SQLHSTMT s = SQL_NULL_HANDLE;
      if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, own[t], &s) != SQL_SUCCESS) {
        tally.add(Outcome::kFailed, "no statement on connection " + std::to_string(t));
        --running;
        return;
      }
      work(Target(s), kShared + t, kOwnIterations, false);
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    });
  }
  threads.emplace_back([&] {
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, shared, &s), SQL_SUCCESS);
    const Target target(s, &cancels);  // never cancelled itself, but on the connection that is
    SQLCHAR schema[] = "LIB1", table[] = "T1";
    for (int i = 0; i < 200 && running.load() > 0 && inTime(); ++i) {
      int mark = target.mark();
      SQLRETURN rc = odbcapi::SQLColumns(s, nullptr, 0, schema, SQL_NTS, table, SQL_NTS, nullptr, 0);
      if (!SQL_SUCCEEDED(rc)) {
        if (failedCall(target, "SQLColumns", rc, mark, catalogFailures.emplace_back()) == Outcome::kCancelled) {
          catalogFailures.pop_back();
        }
      } else {
        int rows = 0;
        mark = target.mark();
        while (SQL_SUCCEEDED(rc = odbcapi::SQLFetch(s))) ++rows;
        if (rc != SQL_NO_DATA &&
            failedCall(target, "SQLFetch", rc, mark, catalogFailures.emplace_back()) == Outcome::kCancelled) {
          catalogFailures.pop_back();
        } else if (rc == SQL_NO_DATA && rows != 2) {
          catalogFailures.push_back("SQLColumns gave " + std::to_string(rows) + " rows");
        }
      }
      odbcapi::SQLFreeStmt(s, SQL_CLOSE);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  });
  threads.emplace_back([&] {
    std::mt19937 random(46);
    for (int i = 0; i < kCancels && running.load() > 0 && inTime(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 40));
      const SQLRETURN rc = cancels.cancel(statements[i % kShared]);
      // The cancel's own records: on the connection when it went to the
      // host, on the statement when it found it idle.
      EXPECT_TRUE(SQL_SUCCEEDED(rc)) << allDiagnostics(SQL_HANDLE_DBC, shared)
                                     << allDiagnostics(SQL_HANDLE_STMT, statements[i % kShared]);
    }
  });
  for (auto& th : threads) th.join();
  for (SQLHSTMT s : statements) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);

  EXPECT_TRUE(tally.wrongRows.empty()) << tally.wrongRows.size() << " wrong, the first: " << tally.wrongRows[0];
  EXPECT_TRUE(tally.failures.empty()) << tally.failures.size() << " failed, the first: " << tally.failures[0];
  EXPECT_TRUE(catalogFailures.empty()) << catalogFailures[0];
  EXPECT_GT(tally.done, tally.cancelled) << "most calls ran to their end";
  // Every insert that succeeded is there, and nothing that was not tried.
  const std::set<std::pair<int, int>> inW = pairsInW();
  for (const auto& pair : succeeded) EXPECT_EQ(inW.count(pair), 1u) << pair.first << "," << pair.second;
  for (const auto& pair : inW) EXPECT_EQ(attempted.count(pair), 1u) << pair.first << "," << pair.second;
}

INSTANTIATE_TEST_SUITE_P(PackageCache, Stress, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "On" : "Off"; });

}  // namespace
}  // namespace connecttest

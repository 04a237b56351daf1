// A statement that waits seconds for the host holds its own lock and nothing
// more: a call that waits for that lock keeps no other call of the process
// from resolving its handle, SQLCancel reaches the host, and a handle freed
// while a call waits for its lock answers that call as a handle that no
// longer resolves.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcstmt.hpp"
#include "support/odbc_unopened.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// About six seconds on the host (a millisecond's sleep a row) unless a
// cancel ends it.
constexpr const char* kLongDelete =
    "DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 5500) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0)";
// The same for about a second and a half.
constexpr const char* kShortDelete =
    "DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 1500) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0)";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class T>
bool readyWithin(std::future<T>& f, milliseconds limit) {
  return f.wait_for(limit) == std::future_status::ready;
}

SQLRETURN execDirect(SQLHSTMT s, const char* text) {
  return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
}

class BusyStatement : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    host.command(R"x("cmd": "database", "sql": ["CREATE TABLE SLOW (V INTEGER)", )x"
                 R"x("INSERT INTO SLOW VALUES (1)", "INSERT INTO SLOW VALUES (2)"])x");
    ASSERT_EQ(driverConnect(dbc, baseString() + "CMT=0;"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    other = newConnection();
    ASSERT_EQ(driverConnect(other, baseString() + "CMT=0;"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, other);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, other, &otherStmt), SQL_SUCCESS);
  }

  // The long statement through SQLExecDirect, inside a hold of the
  // statement of its own (a call in progress, recursive): its outcome is read
  // before the waiting call takes the statement and clears it.
  struct Outcome {
    SQLRETURN rc = SQL_SUCCESS;
    std::wstring state;
  };
  Outcome runLong(const char* sql = kLongDelete, const std::function<void()>& held = [] {}) {
    int resolved = 0;
    LockDownObj holding(stmt, kKindStmt, resolved);
    held();
    Outcome out;
    out.rc = execDirect(stmt, sql);
    wchar_t state[6] = {};
    SQLINTEGER native = 0;
    wchar_t text[512] = {};
    std::size_t length = 0;
    if (holding.valid() && holding.object()->diagnostics->record(1) != nullptr) {
      holding.object()->diagnostics->getDiagRec(1, state, &native, text, 512, &length);
    }
    out.state = state;
    return out;
  }

  // The rows of SLOW read on the other connection.
  int readOnOther() {
    if (!SQL_SUCCEEDED(execDirect(otherStmt, "SELECT V FROM SLOW"))) return -1;
    int rows = 0;
    while (SQL_SUCCEEDED(odbcapi::SQLFetch(otherStmt))) ++rows;
    odbcapi::SQLFreeStmt(otherStmt, SQL_CLOSE);
    return rows;
  }

  // Waits until the host runs the sleeping statement (the `after`th request
  // of the host's log or a later one).
  bool hostRunsTheLongStatement(std::size_t after = 0) {
    return host.waitFor([&] {
      const std::vector<std::string> requests = events("sql_request");
      for (std::size_t n = after; n < requests.size(); ++n) {
        if (requests[n].find("TQZ_SLEEP") != std::string::npos) return true;
      }
      return false;
    });
  }

  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLHDBC other = SQL_NULL_HANDLE;
  SQLHSTMT otherStmt = SQL_NULL_HANDLE;
};

TEST_F(BusyStatement, ACallWaitingForItsLockStallsNoOtherCallAndSQLCancelEndsTheQuery) {
  Watchdog watchdog("the busy-statement test", std::chrono::seconds(60));
  auto query = std::async(std::launch::async, [&] { return runLong(); });
  ASSERT_TRUE(hostRunsTheLongStatement()) << "the host never got the long statement";

  // A second call on the busy statement waits for its lock.
  SQLULEN arraySize = 0;
  auto waiter = std::async(std::launch::async, [&] {
    return odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &arraySize, 0, nullptr);
  });
  EXPECT_FALSE(readyWithin(waiter, milliseconds(200))) << "the call did not wait for the busy statement";

  // Another connection's query, and new statements on both connections,
  // while the two calls wait.
  auto read = std::async(std::launch::async, [&] { return readOnOther(); });
  EXPECT_TRUE(readyWithin(read, milliseconds(1000)))
      << "a query on another connection waited for the busy statement";
  auto allocate = std::async(std::launch::async, [&] {
    SQLRETURN rc = SQL_SUCCESS;
    for (SQLHDBC h : {other, dbc}) {
      SQLHSTMT s = SQL_NULL_HANDLE;
      rc = odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s);
      if (rc != SQL_SUCCESS) break;
      rc = odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      if (rc != SQL_SUCCESS) break;
    }
    return rc;
  });
  EXPECT_TRUE(readyWithin(allocate, milliseconds(1000)))
      << "allocating a statement waited for the busy statement";
  EXPECT_FALSE(readyWithin(query, milliseconds(0))) << "the long statement ended before it was cancelled";

  // SQLCancel from a third thread ends it.
  auto cancel = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(stmt); });
  EXPECT_TRUE(readyWithin(query, milliseconds(1000))) << "the cancelled statement ran on";
  EXPECT_EQ(cancel.get(), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  const Outcome outcome = query.get();
  EXPECT_EQ(outcome.rc, SQL_ERROR);
  EXPECT_EQ(outcome.state, L"HY008");
  EXPECT_EQ(waiter.get(), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  EXPECT_EQ(arraySize, 1u);
  EXPECT_EQ(read.get(), 2);
  EXPECT_EQ(allocate.get(), SQL_SUCCESS);
  EXPECT_EQ(host.events("cancelled").size(), 1u);
}

// Two statements of one connection: while the host runs the first's long
// statement, the second's call waits for the connection's queue to send its
// own. A cancel of the second ends that call where it waits: SQLCancel is
// back while the first statement still runs, the call answers HY008, nothing
// of it reaches the host (no insert stored, no host cancel), and the first
// statement and the connection's next query run to their end.
TEST_F(BusyStatement, ACancelOfACallWaitingForTheQueueEndsItBeforeItsRequestGoes) {
  Watchdog watchdog("the queued-cancel test", std::chrono::seconds(60));
  SQLHSTMT first = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &first), SQL_SUCCESS);
  for (const char* queuedSql : {"SELECT V FROM SLOW WHERE V < 4242", "INSERT INTO SLOW VALUES (4242)"}) {
    SCOPED_TRACE(queuedSql);
    const std::size_t requestsBefore = host.events("sql_request").size();
    auto running = std::async(std::launch::async, [&] {
      const SQLRETURN rc = execDirect(first, kShortDelete);
      return std::make_pair(rc, firstState(SQL_HANDLE_STMT, first));
    });
    ASSERT_TRUE(hostRunsTheLongStatement(requestsBefore)) << "the host never got the long statement";
    auto queued = std::async(std::launch::async, [&] {
      const SQLRETURN rc = execDirect(stmt, queuedSql);
      return std::make_pair(rc, firstState(SQL_HANDLE_STMT, stmt));
    });
    // The queued call has long reached the queue: the host runs the first
    // statement for a second and a half.
    std::this_thread::sleep_for(milliseconds(300));
    const SQLRETURN cancelled = odbcapi::SQLCancel(stmt);
    const bool firstRanOn = !readyWithin(running, milliseconds(0));
    EXPECT_EQ(cancelled, SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_TRUE(firstRanOn) << "SQLCancel waited for the first statement's end";
    ASSERT_TRUE(readyWithin(queued, milliseconds(20000)));
    const bool queuedEndedFirst = !readyWithin(running, milliseconds(0));
    ASSERT_TRUE(readyWithin(running, milliseconds(20000)));
    const auto [queuedRc, queuedState] = queued.get();
    EXPECT_EQ(queuedRc, SQL_ERROR);
    EXPECT_EQ(queuedState, "HY008");
    EXPECT_TRUE(queuedEndedFirst) << "the cancelled call waited for the first statement's end";
    const auto [firstRc, firstStateText] = running.get();
    EXPECT_TRUE(firstRc == SQL_SUCCESS || firstRc == SQL_NO_DATA) << firstRc << " " << firstStateText;

    EXPECT_TRUE(host.events("cancel").empty()) << "the host was asked to cancel";
    for (const auto& line : events("sql_request")) {
      // The statement text alone: the line's time and sequence number are digits too.
      EXPECT_EQ(tqztest::HostSim::text(line, "sql").find("4242"), std::string::npos)
          << "the cancelled call's request reached the host: " << line;
    }
    EXPECT_EQ(readOnOther(), 2);
    // The statement's next call, and the connection's next query, run.
    ASSERT_EQ(execDirect(stmt, "SELECT V FROM SLOW"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
    int rows = 0;
    while (SQL_SUCCEEDED(odbcapi::SQLFetch(stmt))) ++rows;
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, first);
}

// A call that a cancel ends while it waits for the queue leaves its
// statement as the cancel of an idle one would, as the driver manager takes
// it to be after a successful cancel: a fetch of a cursor that reads a row
// a request closes the cursor, and the last SQLParamData of a dialogue ends
// the dialogue (nothing stored). Either way the statement then runs again.
TEST_F(BusyStatement, ACallCancelledInTheQueueEndsTheCursorOrDialogueItWorkedOn) {
  Watchdog watchdog("the cancelled-work test", std::chrono::seconds(90));
  // Every fetch a request of its own.
  SQLHDBC rowAtATime = newConnection();
  ASSERT_EQ(driverConnect(rowAtATime, baseString() + "CMT=0;BLOCKFETCH=0;PREFETCH=0;"), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, rowAtATime);
  SQLHSTMT first = SQL_NULL_HANDLE, s1 = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, rowAtATime, &first), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, rowAtATime, &s1), SQL_SUCCESS);
  SQLINTEGER value = 4343;
  SQLLEN atExec = SQL_DATA_AT_EXEC;
  ASSERT_EQ(odbcapi::SQLBindParameter(s1, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, &atExec),
            SQL_SUCCESS);

  struct Case {
    const char* name;
    std::function<void()> before;      // leaves S1 with its work open
    std::function<SQLRETURN()> queued;  // the call that waits for the queue
    bool hostCloses;                   // the end of the work is a request: the cursor's close
    std::function<void()> after;       // checks the work is ended and S1 runs again
  };
  const Case cases[] = {
      {"a fetch of an open cursor",
       [&] {
         ASSERT_EQ(execDirect(s1, "SELECT V FROM SLOW ORDER BY V"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
         ASSERT_EQ(odbcapi::SQLFetch(s1), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
       },
       [&] { return odbcapi::SQLFetch(s1); },
       true,
       [&] {
         EXPECT_EQ(odbcapi::SQLFetch(s1), SQL_ERROR);
         EXPECT_EQ(firstState(SQL_HANDLE_STMT, s1), "24000") << "the cursor stayed open";
         ASSERT_EQ(execDirect(s1, "SELECT V FROM SLOW ORDER BY V"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
         int rows = 0;
         while (SQL_SUCCEEDED(odbcapi::SQLFetch(s1))) ++rows;
         EXPECT_EQ(rows, 2);
         EXPECT_EQ(odbcapi::SQLFreeStmt(s1, SQL_CLOSE), SQL_SUCCESS);
       }},
      {"the end of a data-at-execution dialogue",
       [&] {
         ASSERT_EQ(execDirect(s1, "INSERT INTO SLOW VALUES (?)"), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, s1);
         SQLPOINTER token = nullptr;
         ASSERT_EQ(odbcapi::SQLParamData(s1, &token), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, s1);
         ASSERT_EQ(odbcapi::SQLPutData(s1, &value, 0), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
       },
       [&] {
         SQLPOINTER token = nullptr;
         return odbcapi::SQLParamData(s1, &token);
       },
       false,
       [&] {
         EXPECT_EQ(odbcapi::SQLPutData(s1, &value, 0), SQL_ERROR);
         EXPECT_EQ(firstState(SQL_HANDLE_STMT, s1), "HY010") << "the dialogue went on";
         EXPECT_EQ(readOnOther(), 2) << "the cancelled insert stored its row";
         ASSERT_EQ(execDirect(s1, "SELECT V FROM SLOW"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
         EXPECT_EQ(odbcapi::SQLFreeStmt(s1, SQL_CLOSE), SQL_SUCCESS);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const std::size_t requestsBefore = host.events("sql_request").size();
    auto running = std::async(std::launch::async, [&] { return execDirect(first, kShortDelete); });
    ASSERT_TRUE(hostRunsTheLongStatement(requestsBefore)) << "the host never got the long statement";
    auto queued = std::async(std::launch::async, [&] {
      const SQLRETURN rc = c.queued();
      return std::make_pair(rc, firstState(SQL_HANDLE_STMT, s1));
    });
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
    EXPECT_FALSE(readyWithin(running, milliseconds(0))) << "SQLCancel waited for the first statement's end";
    ASSERT_TRUE(readyWithin(queued, milliseconds(20000)));
    ASSERT_TRUE(readyWithin(running, milliseconds(20000)));
    const auto [queuedRc, queuedState] = queued.get();
    EXPECT_EQ(queuedRc, SQL_ERROR);
    EXPECT_EQ(queuedState, "HY008");
    const SQLRETURN firstRc = running.get();
    EXPECT_TRUE(SQL_SUCCEEDED(firstRc) || firstRc == SQL_NO_DATA) << firstRc;
    std::size_t closes = 0;
    const std::vector<std::string> requests = events("sql_request");
    for (std::size_t n = requestsBefore; n < requests.size(); ++n) {
      if (requests[n].find("\"name\": \"close\"") != std::string::npos) ++closes;
    }
    EXPECT_EQ(closes, c.hostCloses ? 1u : 0u) << "the host's cursor was closed so many times";
    c.after();
  }
  EXPECT_TRUE(host.events("cancel").empty()) << "the host was asked to cancel";
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, first);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s1);
  odbcapi::SQLDisconnect(rowAtATime);
}

// A cancel that cannot reach the host (its own connection to the database
// server is refused) leaves its record on the connection while another
// thread reads the connection's diagnostics: the record is stored under the
// connection's lock, and the statement runs to its end uncancelled.
TEST_F(BusyStatement, ACancelThatCannotReachTheHostStoresItsRecordUnderTheConnectionsLock) {
  Watchdog watchdog("the failed-cancel test", std::chrono::seconds(60));
  auto query = std::async(std::launch::async, [&] { return runLong(kShortDelete); });
  ASSERT_TRUE(hostRunsTheLongStatement()) << "the host never got the long statement";
  host.refuse(8471);

  std::atomic<bool> cancelled{false};
  auto reader = std::async(std::launch::async, [&] {
    int reads = 0;
    while (!cancelled.load()) {
      SQLINTEGER number = 0;
      odbcapi::SQLGetDiagField(SQL_HANDLE_DBC, dbc, 0, SQL_DIAG_NUMBER, &number, 0, nullptr);
      SQLCHAR state[6] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      odbcapi::SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, &length);
      ++reads;
    }
    return reads;
  });
  const SQLRETURN rc = odbcapi::SQLCancel(stmt);
  cancelled = true;
  EXPECT_GT(reader.get(), 0);
  EXPECT_EQ(rc, SQL_ERROR);
  EXPECT_FALSE(firstState(SQL_HANDLE_DBC, dbc).empty()) << "the failed cancel left no record on the connection";

  ASSERT_TRUE(readyWithin(query, milliseconds(20000)));
  const Outcome outcome = query.get();
  EXPECT_TRUE(SQL_SUCCEEDED(outcome.rc) || outcome.rc == SQL_NO_DATA) << std::string(outcome.state.begin(),
                                                                                      outcome.state.end());
  EXPECT_TRUE(host.events("cancelled").empty());
}

// A handle freed while a call waits for its lock. A call in progress holds
// the parent's and the object's lock (the order SQLFreeHandle takes them
// in), another thread's call resolves the handle and waits, and the call in
// progress frees the handle before it ends: the waiter answers
// SQL_INVALID_HANDLE, and the object goes with the waiter's reference.
class FreedWhileWaiting : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  template <class T>
  static T* objectOf(SQLHANDLE h, odbcKind kind) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return static_cast<T*>(htoobj::resolve(handleValue(h), kind, rc));
  }
};

// One environment with a connection, a statement (and its row descriptor)
// and a descriptor of the connection's.
struct Handles {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLHDESC desc = SQL_NULL_HANDLE;
  SQLHDESC ard = SQL_NULL_HANDLE;

  Handles() {
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    EXPECT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    EXPECT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_DESC, dbc, &desc), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, &ard, 0, nullptr), SQL_SUCCESS);
  }
  // What a case freed already answers SQL_INVALID_HANDLE here.
  ~Handles() {
    odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, desc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

struct WaiterCase {
  const char* name;
  SQLSMALLINT freedType;  // the statement, the connection or the descriptor
  std::function<SQLRETURN(const Handles&)> call;
};

TEST_F(FreedWhileWaiting, TheWaitingCallAnswersInvalidHandleAndTheObjectGoesWithItsReference) {
  const WaiterCase cases[] = {
      {"SQLGetStmtAttr", SQL_HANDLE_STMT,
       [](const Handles& h) {
         SQLULEN size = 0;
         return odbcapi::SQLGetStmtAttr(h.stmt, SQL_ATTR_ROW_ARRAY_SIZE, &size, 0, nullptr);
       }},
      {"SQLGetDiagRec", SQL_HANDLE_STMT,
       [](const Handles& h) {
         SQLCHAR state[6] = {};
         SQLINTEGER native = 0;
         SQLSMALLINT length = 0;
         return odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, h.stmt, 1, state, &native, nullptr, 0, &length);
       }},
      {"SQLFreeHandle", SQL_HANDLE_STMT,
       [](const Handles& h) { return odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, h.stmt); }},
      {"SQLCloseCursor", SQL_HANDLE_STMT, [](const Handles& h) { return odbcapi::SQLCloseCursor(h.stmt); }},
      // The call in progress sends nothing: the cancel waits for it, to do
      // an idle statement's work.
      {"SQLCancel", SQL_HANDLE_STMT, [](const Handles& h) { return odbcapi::SQLCancel(h.stmt); }},
      {"SQLGetDescField on the statement's own descriptor", SQL_HANDLE_STMT,
       [](const Handles& h) {
         SQLSMALLINT count = 0;
         return odbcapi::SQLGetDescField(h.ard, 0, SQL_DESC_COUNT, &count, 0, nullptr);
       }},
      {"SQLCopyDesc from the statement's own descriptor", SQL_HANDLE_STMT,
       [](const Handles& h) { return odbcapi::SQLCopyDesc(h.ard, h.desc); }},
      {"SQLGetConnectAttr", SQL_HANDLE_DBC,
       [](const Handles& h) {
         SQLUINTEGER value = 0;
         return odbcapi::SQLGetConnectAttr(h.dbc, SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr);
       }},
      {"SQLEndTran", SQL_HANDLE_DBC,
       [](const Handles& h) { return odbcapi::SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_COMMIT); }},
      {"SQLDisconnect", SQL_HANDLE_DBC, [](const Handles& h) { return odbcapi::SQLDisconnect(h.dbc); }},
      {"SQLGetDiagField", SQL_HANDLE_DESC,
       [](const Handles& h) {
         SQLINTEGER number = 0;
         return odbcapi::SQLGetDiagField(SQL_HANDLE_DESC, h.desc, 0, SQL_DIAG_NUMBER, &number, 0, nullptr);
       }},
      {"SQLSetDescField", SQL_HANDLE_DESC,
       [](const Handles& h) {
         return odbcapi::SQLSetDescField(h.desc, 0, SQL_DESC_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(4), 0);
       }},
      {"SQLCopyDesc to the descriptor", SQL_HANDLE_DESC,
       [](const Handles& h) { return odbcapi::SQLCopyDesc(h.ard, h.desc); }},
  };
  for (const WaiterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog watchdog(c.name, std::chrono::seconds(20));
    Handles h;
    // A connection is freed only without statements and descriptors.
    if (c.freedType == SQL_HANDLE_DBC) {
      ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, h.stmt), SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, h.desc), SQL_SUCCESS);
    }
    const SQLHANDLE freed = c.freedType == SQL_HANDLE_STMT ? h.stmt : c.freedType == SQL_HANDLE_DBC ? h.dbc : h.desc;
    const SQLHANDLE parent = c.freedType == SQL_HANDLE_DBC ? h.env : h.dbc;
    const odbcKind kind = c.freedType == SQL_HANDLE_STMT ? kKindStmt : c.freedType == SQL_HANDLE_DBC ? kKindDbc
                                                                                                      : kKindDesc;
    odbcObject* object = objectOf<odbcObject>(freed, kind);
    odbcObject* above = objectOf<odbcObject>(parent, c.freedType == SQL_HANDLE_DBC ? kKindEnv : kKindDbc);
    ASSERT_NE(object, nullptr);
    std::future<SQLRETURN> waiter;
    {
      // The call in progress: the parent, then the object, as SQLFreeHandle
      // takes them.
      int rc = 0;
      LockDownObj onParent(parent, above->kind, rc);
      LockDownObj onObject(freed, kind, rc);
      ASSERT_TRUE(onParent.valid() && onObject.valid());
      const std::uint32_t before = object->refCount.load();
      waiter = std::async(std::launch::async, [&] { return c.call(h); });
      // The waiter holds its reference while it waits for the lock.
      const Clock::time_point start = Clock::now();
      while (object->refCount.load() == before && secondsSince(start) < 2.0) {
        std::this_thread::sleep_for(milliseconds(1));
      }
      EXPECT_EQ(object->refCount.load(), before + 1) << "the waiter holds no reference";
      EXPECT_FALSE(readyWithin(waiter, milliseconds(50))) << "the call did not wait";
      EXPECT_EQ(odbcapi::SQLFreeHandle(c.freedType, freed), SQL_SUCCESS);
    }
    ASSERT_TRUE(readyWithin(waiter, milliseconds(5000)));
    EXPECT_EQ(waiter.get(), SQL_INVALID_HANDLE);
    // Nothing holds the parent any more but its creator: the freed object
    // went with the waiter's reference.
    EXPECT_EQ(above->refCount.load(), 1u);
    if (c.freedType == SQL_HANDLE_DBC) {
      EXPECT_TRUE(static_cast<ENVIRONMENT_INFO*>(above)->connections.empty());
    } else {
      auto* conn = static_cast<CONNECT_INFO*>(above);
      EXPECT_EQ(conn->statements.empty(), c.freedType == SQL_HANDLE_STMT);
      EXPECT_EQ(conn->descriptors.empty(), c.freedType == SQL_HANDLE_DESC);
      EXPECT_EQ(conn->rpbIdsInUse(), c.freedType == SQL_HANDLE_STMT ? 0u : 1u);
    }
  }
}

}  // namespace
}  // namespace connecttest

#pragma once
// The fixture of the cancel-steps tables: S1 and S2 on one connection to the
// simulated host, a call of S1 stopped at a step of its own (the watch's
// step seam) or held by a real wait (the statement held by other work, the
// connection's queue held by S2's long query, the host running it), and
// what each case reads back: the call's answer, what of S1 reached the host,
// whether the host was asked to cancel, and whether S1's cursor is open.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcstmt.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

using std::chrono::milliseconds;

// About half a second on the host unless a cancel ends it.
constexpr const char* kLongDelete =
    "DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 500) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0)";
// S1's own texts: no other call sends them, so the host's log tells whether
// they went.
constexpr const char* kSelect = "SELECT K FROM T WHERE K < 4343 ORDER BY K";
constexpr const char* kInsert = "INSERT INTO T VALUES (4343)";
constexpr const char* kMark = "4343";

inline SQLRETURN execDirect(SQLHSTMT s, const char* text) {
  return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
}

template <class T>
bool readyWithin(std::future<T>& f, milliseconds limit) {
  return f.wait_for(limit) == std::future_status::ready;
}

// Until ready() holds, for a few seconds at most.
template <class Ready>
bool awaitUntil(Ready&& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
  return ready();
}

// A call's answer: its SQLRETURN and first SQLSTATE.
struct Answer {
  SQLRETURN rc = SQL_SUCCESS;
  std::string state;
};
inline Answer answerOf(SQLSMALLINT type, SQLHANDLE h, SQLRETURN rc) { return {rc, rc == SQL_SUCCESS ? "" : firstState(type, h)}; }

// The step seam: the first call of one watch to reach one step stops there
// until the test lets it go.
class StepStop {
 public:
  static StepStop& at(RequestWatch& watch, RequestWatch::Step step) {
    StepStop& s = instance();
    std::lock_guard<std::mutex> hold(s.lock_);
    s.watch_ = &watch;
    s.step_ = step;
    s.arrived_ = s.released_ = false;
    RequestWatch::setStepHookForTesting(&hook);
    return s;
  }
  bool awaitArrival() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return arrived_; });
  }
  void release() {
    RequestWatch::setStepHookForTesting(nullptr);
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    watch_ = nullptr;
    changed_.notify_all();
  }
  ~StepStop() = default;

 private:
  static StepStop& instance() {
    static StepStop s;
    return s;
  }
  static void hook(RequestWatch& watch, RequestWatch::Step step) {
    StepStop& s = instance();
    std::unique_lock<std::mutex> hold(s.lock_);
    if (&watch != s.watch_ || step != s.step_ || s.arrived_) return;
    s.arrived_ = true;
    s.changed_.notify_all();
    s.changed_.wait(hold, [&] { return s.released_; });
  }

  std::mutex lock_;
  std::condition_variable changed_;
  RequestWatch* watch_ = nullptr;
  RequestWatch::Step step_ = RequestWatch::Step::kComesIn;
  bool arrived_ = false;
  bool released_ = false;
};

// The statement's lock held by another thread, as work of the whole
// connection holds it: calls of the statement wait for it.
class HeldStatement {
 public:
  explicit HeldStatement(odbcRecursiveLock& lock)
      : thread_([this, &lock] {
          std::unique_lock<odbcRecursiveLock> held(lock);
          std::unique_lock<std::mutex> hold(mutex_);
          holding_ = true;
          changed_.notify_all();
          changed_.wait(hold, [&] { return let_; });
        }) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return holding_; });
  }
  void letGo() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      let_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  ~HeldStatement() { letGo(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool let_ = false;
  std::thread thread_;
};

class CancelSteps : public ConnectTest {
 public:
  void SetUp() override {
    ConnectTest::SetUp();
    host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (K INTEGER)", "INSERT INTO T VALUES (1), (2), (3)", )x"
                 R"x("CREATE TABLE SLOW (V INTEGER)", "INSERT INTO SLOW VALUES (1)"])x");
    ASSERT_EQ(driverConnect(dbc, connectionText()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s1), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s2), SQL_SUCCESS);
  }
  void TearDown() override {
    RequestWatch::setStepHookForTesting(nullptr);
    ConnectTest::TearDown();
  }
  using ConnectTest::host;
  using ConnectTest::dbc;
  virtual std::string connectionText() const { return baseString(); }

  STATEMENT_INFO& statement(SQLHSTMT s) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return *static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(s), kKindStmt, rc));
  }
  RequestWatch& watch() { return statement(s1).requestWatch; }

  // S2's long statement, started; back once the host runs it.
  std::future<Answer> longOnS2() {
    const std::size_t before = host.events("sql_request").size();
    auto f = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, s2, execDirect(s2, kLongDelete)); });
    EXPECT_TRUE(host.waitFor([&] {
      const std::vector<std::string> requests = host.events("sql_request");
      for (std::size_t n = before; n < requests.size(); ++n) {
        if (requests[n].find("TQZ_SLEEP") != std::string::npos) return true;
      }
      return false;
    })) << "the host never ran S2's long statement";
    return f;
  }

  // S1's requests since the start of the case whose statement text holds
  // kMark. Only the text is looked at: a log line's sequence number, time
  // and handles are digits too, and hold the mark now and then.
  std::size_t markedRequests() const {
    std::size_t n = 0;
    const std::vector<std::string> requests = host.events("sql_request");
    for (std::size_t i = requestsBefore_; i < requests.size(); ++i) {
      n += tqztest::HostSim::text(requests[i], "sql").find(kMark) != std::string::npos;
    }
    return n;
  }
  std::size_t closesSince() const { return events("sql_request", 0x180A).size() - closesBefore_; }
  std::size_t cancelsSince() const { return host.events("cancel").size() - cancelsBefore_; }
  void caseBegins() {
    requestsBefore_ = host.events("sql_request").size();
    closesBefore_ = events("sql_request", 0x180A).size();
    cancelsBefore_ = host.events("cancel").size();
  }

  // Whether S1's cursor is open: a fetch finds a row (and the cursor is
  // closed again), or the cursor state is invalid.
  std::string cursorOfS1() {
    const SQLRETURN rc = odbcapi::SQLFetch(s1);
    if (SQL_SUCCEEDED(rc)) {
      odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
      return "open";
    }
    const std::string state = firstState(SQL_HANDLE_STMT, s1);
    return state == "24000" || state == "HY010" ? "closed" : "fetch answered " + std::to_string(rc) + " " + state;
  }
  void openCursorOnS1() { ASSERT_EQ(execDirect(s1, "SELECT K FROM T ORDER BY K"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1); }

  // The statement runs again, whatever the case left.
  // A cancel that reached the host after the request it was sent for was
  // answered stays pending there for the job's next statement a while, as a
  // host may keep it. Once the driver's cancels are over (each waits for
  // the host's answer to its cancel), the host lets such a one expire at
  // once: what the test runs next meets none, however slow the machine.
  void dropLateHostCancels() { host.command(R"("cmd": "drop_cancels")"); }

  void s1RunsAgain() {
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
    ASSERT_EQ(execDirect(s1, "SELECT K FROM T ORDER BY K"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
    int rows = 0;
    while (SQL_SUCCEEDED(odbcapi::SQLFetch(s1))) ++rows;
    EXPECT_EQ(rows, 3) << "the table lost or gained rows";
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
  }

  SQLHSTMT s1 = SQL_NULL_HANDLE;
  SQLHSTMT s2 = SQL_NULL_HANDLE;

 private:
  std::size_t requestsBefore_ = 0;
  std::size_t closesBefore_ = 0;
  std::size_t cancelsBefore_ = 0;
};

// What a case expects of the call it stops and of the cancel.
struct Expect {
  const char* call;    // "SUCCESS" or a SQLSTATE
  bool sent;           // S1's text reached the host
  bool hostCancel;     // the host was asked to cancel
  const char* cursor;  // S1's cursor afterwards: "open" or "closed"
};

inline std::string callNamed(const Answer& a) {
  return a.rc == SQL_SUCCESS ? "SUCCESS" : (a.rc == SQL_ERROR ? a.state : std::to_string(a.rc) + " " + a.state);
}

// S1's query stopped at a step of its own, a cancel made there from another
// thread, and the query let go: what each answered.
inline void cancelAtStep(CancelSteps& t, RequestWatch::Step step, Answer& call, Answer& cancel) {
  StepStop& stop = StepStop::at(t.watch(), step);
  auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
  ASSERT_TRUE(stop.awaitArrival());
  auto k = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(t.s1); });
  ASSERT_TRUE(awaitUntil([&] { return t.watch().cancelPending(); }));
  stop.release();
  call = c.get();
  cancel.rc = k.get();
}

}  // namespace
}  // namespace connecttest

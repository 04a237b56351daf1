// A cancel of a statement made at each step of one call of it: the call is
// stopped there (by the watch's step seam, or by a real wait: the statement
// held by other work, the connection's queue held by another statement's
// long query, the host running it), SQLCancel is called, and the call is let
// go. What the call answers, what of it reaches the host, whether the host
// is asked to cancel, and whether the statement's cursor stays open are
// checked against what ODBC and the driver's documentation say; then the
// statement runs again. And the cancels that end what a call found open:
// SQLMoreResults in the queue, an idle close the host refuses, the records
// an idle cancel clears.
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

SQLRETURN execDirect(SQLHSTMT s, const char* text) {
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
Answer answerOf(SQLSMALLINT type, SQLHANDLE h, SQLRETURN rc) { return {rc, rc == SQL_SUCCESS ? "" : firstState(type, h)}; }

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

// The step seam calls SQLCancel on the call's own thread, once, at one step
// of one watch, as a signal handler of that thread would: the cancel must
// come back without waiting for the call it interrupts.
class CancelOnOwnThread {
 public:
  static CancelOnOwnThread& at(RequestWatch& watch, RequestWatch::Step step, SQLHSTMT stmt) {
    CancelOnOwnThread& c = instance();
    c.watch_ = &watch;
    c.step_ = step;
    c.stmt_ = stmt;
    c.fired_ = false;
    c.back_ = false;
    RequestWatch::setStepHookForTesting(&hook);
    return c;
  }
  bool awaitBack() {
    return awaitUntil([&] { return back_.load(); });
  }
  SQLRETURN rc() const { return rc_.load(); }

 private:
  static CancelOnOwnThread& instance() {
    static CancelOnOwnThread c;
    return c;
  }
  static void hook(RequestWatch& watch, RequestWatch::Step step) {
    CancelOnOwnThread& c = instance();
    if (&watch != c.watch_ || step != c.step_ || c.fired_.exchange(true)) return;
    c.rc_ = odbcapi::SQLCancel(c.stmt_);
    c.back_ = true;
  }

  RequestWatch* watch_ = nullptr;
  RequestWatch::Step step_ = RequestWatch::Step::kComesIn;
  SQLHSTMT stmt_ = SQL_NULL_HANDLE;
  std::atomic<bool> fired_{false};
  std::atomic<bool> back_{false};
  std::atomic<SQLRETURN> rc_{SQL_SUCCESS};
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

  // S1's requests since the start of the case whose text holds kMark.
  std::size_t markedRequests() const {
    std::size_t n = 0;
    const std::vector<std::string> requests = host.events("sql_request");
    for (std::size_t i = requestsBefore_; i < requests.size(); ++i) n += requests[i].find(kMark) != std::string::npos;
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

std::string callNamed(const Answer& a) {
  return a.rc == SQL_SUCCESS ? "SUCCESS" : (a.rc == SQL_ERROR ? a.state : std::to_string(a.rc) + " " + a.state);
}

// S1's query stopped at a step of its own, a cancel made there from another
// thread, and the query let go: what each answered.
void cancelAtStep(CancelSteps& t, RequestWatch::Step step, Answer& call, Answer& cancel) {
  StepStop& stop = StepStop::at(t.watch(), step);
  auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
  ASSERT_TRUE(stop.awaitArrival());
  auto k = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(t.s1); });
  ASSERT_TRUE(awaitUntil([&] { return t.watch().cancelPending(); }));
  stop.release();
  call = c.get();
  cancel.rc = k.get();
}

TEST_F(CancelSteps, ACallCancelledAtEachOfItsStepsAnswersAndSendsWhatItsStepAllows) {
  Watchdog watchdog("the cancel-steps table", std::chrono::seconds(120));
  using Step = RequestWatch::Step;
  struct Case {
    const char* name;
    std::function<void(CancelSteps&, Answer& call, Answer& cancel)> run;
    Expect expect;
  };
  const std::vector<Case> cases = {
      // Coming in: numbered, not yet waiting for the statement that other
      // work holds. Counted among the calls that came in before the cancel,
      // it ends with HY008 once it has the statement.
      {"coming in, the statement held",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         HeldStatement held(t.statement(t.s1).ownLock);
         StepStop& stop = StepStop::at(t.watch(), Step::kComesIn);
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(stop.awaitArrival());
         auto k = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(t.s1); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().cancelPending(); }));
         stop.release();
         ASSERT_TRUE(awaitUntil([&] { return t.watch().callsWaitingForObject() == 1; }));
         held.letGo();
         call = c.get();
         cancel.rc = k.get();
       },
       {"HY008", false, false, "closed"}},
      // Waiting for the statement: the cancel is back at once, the call
      // ends with HY008 once it has it.
      {"waiting for the statement",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         HeldStatement held(t.statement(t.s1).ownLock);
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().callsWaitingForObject() == 1; }));
         cancel.rc = odbcapi::SQLCancel(t.s1);  // back while the statement is held
         held.letGo();
         call = c.get();
       },
       {"HY008", false, false, "closed"}},
      // Several calls waiting: the last to come in ends as the first does,
      // an insert among them stores nothing.
      {"the last of three calls waiting for the statement",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         HeldStatement held(t.statement(t.s1).ownLock);
         std::vector<std::future<Answer>> calls;
         for (const char* text : {kSelect, kInsert, kSelect}) {
           calls.push_back(
               std::async(std::launch::async, [&t, text] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, text)); }));
           const unsigned waiting = static_cast<unsigned>(calls.size());
           ASSERT_TRUE(awaitUntil([&] { return t.watch().callsWaitingForObject() == waiting; }));
         }
         cancel.rc = odbcapi::SQLCancel(t.s1);
         held.letGo();
         for (std::size_t n = 0; n + 1 < calls.size(); ++n) {
           const Answer a = calls[n].get();
           EXPECT_EQ(callNamed(a), "HY008") << "waiting call " << n + 1;
         }
         call = calls.back().get();
       },
       {"HY008", false, false, "closed"}},
      // Waiting for the connection's queue behind S2's long statement: the
      // cancel wakes the call, which ends at once while S2's runs on.
      {"waiting for the queue",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         auto other = t.longOnS2();
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().callWaits(); }));
         cancel.rc = odbcapi::SQLCancel(t.s1);
         EXPECT_TRUE(readyWithin(c, milliseconds(10000)));
         EXPECT_FALSE(readyWithin(other, milliseconds(0))) << "the call was ended only once S2's statement was over";
         call = c.get();
         const Answer o = other.get();
         EXPECT_TRUE(o.rc == SQL_SUCCESS || o.rc == SQL_NO_DATA) << callNamed(o);
       },
       {"HY008", false, false, "closed"}},
      // Waiting for a descriptor that S2's long statement holds (both have
      // it as their row descriptor): the cancel wakes the call as it does
      // one waiting for the queue.
      {"waiting for a descriptor",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         SQLHDESC d = SQL_NULL_HANDLE;
         ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, t.dbc, &d), SQL_SUCCESS);
         for (SQLHSTMT s : {t.s1, t.s2}) ASSERT_EQ(odbcapi::SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, d, 0), SQL_SUCCESS);
         auto other = t.longOnS2();
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().callWaits(); }));
         cancel.rc = odbcapi::SQLCancel(t.s1);
         EXPECT_TRUE(readyWithin(c, milliseconds(10000)));
         EXPECT_FALSE(readyWithin(other, milliseconds(0))) << "the call was ended only once S2's statement was over";
         call = c.get();
         other.get();
         for (SQLHSTMT s : {t.s1, t.s2}) odbcapi::SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, nullptr, 0);
         odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, d);
       },
       {"HY008", false, false, "closed"}},
      // Working toward its request after the wait for the queue: ended at
      // that request, before it goes.
      {"working toward its request after its wait",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         auto other = t.longOnS2();
         cancelAtStep(t, Step::kWaitEnded, call, cancel);  // stopped once S2's statement is over
         other.get();
       },
       {"HY008", false, false, "closed"}},
      // Working toward its request, having had the statement at once.
      {"working toward its request",
       [](CancelSteps& t, Answer& call, Answer& cancel) { cancelAtStep(t, Step::kComesIn, call, cancel); },
       {"HY008", false, false, "closed"}},
      // At the host: the host's cancel ends it.
      {"at the host",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         const std::size_t before = t.host.events("sql_request").size();
         auto c = std::async(std::launch::async, [&] {
           return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, "SELECT K FROM T WHERE K < 4343 AND K IN "
                                                                   "(SELECT X FROM (WITH RECURSIVE C(X) AS (SELECT 1 UNION "
                                                                   "ALL SELECT X + 1 FROM C LIMIT 2000) SELECT X FROM C "
                                                                   "WHERE TQZ_SLEEP(1) = 0))"));
         });
         ASSERT_TRUE(t.host.waitFor([&] { return t.host.events("sql_request").size() > before; }));
         std::this_thread::sleep_for(milliseconds(100));
         cancel.rc = odbcapi::SQLCancel(t.s1);
         call = c.get();
       },
       {"HY008", true, true, "closed"}},
      // Ending with the cursor it opened: what the call reported stands.
      {"ending with the cursor it opened",
       [](CancelSteps& t, Answer& call, Answer& cancel) { cancelAtStep(t, Step::kEnds, call, cancel); },
       {"SUCCESS", true, false, "open"}},
      // Made on the call's own thread (a signal handler's cancel) while the
      // call waits for the queue behind S2's long statement: a close, which
      // no cancel ends, goes on once the queue is free; the cancel is back at
      // once, never waiting for the call it interrupted.
      {"a close waiting for the queue, cancelled on its own thread",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         t.openCursorOnS1();
         auto other = t.longOnS2();
         CancelOnOwnThread& own = CancelOnOwnThread::at(t.watch(), Step::kWaits, t.s1);
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, odbcapi::SQLCloseCursor(t.s1)); });
         ASSERT_TRUE(own.awaitBack()) << "the cancel on the close's own thread never came back";
         EXPECT_FALSE(readyWithin(other, milliseconds(0))) << "the cancel came back only once S2's statement was over";
         call = c.get();
         cancel.rc = own.rc();
         other.get();
       },
       {"SUCCESS", false, false, "closed"}},
      // The same for a query waiting for the queue: the cancel ends it at its
      // wait (HY008), while S2's statement runs on.
      {"waiting for the queue, cancelled on its own thread",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         auto other = t.longOnS2();
         CancelOnOwnThread& own = CancelOnOwnThread::at(t.watch(), Step::kWaits, t.s1);
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(own.awaitBack()) << "the cancel on the query's own thread never came back";
         EXPECT_TRUE(readyWithin(c, milliseconds(10000)));
         EXPECT_FALSE(readyWithin(other, milliseconds(0))) << "the call was ended only once S2's statement was over";
         call = c.get();
         cancel.rc = own.rc();
         other.get();
       },
       {"HY008", false, false, "closed"}},
      // And for a query whose first request holds the queue for the host:
      // the host's cancel goes for it, and the query answers HY008, the
      // requests after it (its text) refused in the driver.
      {"at the host, cancelled on its own thread",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         CancelOnOwnThread& own = CancelOnOwnThread::at(t.watch(), Step::kRequestGoes, t.s1);
         call = answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect));
         ASSERT_TRUE(own.awaitBack());
         cancel.rc = own.rc();
       },
       {"HY008", false, true, "closed"}},
      // Made on the call's own thread while the call marks its request in
      // the watch, the watch's own lock held: the cancel cannot look at the
      // call there and answers at once; the query goes on to its end.
      {"marking its request, cancelled on its own thread",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         CancelOnOwnThread& own = CancelOnOwnThread::at(t.watch(), Step::kMarksRequest, t.s1);
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(own.awaitBack()) << "the cancel on the query's own thread never came back";
         call = c.get();
         cancel.rc = own.rc();
       },
       {"SUCCESS", true, false, "open"}},
      // A call no cancel ends (SQLRowCount), cancelled on its own thread as
      // it begins, on a cursor open before it: the call goes on to its end,
      // then closes the cursor at the host as the cancel would have once it
      // was over.
      {"a row count on an open cursor, cancelled on its own thread",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         t.openCursorOnS1();
         CancelOnOwnThread& own = CancelOnOwnThread::at(t.watch(), Step::kComesIn, t.s1);
         SQLLEN rows = 0;
         call = answerOf(SQL_HANDLE_STMT, t.s1, odbcapi::SQLRowCount(t.s1, &rows));
         ASSERT_TRUE(own.awaitBack());
         cancel.rc = own.rc();
         EXPECT_EQ(t.closesSince(), 1u) << "the cursor's close did not reach the host once";
       },
       {"SUCCESS", false, false, "closed"}},
      // The same for a call a cancel may end that ends of itself, having no
      // request to be ended at (a column described from the result).
      {"describing a column of an open cursor, cancelled on its own thread",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         t.openCursorOnS1();
         CancelOnOwnThread& own = CancelOnOwnThread::at(t.watch(), Step::kComesIn, t.s1);
         SQLCHAR name[32] = {};
         SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
         SQLULEN size = 0;
         call = answerOf(SQL_HANDLE_STMT, t.s1,
                         odbcapi::SQLDescribeCol(t.s1, 1, name, sizeof name, &length, &type, &size, &digits, &nullable));
         ASSERT_TRUE(own.awaitBack());
         cancel.rc = own.rc();
         EXPECT_EQ(t.closesSince(), 1u) << "the cursor's close did not reach the host once";
       },
       {"SUCCESS", false, false, "closed"}},
      // Made before a query began: the cancel finds nothing to end, and the
      // cursor the query opens stays open.
      {"made before a query began",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         HeldStatement held(t.statement(t.s1).ownLock);
         auto k = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(t.s1); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().cancelPending(); }));
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, execDirect(t.s1, kSelect)); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().callsWaitingForObject() == 1; }));
         held.letGo();
         call = c.get();
         cancel.rc = k.get();
       },
       {"SUCCESS", true, false, "open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
    caseBegins();
    Answer call, cancel;
    c.run(*this, call, cancel);
    RequestWatch::setStepHookForTesting(nullptr);
    if (HasFatalFailure()) return;
    EXPECT_EQ(callNamed(call), c.expect.call);
    EXPECT_EQ(cancel.rc, SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(markedRequests() != 0, c.expect.sent) << "S1's text reached the host " << markedRequests() << " times";
    EXPECT_EQ(cancelsSince() != 0, c.expect.hostCancel);
    EXPECT_EQ(cursorOfS1(), c.expect.cursor);
    // The host keeps a cancel that came late for the job's next request for
    // a while: that one waits it out.
    if (c.expect.hostCancel) std::this_thread::sleep_for(milliseconds(2100));
    s1RunsAgain();
  }
}

// A cancel made before a fetch began, while other work held the statement:
// the fetch waits for the cancel, which closes the cursor first, so the
// fetch finds it closed (24000), never a row whose cursor goes after it.
// In rounds: without the wait, the fetch and the cancel race for the lock.
TEST_F(CancelSteps, AFetchMadeAfterACancelFindsTheCursorTheCancelClosed) {
  Watchdog watchdog("the fetch after a cancel", std::chrono::seconds(60));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    openCursorOnS1();
    HeldStatement held(statement(s1).ownLock);
    auto cancel = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(s1); });
    ASSERT_TRUE(awaitUntil([&] { return watch().cancelPending(); }));
    auto fetch = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, s1, odbcapi::SQLFetch(s1)); });
    ASSERT_TRUE(awaitUntil([&] { return watch().callsWaitingForObject() == 1 || watch().aCallRuns(); }));
    std::this_thread::sleep_for(milliseconds(round % 3));
    held.letGo();
    EXPECT_EQ(callNamed(fetch.get()), "24000");
    EXPECT_EQ(cancel.get(), SQL_SUCCESS);
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
  }
  s1RunsAgain();
}

// A fetch a cancel named, ending of itself on a cursor it found open: the
// row it reported is read, then the cancel closes the cursor, as the driver
// manager takes a successful cancel to have done.
TEST_F(CancelSteps, AFetchEndingOfItselfLeavesItsRowThenTheCancelClosesTheCursor) {
  Watchdog watchdog("the fetch cancel", std::chrono::seconds(60));
  openCursorOnS1();
  caseBegins();
  SQLINTEGER k = 0;
  SQLLEN length = 0;
  ASSERT_EQ(odbcapi::SQLBindCol(s1, 1, SQL_C_SLONG, &k, 0, &length), SQL_SUCCESS);
  StepStop& stop = StepStop::at(watch(), RequestWatch::Step::kEnds);
  auto fetch = std::async(std::launch::async, [&] { return odbcapi::SQLFetch(s1); });
  ASSERT_TRUE(stop.awaitArrival());
  auto cancel = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(s1); });
  ASSERT_TRUE(awaitUntil([&] { return watch().cancelPending(); }));
  stop.release();
  EXPECT_EQ(fetch.get(), SQL_SUCCESS);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(cancel.get(), SQL_SUCCESS);
  EXPECT_EQ(cursorOfS1(), "closed");
  EXPECT_EQ(cancelsSince(), 0u);
  odbcapi::SQLFreeStmt(s1, SQL_UNBIND);
  s1RunsAgain();
}

// SQLMoreResults waiting for the queue behind S2's long statement, ended by
// a cancel: it answers HY008, and the cursor it found open is closed at the
// host once the queue is free (the host's log shows the close).
TEST_F(CancelSteps, ACancelledMoreResultsClosesTheCursorItFoundAtTheHost) {
  Watchdog watchdog("the more-results cancel", std::chrono::seconds(60));
  openCursorOnS1();
  caseBegins();
  auto other = longOnS2();
  auto more = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, s1, odbcapi::SQLMoreResults(s1)); });
  ASSERT_TRUE(awaitUntil([&] { return watch().callWaits(); }));
  EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
  EXPECT_EQ(callNamed(more.get()), "HY008");
  other.get();
  EXPECT_TRUE(host.waitFor([&] { return closesSince() == 1; })) << closesSince() << " closes reached the host";
  EXPECT_EQ(cursorOfS1(), "closed");
  EXPECT_EQ(cancelsSince(), 0u);
  s1RunsAgain();
}

// The idle close of a cancel that the host refuses: the cursor is gone here
// all the same, and SQLCancel tells the host's failure as a warning
// (SQL_SUCCESS_WITH_INFO with the host's record), never SQL_SUCCESS over a
// failure.
TEST_F(CancelSteps, AnIdleCloseTheHostRefusesIsAWarningOfTheCancel) {
  openCursorOnS1();
  host.command(R"("cmd": "database", "force": {"request_id": 6154, "class": 2, "rc": -501, "count": 1})");
  const SQLRETURN rc = odbcapi::SQLCancel(s1);
  EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO) << firstState(SQL_HANDLE_STMT, s1);
  EXPECT_FALSE(diagnostics(SQL_HANDLE_STMT, s1).empty()) << "the close's failure is not told";
  host.command(R"("cmd": "database", "clear": true)");
  EXPECT_EQ(cursorOfS1(), "closed");
  s1RunsAgain();
}

// A cancel of an idle statement with nothing to end clears the records of
// the statement's last call, as every call does.
TEST_F(CancelSteps, AnIdleCancelClearsTheLastCallsRecords) {
  ASSERT_EQ(execDirect(s1, "SELECT NOPE FROM NOWHERE"), SQL_ERROR);
  ASSERT_FALSE(diagnostics(SQL_HANDLE_STMT, s1).empty());
  EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[256] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, s1, 1, state, &native, text, sizeof text, &length), SQL_NO_DATA)
      << "the failed call's record outlived the cancel: " << state;
}

// A cancel from a real signal handler on the thread whose call it names:
// SIGUSR1 goes to that thread while the call waits for the queue behind S2's
// long statement, for a descriptor that statement holds, or while its
// request is at the host, and the handler calls SQLCancel. The handler
// comes back at once: the close goes on once the queue is free, the row
// count once it has the descriptor and then closes the cursor it found, the
// waiting query ends at its wait, the query at the host gets the host's
// cancel (both HY008). ThreadSanitizer defers a signal that
// lands in a plain system call and reports a handler that allocates, so it
// runs in the other builds only.
std::atomic<SQLHSTMT> signalledStatement{SQL_NULL_HANDLE};
std::atomic<SQLRETURN> signalCancelRc{SQL_SUCCESS};
std::atomic<bool> signalCancelBack{false};
void cancelOnSignal(int) {
  signalCancelRc = odbcapi::SQLCancel(signalledStatement.load());
  signalCancelBack = true;
}

// S1's watch reached the step (not stopped there).
std::atomic<RequestWatch*> notedWatch{nullptr};
std::atomic<bool> notedStep{false};
void noteWaits(RequestWatch& watch, RequestWatch::Step step) {
  if (&watch == notedWatch.load() && step == RequestWatch::Step::kWaits) notedStep = true;
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TQZ_TEST_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TQZ_TEST_UNDER_TSAN 1
#endif

TEST_F(CancelSteps, ACancelFromASignalHandlerOnTheCallsOwnThreadComesBackAtOnce) {
#ifdef TQZ_TEST_UNDER_TSAN
  GTEST_SKIP() << "ThreadSanitizer defers signals that land in a plain system call";
#endif
  Watchdog watchdog("the signal-handler cancel", std::chrono::seconds(90));
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = &cancelOnSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  struct Restore {
    struct sigaction& previous;
    ~Restore() { sigaction(SIGUSR1, &previous, nullptr); }
  } restore{previous};
  signalledStatement = s1;

  struct Case {
    const char* name;
    bool behindS2;                                        // S2's long statement holds the queue
    std::function<SQLRETURN(CancelSteps&)> call;          // on the thread the signal goes to
    std::function<bool(CancelSteps&, std::size_t)> when;  // the signal goes once this holds
    const char* answer;
    bool hostCancel;
    bool cursorFirst;  // S1 has an open cursor before the call
    bool sharedRows = false;  // S1 and S2 share one row descriptor, which S2's statement holds
  };
  const std::vector<Case> cases = {
      {"a close waiting for the queue", true,
       [](CancelSteps& t) { return odbcapi::SQLCloseCursor(t.s1); },
       [](CancelSteps&, std::size_t) { return notedStep.load(); }, "SUCCESS", false, true},
      {"a query waiting for the queue", true, [](CancelSteps& t) { return execDirect(t.s1, kSelect); },
       [](CancelSteps& t, std::size_t) { return t.watch().callWaits(); }, "HY008", false, false},
      {"a query at the host", false,
       [](CancelSteps& t) {
         return execDirect(t.s1, "SELECT K FROM T WHERE K < 4343 AND K IN (SELECT X FROM (WITH RECURSIVE C(X) AS "
                                 "(SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 2000) SELECT X FROM C "
                                 "WHERE TQZ_SLEEP(1) = 0))");
       },
       [](CancelSteps& t, std::size_t before) { return t.host.events("sql_request").size() > before; }, "HY008",
       true, false},
      // A call no cancel ends, waiting for the descriptor S2's statement
      // holds: it goes on once it has it, then closes the cursor it found,
      // as a cancel from another thread would have once it was over.
      {"a row count waiting for a descriptor", true,
       [](CancelSteps& t) {
         SQLLEN rows = 0;
         return odbcapi::SQLRowCount(t.s1, &rows);
       },
       [](CancelSteps&, std::size_t) { return notedStep.load(); }, "SUCCESS", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
    SQLHDESC rowDescriptor = SQL_NULL_HANDLE;
    if (c.sharedRows) {
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, dbc, &rowDescriptor), SQL_SUCCESS);
      for (SQLHSTMT s : {s1, s2}) ASSERT_EQ(odbcapi::SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, rowDescriptor, 0), SQL_SUCCESS);
    }
    if (c.cursorFirst) openCursorOnS1();
    caseBegins();
    signalCancelBack = false;
    notedStep = false;
    notedWatch = &watch();
    RequestWatch::setStepHookForTesting(&noteWaits);
    std::future<Answer> other;
    if (c.behindS2) other = longOnS2();
    const std::size_t requestsBefore = host.events("sql_request").size();
    std::promise<pthread_t> thread;
    auto called = std::async(std::launch::async, [&] {
      thread.set_value(pthread_self());
      return answerOf(SQL_HANDLE_STMT, s1, c.call(*this));
    });
    const pthread_t target = thread.get_future().get();
    ASSERT_TRUE(awaitUntil([&] { return c.when(*this, requestsBefore); }));
    if (!c.behindS2) std::this_thread::sleep_for(milliseconds(100));  // the request is at the host
    ASSERT_EQ(pthread_kill(target, SIGUSR1), 0);
    ASSERT_TRUE(awaitUntil([&] { return signalCancelBack.load(); })) << "the handler's cancel never came back";
    if (c.behindS2) {
      EXPECT_FALSE(readyWithin(other, milliseconds(0))) << "the handler's cancel came back only after S2's statement";
    }
    EXPECT_EQ(signalCancelRc.load(), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(callNamed(called.get()), c.answer);
    RequestWatch::setStepHookForTesting(nullptr);
    if (c.behindS2) other.get();
    if (c.sharedRows) {
      for (SQLHSTMT s : {s1, s2}) odbcapi::SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, nullptr, 0);
      odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, rowDescriptor);
    }
    EXPECT_EQ(cancelsSince() != 0, c.hostCancel);
    EXPECT_EQ(cursorOfS1(), "closed");
    // The host keeps a cancel that came late for the job's next request for
    // a while (the table above waits it out): the last case runs nothing
    // after it.
    if (!c.hostCancel) s1RunsAgain();
  }
}

// A cancel whose internal connection cannot open (the host stops answering
// new connections) hangs until its login time-out. The calls made meanwhile,
// once S1's query it was made for has ended of itself, on S1 and on S2, are
// back as soon as the statement is free: a later call defers to a cancel's
// idle statement's work, never to its link to the host.
class CancelBesideAStuckLink : public CancelSteps {
 protected:
  std::string connectionText() const override { return baseString() + "LOGINTIMEOUT=3;"; }
};

TEST_F(CancelBesideAStuckLink, CallsMadeMeanwhileAreBackOnceTheStatementIsFree) {
  Watchdog watchdog("the cancel beside a stuck link", std::chrono::seconds(60));
  // About a second at the host.
  auto query = std::async(std::launch::async, [&] {
    return answerOf(SQL_HANDLE_STMT, s1,
                    execDirect(s1, "DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL "
                                   "SELECT X + 1 FROM C LIMIT 1000) SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0)"));
  });
  ASSERT_TRUE(host.waitFor([&] {
    for (const std::string& r : host.events("sql_request")) {
      if (r.find("TQZ_SLEEP") != std::string::npos) return true;
    }
    return false;
  }));
  host.blackhole(8471);
  auto cancel = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(s1); });
  ASSERT_TRUE(awaitUntil([&] { return watch().cancelPending(); }));
  const Answer q = query.get();
  EXPECT_TRUE(q.rc == SQL_SUCCESS || q.rc == SQL_NO_DATA) << callNamed(q);
  ASSERT_FALSE(readyWithin(cancel, milliseconds(0))) << "the cancel never tried its link: the case shows nothing";

  auto onS1 = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, s1, execDirect(s1, kSelect)); });
  auto onS2 = std::async(std::launch::async, [&] {
    return answerOf(SQL_HANDLE_STMT, s2, execDirect(s2, "SELECT K FROM T ORDER BY K"));
  });
  const Answer a2 = onS2.get();
  EXPECT_FALSE(readyWithin(cancel, milliseconds(0))) << "the call on S2 came back only with the cancel";
  const Answer a1 = onS1.get();
  EXPECT_FALSE(readyWithin(cancel, milliseconds(0))) << "the call on S1 came back only with the cancel";
  EXPECT_EQ(callNamed(a1), "SUCCESS");
  EXPECT_EQ(callNamed(a2), "SUCCESS");
  EXPECT_EQ(cancel.get(), SQL_ERROR) << "a cancel whose link never opened";
  EXPECT_EQ(cursorOfS1(), "open") << "the cancel made before S1's query ended closed the later query's cursor";
  odbcapi::SQLFreeStmt(s2, SQL_CLOSE);
}

}  // namespace
}  // namespace connecttest

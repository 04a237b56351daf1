// A call waiting for the connection's work queue beside a thread that runs
// statements back to back on another statement of the connection gets the
// queue as soon as the request it waited behind lets it go: the other
// thread's next request waits behind it, however quickly that thread asks.
//
// S2's thread is stopped (the watch's step seam) at a request of its own,
// the queue held; S1's call comes in and waits for the queue; S1's thread is
// held where it stands (ThreadHold), so that it cannot run to take a queue
// that was only let go; S2's thread goes on. Its next request must find the
// queue S1's.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "connect_fixture.hpp"
#include "odbcstmt.hpp"
#include "support/thread_hold.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

using tqztest::ThreadHold;
using tqztest::threadSleeps;
using tqztest::waitUntil;

SQLRETURN execDirect(SQLHSTMT s, const char* text) {
  return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
}

// What the step seam sees of the two statements: S2 stops at its first
// request until let go and notes, at its next, whether S1 has had the queue.
class Turns {
 public:
  static Turns& watching(RequestWatch& s1, RequestWatch& s2) {
    Turns& t = instance();
    std::lock_guard<std::mutex> hold(t.lock_);
    t.s1_ = &s1;
    t.s2_ = &s2;
    t.s2Stopped_ = t.s2Released_ = t.s1Had_ = t.s2Next_ = t.s1HadBeforeS2Next_ = false;
    RequestWatch::setStepHookForTesting(&hook);
    return t;
  }
  bool awaitS2Stopped() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return s2Stopped_; });
  }
  void letS2Go() {
    std::lock_guard<std::mutex> hold(lock_);
    s2Released_ = true;
    changed_.notify_all();
  }
  // S2 sent its next request: whether S1 had had the queue by then.
  bool s2AskedAgain(bool& s1HadIt) {
    std::lock_guard<std::mutex> hold(lock_);
    s1HadIt = s1HadBeforeS2Next_;
    return s2Next_;
  }
  static void stop() { RequestWatch::setStepHookForTesting(nullptr); }

 private:
  static Turns& instance() {
    static Turns t;
    return t;
  }
  static void hook(RequestWatch& watch, RequestWatch::Step step) {
    Turns& t = instance();
    std::unique_lock<std::mutex> hold(t.lock_);
    if (&watch == t.s1_ && step == RequestWatch::Step::kWaitEnded) {
      t.s1Had_ = true;
    } else if (&watch == t.s2_ && step == RequestWatch::Step::kRequestGoes) {
      if (!t.s2Stopped_) {
        t.s2Stopped_ = true;
        t.changed_.notify_all();
        t.changed_.wait(hold, [&] { return t.s2Released_; });
      } else if (!t.s2Next_) {
        t.s2Next_ = true;
        t.s1HadBeforeS2Next_ = t.s1Had_;
      }
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  RequestWatch* s1_ = nullptr;
  RequestWatch* s2_ = nullptr;
  bool s2Stopped_ = false;
  bool s2Released_ = false;
  bool s1Had_ = false;
  bool s2Next_ = false;
  bool s1HadBeforeS2Next_ = false;
};

class QueueTurns : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (K INTEGER)", "INSERT INTO T VALUES (1), (2)"])x");
    ASSERT_EQ(driverConnect(dbc, baseString() + "CMT=0;"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s1), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s2), SQL_SUCCESS);
  }
  void TearDown() override {
    Turns::stop();
    ConnectTest::TearDown();
  }
  RequestWatch& watchOf(SQLHSTMT s) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(s), kKindStmt, rc))->requestWatch;
  }

  SQLHSTMT s1 = SQL_NULL_HANDLE;
  SQLHSTMT s2 = SQL_NULL_HANDLE;
};

TEST_F(QueueTurns, ACallWaitingForTheQueueGetsItRightAfterTheRequestItWaitedBehind) {
  Watchdog watchdog("the queue-turns test", std::chrono::seconds(60));
  Turns& turns = Turns::watching(watchOf(s1), watchOf(s2));
  ThreadHold holds;

  // S2's thread: short statements back to back until S1's call is over.
  std::atomic<bool> s1Done{false};
  std::atomic<int> s2Calls{0}, s2Failures{0};
  std::thread s2Thread([&] {
    while (!s1Done.load() && s2Calls.load() < 200) {
      if (execDirect(s2, "UPDATE T SET K = K WHERE K = 2") != SQL_SUCCESS) ++s2Failures;
      ++s2Calls;
    }
  });
  ASSERT_TRUE(turns.awaitS2Stopped()) << "S2's request never went";

  std::atomic<pid_t> s1Tid{0};
  SQLRETURN s1Rc = SQL_ERROR;
  std::thread s1Thread([&] {
    s1Tid = tqztest::currentThreadId();
    s1Rc = execDirect(s1, "SELECT K FROM T WHERE K = 1");
    s1Done = true;
  });
  ASSERT_TRUE(waitUntil([&] { return watchOf(s1).callWaits(); })) << "S1's call never waited for the queue";
  ASSERT_TRUE(waitUntil([&] { return threadSleeps(s1Tid.load()); })) << "S1's call never slept in the queue's line";
  ASSERT_TRUE(holds.hold(s1Thread.native_handle()));

  turns.letS2Go();
  bool s1HadIt = false;
  ASSERT_TRUE(waitUntil([&] { return turns.s2AskedAgain(s1HadIt) || watchOf(s2).callWaits(); }));
  holds.releaseAll();
  s1Thread.join();
  s2Thread.join();

  ASSERT_TRUE(turns.s2AskedAgain(s1HadIt)) << "S2's thread sent nothing after its first request";
  EXPECT_TRUE(s1HadIt) << "S2's next request went before S1's call, which had waited since S2's last one";
  EXPECT_EQ(s1Rc, SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
  EXPECT_EQ(s2Failures.load(), 0) << firstState(SQL_HANDLE_STMT, s2);
}

}  // namespace
}  // namespace connecttest

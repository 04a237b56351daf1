// SQLCancel from a signal handler, as a program that cancels on Ctrl-C
// makes it: a real signal on the thread of a call of the driver, whose
// handler cancels the statement. The handler must come back at once
// whatever the call holds (the driver's locks, the connection's queue, the
// allocator's), and what it asks is made outside it: every call answers
// what happened, and the statement works after.
//   - the cancel-steps table with the signal delivered on the call's own
//     thread at each step (short local calls, a cursor, a request at the
//     host, an insert, each call of a data-at-execution dialogue);
//   - a signal sent from another thread while the call waits or is at the
//     host, and a handler that cancels another, idle statement;
//   - the driver's own threads at moments of theirs (held there through a
//     seam): notes of more statements than workers, a note made as its
//     statement's worker leaves, a child's thread beside its parent's notes;
//   - soaks: a timer's handler cancels the running statement, or another
//     idle one, every few hundred microseconds for a second or two per kind
//     of call; every insert answered SUCCESS is stored and no other is.
#include <errno.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "cancel_steps.hpp"
#include "frame/odbc_inside.hpp"
#include "odbc_cancel.hpp"
#include "support/threads_now.hpp"

namespace connecttest {
namespace {

using Step = RequestWatch::Step;

// ---- the program's handler

std::atomic<SQLHSTMT> handlerTarget{SQL_NULL_HANDLE};
std::atomic<SQLRETURN> handlerRc{SQL_SUCCESS};
std::atomic<unsigned> handlerCancels{0};
std::atomic<unsigned> handlerFailures{0};  // a cancel that was not noted
// Where the handler interrupted the program's own code, between two calls of
// the driver, its cancel is an ordinary call made from the handler.
void cancelFromHandler(SQLHSTMT target) {
  const SQLRETURN rc = odbcapi::SQLCancel(target);
  handlerRc.store(rc);
  if (rc != SQL_SUCCESS) handlerFailures.fetch_add(1);
  handlerCancels.fetch_add(1);
}
void cancelInHandler(int) {
  const int saved = errno;
  cancelFromHandler(handlerTarget.load());
  errno = saved;
}

// The handler, installed for one signal while the object lives.
class Handler {
 public:
  Handler(int signal, SQLHSTMT target) : signal_(signal) {
    handlerTarget = target;
    handlerCancels = 0;
    handlerFailures = 0;
    struct sigaction action = {};
    action.sa_handler = &cancelInHandler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    EXPECT_EQ(sigaction(signal_, &action, &previous_), 0);
  }
  ~Handler() { sigaction(signal_, &previous_, nullptr); }
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

 private:
  int signal_;
  struct sigaction previous_ = {};
};

// A call's answer, SQL_NEED_DATA by name.
std::string named(const Answer& a) { return a.rc == SQL_NEED_DATA ? "NEED_DATA" : callNamed(a); }

// ---- a signal at one step of one call, on the call's own thread

// What the step waits for after the signal, on the call's thread: the
// cancel begun by the driver's thread (so that it meets the call at this
// step), the host's cancel received (the call's request has not gone yet,
// and the host keeps the cancel for it), or nothing.
enum class Then { kBegun, kHostCancelled, kNothing };

// The signal goes at `fire`; the call then waits at `hold` (the same step
// or a later one of the same call) until `then` holds. At kMarksRequest the
// call holds the watch's lock, which the cancel's begin takes: it may only
// fire there and hold later.
class SignalAtStep {
 public:
  static SignalAtStep& at(RequestWatch& watch, Step fire, Step hold, std::function<bool()> then) {
    SignalAtStep& s = instance();
    s.watch_ = &watch;
    s.fire_ = fire;
    s.hold_ = hold;
    s.then_ = std::move(then);
    s.fired_ = false;
    s.held_ = false;
    s.timedOut_ = false;
    RequestWatch::setStepHookForTesting(&hook);
    return s;
  }
  bool fired() const { return fired_.load(); }
  bool timedOut() const { return timedOut_.load(); }

 private:
  static SignalAtStep& instance() {
    static SignalAtStep s;
    return s;
  }
  static void hook(RequestWatch& watch, Step step) {
    SignalAtStep& s = instance();
    if (&watch != s.watch_) return;
    if (step == s.fire_ && !s.fired_.exchange(true)) {
      // Sent to this thread, it is handled before pthread_kill returns.
      pthread_kill(pthread_self(), SIGUSR1);
    }
    if (step == s.hold_ && s.fired_.load() && !s.held_.exchange(true) && s.then_) {
      if (!awaitUntil(s.then_)) s.timedOut_ = true;
    }
  }

  RequestWatch* watch_ = nullptr;
  Step fire_ = Step::kComesIn;
  Step hold_ = Step::kComesIn;
  std::function<bool()> then_;
  std::atomic<bool> fired_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> timedOut_{false};
};

class SignalCancel : public CancelSteps {
 public:
  std::function<bool()> until(Then then) {
    switch (then) {
      case Then::kBegun: return [this] { return !watch().noteWaiting(); };
      case Then::kHostCancelled: {
        const std::size_t before = host.events("cancel").size();
        return [this, before] { return host.events("cancel").size() > before; };
      }
      case Then::kNothing: break;
    }
    return {};
  }

  // The call on this thread with the signal at `fire`; then the noted
  // cancel runs to its end before anything is read back.
  Answer signalled(Step fire, Step hold, Then then, const std::function<SQLRETURN()>& call, SQLSMALLINT type = SQL_HANDLE_STMT,
                   SQLHANDLE handle = SQL_NULL_HANDLE) {
    SignalAtStep& at = SignalAtStep::at(watch(), fire, hold, until(then));
    const Answer a = answerOf(type, handle != SQL_NULL_HANDLE ? handle : s1, call());
    RequestWatch::setStepHookForTesting(nullptr);
    EXPECT_TRUE(at.fired()) << "the call never reached the step";
    EXPECT_FALSE(at.timedOut()) << "the noted cancel did not get that far while the call waited";
    EXPECT_TRUE(cancelOver()) << "the noted cancel never ended";
    return a;
  }
  // No noted cancel is still to begin and no cancel runs on S1.
  bool cancelOver() {
    return awaitUntil([&] { return !watch().noteWaiting() && !watch().cancelPending(); });
  }

  std::size_t stored(int value) {
    SQLHSTMT s = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
    const std::string text = "SELECT COUNT(*) FROM T WHERE K = " + std::to_string(value);
    EXPECT_EQ(execDirect(s, text.c_str()), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    SQLINTEGER n = -1;
    SQLLEN length = 0;
    EXPECT_EQ(odbcapi::SQLFetch(s), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    EXPECT_EQ(odbcapi::SQLGetData(s, 1, SQL_C_SLONG, &n, 0, &length), SQL_SUCCESS);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return static_cast<std::size_t>(n);
  }
  void removeStored(int value) { removeWhere("K = " + std::to_string(value)); }
  void removeAbove(int value) { removeWhere("K >= " + std::to_string(value)); }
  void removeWhere(const std::string& condition) {
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
    const std::string text = "DELETE FROM T WHERE " + condition;
    const SQLRETURN rc = execDirect(s, text.c_str());
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA) << firstState(SQL_HANDLE_STMT, s);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }
};

// The cancel-steps table, the signal delivered on the call's own thread. The
// handler is back at once and answers SQL_SUCCESS; the cancel, begun by the
// driver's thread while the call waits at that step, then acts on the call
// as a cancel from another thread made there does.
TEST_F(SignalCancel, ACallSignalledAtEachOfItsStepsAnswersWhatHappened) {
  Watchdog watchdog("the signalled cancel-steps table", std::chrono::seconds(180));
  const Handler handler(SIGUSR1, s1);
  struct Case {
    const char* name;
    bool cursorFirst;  // S1 has an open cursor before the call
    bool behindS2;     // S2's long statement holds the queue
    Step fire, hold;
    Then then;
    std::function<SQLRETURN(SignalCancel&)> call;
    Expect expect;
    std::size_t closes;  // closes of S1's cursor that reach the host, when one was open
  };
  const auto query = [](SignalCancel& t) { return execDirect(t.s1, kSelect); };
  const auto fetch = [](SignalCancel& t) { return odbcapi::SQLFetch(t.s1); };
  const std::vector<Case> cases = {
      // A query, ended at its first request.
      {"a query at its entry", false, false, Step::kComesIn, Step::kComesIn, Then::kBegun, query,
       {"HY008", false, false, "closed"}, 0},
      // Woken in its wait for the queue; S2's statement runs on.
      {"a query waiting for the queue", false, true, Step::kWaits, Step::kWaits, Then::kBegun, query,
       {"HY008", false, false, "closed"}, 0},
      {"a query after its wait for the queue", false, true, Step::kWaitEnded, Step::kWaitEnded, Then::kBegun, query,
       {"HY008", false, false, "closed"}, 0},
      // Its request about to go: the host's cancel is there first.
      {"a query whose request is about to go", false, false, Step::kRequestGoes, Step::kRequestGoes,
       Then::kHostCancelled, query, {"HY008", false, true, "closed"}, 0},
      // Signalled while it marks its request, holding the watch's lock: the
      // cancel begins once the call lets it go.
      {"a query marking its request", false, false, Step::kMarksRequest, Step::kRequestGoes, Then::kHostCancelled,
       query, {"HY008", false, true, "closed"}, 0},
      // Ending with the cursor it opened and reported: it stands.
      {"a query ending with its cursor", false, false, Step::kEnds, Step::kEnds, Then::kBegun, query,
       {"SUCCESS", true, false, "open"}, 0},
      // A fetch that asks the host for its block is ended there; it then
      // closes the cursor it found.
      {"the first fetch of a cursor", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun, fetch,
       {"HY008", false, false, "closed"}, 1},
      // A fetch from the block already read ends of itself with its row;
      // then the cancel closes the cursor (the block held every row, so
      // the host's cursor is over and the close goes no further).
      {"a fetch from the block read", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun,
       [](SignalCancel& t) {
         RequestWatch::setStepHookForTesting(nullptr);  // the first fetch goes unsignalled
         const SQLRETURN first = odbcapi::SQLFetch(t.s1);
         if (first != SQL_SUCCESS) return first;
         SignalAtStep::at(t.watch(), Step::kComesIn, Step::kComesIn, t.until(Then::kBegun));
         return odbcapi::SQLFetch(t.s1);
       },
       {"SUCCESS", false, false, "closed"}, 0},
      // A close no cancel ends, waiting for the queue: it goes on once the
      // queue is free.
      {"a close waiting for the queue", true, true, Step::kWaits, Step::kWaits, Then::kBegun,
       [](SignalCancel& t) { return odbcapi::SQLCloseCursor(t.s1); }, {"SUCCESS", false, false, "closed"}, 1},
      // Calls that end of themselves or that no cancel ends, on an open
      // cursor: they answer, then the cancel closes the cursor.
      {"a row count on an open cursor", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun,
       [](SignalCancel& t) {
         SQLLEN rows = 0;
         return odbcapi::SQLRowCount(t.s1, &rows);
       },
       {"SUCCESS", false, false, "closed"}, 1},
      {"describing a column of an open cursor", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun,
       [](SignalCancel& t) {
         SQLCHAR name[32] = {};
         SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
         SQLULEN size = 0;
         return odbcapi::SQLDescribeCol(t.s1, 1, name, sizeof name, &length, &type, &size, &digits, &nullable);
       },
       {"SUCCESS", false, false, "closed"}, 1},
      {"counting the columns of an open cursor", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun,
       [](SignalCancel& t) {
         SQLSMALLINT n = 0;
         return odbcapi::SQLNumResultCols(t.s1, &n);
       },
       {"SUCCESS", false, false, "closed"}, 1},
      {"reading an attribute beside an open cursor", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun,
       [](SignalCancel& t) {
         SQLULEN timeout = 0;
         return odbcapi::SQLGetStmtAttr(t.s1, SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr);
       },
       {"SUCCESS", false, false, "closed"}, 1},
      {"setting an attribute beside an open cursor", true, false, Step::kComesIn, Step::kComesIn, Then::kBegun,
       [](SignalCancel& t) {
         return odbcapi::SQLSetStmtAttr(t.s1, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{0}), 0);
       },
       {"SUCCESS", false, false, "closed"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
    if (c.cursorFirst) openCursorOnS1();
    caseBegins();
    std::future<Answer> other;
    if (c.behindS2) other = longOnS2();
    const unsigned before = handlerCancels.load();
    const Answer call = signalled(c.fire, c.hold, c.then, [&] { return c.call(*this); });
    if (c.behindS2) {
      const Answer o = other.get();
      EXPECT_TRUE(o.rc == SQL_SUCCESS || o.rc == SQL_NO_DATA) << "S2's statement: " << callNamed(o);
    }
    if (HasFatalFailure()) return;
    EXPECT_EQ(handlerCancels.load(), before + 1);
    EXPECT_EQ(handlerRc.load(), SQL_SUCCESS) << "the handler's cancel was not noted";
    EXPECT_EQ(callNamed(call), c.expect.call);
    EXPECT_EQ(markedRequests() != 0, c.expect.sent) << "S1's text reached the host " << markedRequests() << " times";
    EXPECT_EQ(cancelsSince() != 0, c.expect.hostCancel);
    if (c.cursorFirst) {
      EXPECT_EQ(closesSince(), c.closes) << "closes of S1's cursor at the host";
    }
    EXPECT_EQ(cursorOfS1(), c.expect.cursor);
    // The host keeps a cancel that came late for the job's next request for
    // a while: let it go.
    if (c.expect.hostCancel) dropLateHostCancels();
    s1RunsAgain();
  }
}

// An insert, and each call of an insert's data-at-execution dialogue,
// signalled at a step: what the call answers and whether the row is stored
// agree. A call a cancel ends answers HY008 and stores nothing; a dialogue
// a cancel ends after a call that ended of itself answers HY010 at its
// next call; an insert answered SUCCESS is stored.
TEST_F(SignalCancel, AnInsertAndItsDialogueSignalledAtEachStepStoreWhatTheyAnswer) {
  Watchdog watchdog("the signalled inserts", std::chrono::seconds(180));
  const Handler handler(SIGUSR1, s1);
  constexpr int kValue = 4343;
  SQLINTEGER value = kValue;
  SQLLEN atExec = SQL_DATA_AT_EXEC;
  // The dialogue's calls, in order: execute, the first SQLParamData (which
  // asks for the parameter), SQLPutData, the last SQLParamData (which runs
  // the insert).
  enum Call { kExecute, kFirstParamData, kPutData, kLastParamData, kDirect };
  const auto run = [&](Call call) -> SQLRETURN {
    SQLPOINTER token = nullptr;
    switch (call) {
      case kExecute: return odbcapi::SQLExecute(s1);
      case kFirstParamData:
      case kLastParamData: return odbcapi::SQLParamData(s1, &token);
      case kPutData: return odbcapi::SQLPutData(s1, &value, sizeof value);
      case kDirect: return execDirect(s1, kInsert);
    }
    return SQL_ERROR;
  };
  struct Case {
    const char* name;
    Call signalledCall;
    Step fire, hold;
    Then then;
    const char* answer;     // of the signalled call
    const char* nextAnswer; // of the dialogue's next call, if any ("" when none is made)
    bool stored;
    bool hostCancel;
  };
  const std::vector<Case> cases = {
      {"an insert at its entry", kDirect, Step::kComesIn, Step::kComesIn, Then::kBegun, "HY008", "", false, false},
      {"an insert whose request is about to go", kDirect, Step::kRequestGoes, Step::kRequestGoes,
       Then::kHostCancelled, "HY008", "", false, true},
      {"an insert ending", kDirect, Step::kEnds, Step::kEnds, Then::kBegun, "SUCCESS", "", true, false},
      // The execute asks for data and opens the dialogue, which it reported:
      // the dialogue stands and runs to its end.
      {"the dialogue's execute at its entry", kExecute, Step::kComesIn, Step::kComesIn, Then::kBegun, "NEED_DATA",
       "NEED_DATA", true, false},
      // The first SQLParamData ends of itself (it asks for a parameter); the
      // cancel then ends the dialogue, as it ends an idle one.
      {"the dialogue's first SQLParamData at its entry", kFirstParamData, Step::kComesIn, Step::kComesIn,
       Then::kBegun, "NEED_DATA", "HY010", false, false},
      {"the dialogue's SQLPutData at its entry", kPutData, Step::kComesIn, Step::kComesIn, Then::kBegun, "SUCCESS",
       "HY010", false, false},
      // The last SQLParamData runs the insert: ended before its request, at
      // the host, or not at all.
      {"the dialogue's last SQLParamData at its entry", kLastParamData, Step::kComesIn, Step::kComesIn,
       Then::kBegun, "HY008", "", false, false},
      {"the dialogue's last SQLParamData whose request is about to go", kLastParamData, Step::kRequestGoes,
       Step::kRequestGoes, Then::kHostCancelled, "HY008", "", false, true},
      {"the dialogue's last SQLParamData ending", kLastParamData, Step::kEnds, Step::kEnds, Then::kBegun, "SUCCESS",
       "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    odbcapi::SQLFreeStmt(s1, SQL_CLOSE);
    odbcapi::SQLFreeStmt(s1, SQL_RESET_PARAMS);
    caseBegins();
    if (c.signalledCall != kDirect) {
      ASSERT_EQ(odbcapi::SQLPrepare(s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO T VALUES (?)")), SQL_NTS),
                SQL_SUCCESS)
          << firstState(SQL_HANDLE_STMT, s1);
      ASSERT_EQ(odbcapi::SQLBindParameter(s1, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, &atExec),
                SQL_SUCCESS);
      // The calls before the signalled one, each as the dialogue asks.
      for (int call = kExecute; call < c.signalledCall; ++call) {
        const SQLRETURN rc = run(static_cast<Call>(call));
        ASSERT_EQ(rc, call == kPutData ? SQL_SUCCESS : SQL_NEED_DATA) << "dialogue call " << call;
      }
    }
    const Answer a = signalled(c.fire, c.hold, c.then, [&] { return run(c.signalledCall); });
    if (HasFatalFailure()) return;
    EXPECT_EQ(handlerRc.load(), SQL_SUCCESS);
    EXPECT_EQ(named(a), c.answer);
    if (*c.nextAnswer != '\0') {
      // The dialogue goes on as far as it answers it may.
      Answer next = a;
      for (int call = c.signalledCall + 1; call <= kLastParamData && (next.rc == SQL_NEED_DATA || next.rc == SQL_SUCCESS);
           ++call) {
        next = answerOf(SQL_HANDLE_STMT, s1, run(static_cast<Call>(call)));
        if (call == c.signalledCall + 1) {
          EXPECT_EQ(named(next), c.nextAnswer);
        }
      }
    }
    EXPECT_EQ(cancelsSince() != 0, c.hostCancel);
    // The host keeps a cancel that came before the request it was sent for
    // went (the driver ended that call itself) for the job's next request
    // for a while: let go before the table is read.
    if (c.hostCancel) dropLateHostCancels();
    EXPECT_EQ(stored(kValue), c.stored ? 1u : 0u) << "answered " << named(a);
    removeStored(kValue);
    odbcapi::SQLFreeStmt(s1, SQL_RESET_PARAMS);
    s1RunsAgain();
  }
}

// A cancel from a real signal handler on the thread whose call it names,
// sent from another thread: SIGUSR1 goes to that thread while the call
// waits for the queue behind S2's long statement, for a descriptor that
// statement holds, or while its request is at the host. The handler comes
// back at once: the close goes on once the queue is free, the row count
// once it has the descriptor and then the cancel closes the cursor it
// found, the waiting query ends at its wait, the query at the host gets the
// host's cancel (both HY008).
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

TEST_F(SignalCancel, ASignalSentWhileTheCallWaitsIsHandledAtOnce) {
#ifdef TQZ_TEST_UNDER_TSAN
  GTEST_SKIP() << "ThreadSanitizer defers a signal that lands in a plain system call until the call is over";
#endif
  Watchdog watchdog("the signal-handler cancel", std::chrono::seconds(90));
  const Handler handler(SIGUSR1, s1);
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
      // holds: it goes on once it has it; then the cancel closes the cursor
      // it found.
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
    const unsigned before = handlerCancels.load();
    ASSERT_EQ(pthread_kill(target, SIGUSR1), 0);
    ASSERT_TRUE(awaitUntil([&] { return handlerCancels.load() > before; })) << "the handler's cancel never came back";
    if (c.behindS2) {
      EXPECT_FALSE(readyWithin(other, milliseconds(0))) << "the handler's cancel came back only after S2's statement";
    }
    EXPECT_EQ(handlerRc.load(), SQL_SUCCESS);
    EXPECT_EQ(callNamed(called.get()), c.answer);
    RequestWatch::setStepHookForTesting(nullptr);
    if (c.behindS2) other.get();
    EXPECT_TRUE(cancelOver());
    if (c.sharedRows) {
      for (SQLHSTMT s : {s1, s2}) odbcapi::SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, nullptr, 0);
      odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, rowDescriptor);
    }
    EXPECT_EQ(cancelsSince() != 0, c.hostCancel);
    EXPECT_EQ(cursorOfS1(), "closed");
    // The host keeps a cancel that came late for the job's next request for
    // a while: let it go.
    if (c.hostCancel) dropLateHostCancels();
    s1RunsAgain();
  }
}

// The handler cancels S1, idle with an open cursor, while its thread is
// inside a call of S2 that holds the connection's queue (its request at the
// host). The handler is back at once; S2's call answers as it would have;
// S1's cursor is closed at the host once the queue is free, and a fetch the
// thread makes on S1 meanwhile waits for that close and finds the cursor
// closed (24000), never a row of the cursor the cancel closes after it.
TEST_F(SignalCancel, AHandlersCancelOfAnotherIdleStatementClosesItOnceTheQueueIsFree) {
  Watchdog watchdog("the cancel of an idle statement from a handler", std::chrono::seconds(60));
  const Handler handler(SIGUSR1, s1);
  openCursorOnS1();
  caseBegins();
  std::atomic<RequestWatch*> s2Watch{&statement(s2).requestWatch};
  static std::atomic<RequestWatch*> signalledAt{nullptr};
  signalledAt = s2Watch.load();
  RequestWatch::setStepHookForTesting([](RequestWatch& watch, RequestWatch::Step step) {
    if (&watch == signalledAt.load() && step == RequestWatch::Step::kRequestGoes) {
      signalledAt = nullptr;
      pthread_kill(pthread_self(), SIGUSR1);
    }
  });
  const Answer onS2 = answerOf(SQL_HANDLE_STMT, s2, execDirect(s2, kLongDelete));
  // Made on this thread right after: it comes in after the cancel.
  const Answer fetch = answerOf(SQL_HANDLE_STMT, s1, odbcapi::SQLFetch(s1));
  RequestWatch::setStepHookForTesting(nullptr);
  EXPECT_EQ(handlerCancels.load(), 1u);
  EXPECT_EQ(handlerRc.load(), SQL_SUCCESS);
  EXPECT_TRUE(onS2.rc == SQL_SUCCESS || onS2.rc == SQL_NO_DATA) << "S2's statement: " << callNamed(onS2);
  EXPECT_EQ(callNamed(fetch), "24000");
  EXPECT_TRUE(cancelOver());
  EXPECT_EQ(closesSince(), 1u) << "closes of S1's cursor at the host";
  EXPECT_EQ(cancelsSince(), 0u);
  s1RunsAgain();
}

// A handler notes a cancel of S1 while its thread is in a call of S2; before
// the driver's thread begins it (held back here), a call of S1 comes in and
// waits outside for it, and S1 is freed: the freed statement's note never
// begins, and the call goes on to find its handle freed, never asleep.
TEST_F(SignalCancel, ACallWaitingForANotedCancelOfAStatementFreedMeanwhileGoesOn) {
  Watchdog watchdog("the call kept outside by a freed statement's note", std::chrono::seconds(60));
  const Handler handler(SIGUSR1, s1);
  struct Resume {
    ~Resume() { odbcnoted::setPausedForTesting(false); }
  } resume;
  odbcnoted::setPausedForTesting(true);
  static std::atomic<RequestWatch*> signalledAt{nullptr};
  signalledAt = &statement(s2).requestWatch;
  RequestWatch::setStepHookForTesting([](RequestWatch& watch, RequestWatch::Step step) {
    if (&watch == signalledAt.load() && step == RequestWatch::Step::kComesIn) {
      signalledAt = nullptr;
      pthread_kill(pthread_self(), SIGUSR1);
    }
  });
  SQLSMALLINT columns = 0;
  ASSERT_EQ(odbcapi::SQLNumResultCols(s2, &columns), SQL_SUCCESS);
  RequestWatch::setStepHookForTesting(nullptr);
  ASSERT_EQ(handlerRc.load(), SQL_SUCCESS);
  ASSERT_TRUE(watch().noteWaiting());
  auto kept = std::async(std::launch::async, [&] { return odbcapi::SQLNumResultCols(s1, &columns); });
  EXPECT_FALSE(readyWithin(kept, milliseconds(300))) << "the call came in before the noted cancel began";
  ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s1), SQL_SUCCESS);
  ASSERT_TRUE(readyWithin(kept, milliseconds(10000))) << "the call still waits for a note that never begins";
  EXPECT_EQ(kept.get(), SQL_INVALID_HANDLE);
  s1 = SQL_NULL_HANDLE;
}

// The driver's thread held back while a note of S1 waits: a handler's cancel
// of S1 noted from inside a call of S2 on this thread (the signal at that
// call's start).
class NoteHeldBack {
 public:
  explicit NoteHeldBack(SignalCancel& t) {
    odbcnoted::setPausedForTesting(true);
    signalledAt() = &t.statement(t.s2).requestWatch;
    RequestWatch::setStepHookForTesting([](RequestWatch& watch, RequestWatch::Step step) {
      if (&watch == signalledAt().load() && step == RequestWatch::Step::kComesIn) {
        signalledAt() = nullptr;
        pthread_kill(pthread_self(), SIGUSR1);
      }
    });
    SQLSMALLINT columns = 0;
    EXPECT_EQ(odbcapi::SQLNumResultCols(t.s2, &columns), SQL_SUCCESS);
    RequestWatch::setStepHookForTesting(nullptr);
  }
  ~NoteHeldBack() { begin(); }
  NoteHeldBack(const NoteHeldBack&) = delete;
  NoteHeldBack& operator=(const NoteHeldBack&) = delete;
  // The driver's thread begins the noted cancel.
  void begin() { odbcnoted::setPausedForTesting(false); }

 private:
  static std::atomic<RequestWatch*>& signalledAt() {
    static std::atomic<RequestWatch*> at{nullptr};
    return at;
  }
};

// A cancellable call of S1 that must wait for the statement (work of the
// connection holds it) while a handler's noted cancel of S1 is still to
// begin waits outside: it comes in once the cancel has begun, after it, and
// answers its own answer. Counted among the calls that wait when the
// cancel began, it would have answered HY008.
TEST_F(SignalCancel, ACallThatMustWaitWhileANoteIsStillToBeginComesInAfterTheCancel) {
  Watchdog watchdog("the call kept outside while a note waits", std::chrono::seconds(60));
  ASSERT_EQ(odbcapi::SQLPrepare(s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kSelect)), SQL_NTS), SQL_SUCCESS);
  const Handler handler(SIGUSR1, s1);
  NoteHeldBack note(*this);
  ASSERT_EQ(handlerRc.load(), SQL_SUCCESS);
  ASSERT_TRUE(watch().noteWaiting());
  HeldStatement held(statement(s1).ownLock);
  SQLSMALLINT columns = 0;
  auto kept = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, s1, odbcapi::SQLNumResultCols(s1, &columns)); });
  EXPECT_FALSE(readyWithin(kept, milliseconds(200))) << "the call did not wait for the statement";
  EXPECT_EQ(watch().callsWaitingForObject(), 0u) << "the call waits inside, where the cancel counts it";
  note.begin();
  EXPECT_TRUE(awaitUntil([&] { return !watch().noteWaiting(); })) << "the noted cancel never began";
  held.letGo();
  ASSERT_TRUE(readyWithin(kept, milliseconds(10000)));
  const Answer answer = kept.get();
  EXPECT_EQ(callNamed(answer), "SUCCESS") << "the cancel ended a call that came in after its note";
  EXPECT_EQ(columns, 1);
  EXPECT_TRUE(cancelOver());
  s1RunsAgain();
}

// A query of S1 that ends while a handler's note of S1 waits (noted while
// its request was at the host; the driver's thread held back until the
// query has ended) leaves its cursor, which it reported: the cancel, begun
// after, keeps it, as a cancel from another thread made after the query
// ended would.
TEST_F(SignalCancel, ACursorOpenedByACallThatEndedWhileItsNoteWaitedStands) {
  Watchdog watchdog("the cursor opened while a note waited", std::chrono::seconds(60));
  const Handler handler(SIGUSR1, s1);
  struct Resume {
    ~Resume() { odbcnoted::setPausedForTesting(false); }
  } resume;
  odbcnoted::setPausedForTesting(true);
  caseBegins();
  SignalAtStep& at = SignalAtStep::at(watch(), Step::kRequestGoes, Step::kRequestGoes, {});
  const Answer query = answerOf(SQL_HANDLE_STMT, s1, execDirect(s1, kSelect));
  RequestWatch::setStepHookForTesting(nullptr);
  ASSERT_TRUE(at.fired());
  EXPECT_EQ(callNamed(query), "SUCCESS");
  ASSERT_TRUE(watch().noteWaiting()) << "the note began before the query ended";
  odbcnoted::setPausedForTesting(false);
  EXPECT_TRUE(cancelOver());
  EXPECT_EQ(cancelsSince(), 0u) << "the host was asked to cancel a request that was over";
  EXPECT_EQ(closesSince(), 0u) << "the cancel closed the cursor the query reported";
  EXPECT_EQ(cursorOfS1(), "open");
  s1RunsAgain();
}

// A query of S1 waits for the connection's queue behind S2's long statement
// when a handler notes a cancel of S1 (the driver's thread held back). The
// query then ends with SQL_ERROR, its caller reads its record, and only then
// does the noted cancel begin and do the idle statement's work: the records
// stay for the caller's next read. The query fails either because an
// earlier cancel, from another thread, ended it (HY008) or at the host of
// itself. A noted cancel that cleared them would leave the caller reading
// an SQL_ERROR without a record.
TEST_F(SignalCancel, ANotedCancelLeavesTheRecordsOfTheCallItInterrupted) {
  Watchdog watchdog("the records through a noted cancel's idle work", std::chrono::seconds(60));
  struct Resume {
    ~Resume() { odbcnoted::setPausedForTesting(false); }
  } resume;
  struct Case {
    const char* name;
    const char* query;
    bool cancelledFirst;  // a cancel from another thread ends the query in its wait
  };
  const std::vector<Case> cases = {
      {"a query an earlier cancel ended", kSelect, true},
      {"a query that failed at the host", "SELECT NOPE FROM NOWHERE WHERE 4343 = 4343", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    odbcnoted::setPausedForTesting(true);
    std::future<Answer> other = longOnS2();
    auto query = std::async(std::launch::async, [&] { return execDirect(s1, c.query); });
    ASSERT_TRUE(awaitUntil([&] { return watch().callWaits(); })) << "the query never waited for the queue";
    {
      const odbcinside::Mark inside;  // as a handler that interrupted a call of the driver makes it
      ASSERT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
    }
    ASSERT_TRUE(watch().noteWaiting());
    if (c.cancelledFirst) {
      EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
    }
    ASSERT_EQ(query.get(), SQL_ERROR);
    const std::string state = firstState(SQL_HANDLE_STMT, s1);
    ASSERT_FALSE(state.empty()) << "the query answered SQL_ERROR with no record";
    if (c.cancelledFirst) {
      EXPECT_EQ(state, "HY008");
    }
    ASSERT_TRUE(watch().noteWaiting()) << "the noted cancel began before the records were read";
    odbcnoted::setPausedForTesting(false);
    EXPECT_TRUE(cancelOver());
    EXPECT_EQ(firstState(SQL_HANDLE_STMT, s1), state) << "the noted cancel's idle work took the query's records";
    const Answer o = other.get();
    EXPECT_TRUE(o.rc == SQL_SUCCESS || o.rc == SQL_NO_DATA) << "S2's statement: " << callNamed(o);
    s1RunsAgain();
  }
}

// In a child after fork, before its first statement, no thread of the
// driver's runs to begin a cancel: a handler's cancel (made inside a call of
// the driver) answers SQL_ERROR at once, as documented, and takes no lock a
// thread of the parent's may have held at the fork.
TEST_F(SignalCancel, AHandlersCancelInAChildBeforeItsFirstStatementAnswersAnError) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const odbcinside::Mark inside;  // as a handler that interrupted a call of the driver finds it
    _exit(odbcapi::SQLCancel(s1) == SQL_ERROR ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cancel was noted where nothing would begin it";
  // The parent's own are noted as ever.
  {
    const odbcinside::Mark inside;
    EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
  }
  EXPECT_TRUE(cancelOver());
}

// A handler's cancel, made as a handler that interrupted a call of the
// driver on this thread makes it: noted, begun by the driver's threads.
SQLRETURN noteCancel(SQLHSTMT s) {
  const odbcinside::Mark inside;
  return odbcapi::SQLCancel(s);
}

using tqztest::threadsNow;

// Noted cancels of more statements than the driver runs workers for (16),
// each cancel waiting for its statement, which other work holds: 16 are
// under way, with a thread each, and the others' notes wait, however often
// the driver's thread looks; as the statements are let go, every note
// begins and closes its statement's cursor.
TEST_F(SignalCancel, NotedCancelsOfMoreStatementsThanWorkersWaitForAWorkerAndAllBegin) {
  Watchdog watchdog("the notes of more statements than workers", std::chrono::seconds(120));
  constexpr std::size_t kStatements = 20;
  constexpr std::size_t kMostWorkers = 16;
  std::vector<SQLHSTMT> statements(kStatements, SQL_NULL_HANDLE);
  for (SQLHSTMT& s : statements) {
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
    ASSERT_EQ(execDirect(s, "SELECT K FROM T ORDER BY K"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
  }
  std::vector<std::unique_ptr<HeldStatement>> held;
  for (SQLHSTMT s : statements) held.push_back(std::make_unique<HeldStatement>(statement(s).ownLock));
  const int threadsBefore = threadsNow();
  for (SQLHSTMT s : statements) ASSERT_EQ(noteCancel(s), SQL_SUCCESS);
  const auto begun = [&] {
    std::size_t n = 0;
    for (SQLHSTMT s : statements) n += statement(s).requestWatch.noteWaiting() ? 0 : 1;
    return n;
  };
  ASSERT_TRUE(awaitUntil([&] { return begun() >= kMostWorkers; })) << begun() << " noted cancels began";
  // The driver's thread looks again every 20 ms while notes wait for a
  // worker: it has looked several times here.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(begun(), kMostWorkers) << "noted cancels under way at once";
  EXPECT_LE(threadsNow(), threadsBefore + static_cast<int>(kMostWorkers)) << "threads before: " << threadsBefore;
  held.clear();
  EXPECT_TRUE(awaitUntil([&] {
    for (SQLHSTMT s : statements) {
      const RequestWatch& w = statement(s).requestWatch;
      if (w.noteWaiting() || w.cancelPending()) return false;
    }
    return true;
  })) << "of " << kStatements << " notes " << begun() << " began";
  for (SQLHSTMT s : statements) {
    EXPECT_EQ(odbcapi::SQLFetch(s), SQL_ERROR);
    EXPECT_EQ(firstState(SQL_HANDLE_STMT, s), "24000") << "a cursor the cancel left open";
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }
}

// The moments of the driver's threads a test waits at: a worker held on its
// way out, and the bell of the driver's thread's last look. One object for
// the process: a hook still running as a test ends finds it whole.
class Moments {
 public:
  static Moments& watch() {
    Moments& m = instance();
    {
      std::lock_guard<std::mutex> hold(m.lock_);
      m.leaving_ = false;
      m.released_ = false;
    }
    m.looked_ = false;
    odbcnoted::setMomentHookForTesting(&hook);
    return m;
  }
  // The hook taken off, a worker held let go.
  static void stop() {
    odbcnoted::setMomentHookForTesting(nullptr);
    instance().release();
  }
  // The first worker that leaves waits there until release().
  bool awaitLeaving() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return leaving_; });
  }
  void release() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    changed_.notify_all();
  }
  // Whether the driver's thread has looked since the bell stood at `bell`.
  bool lookedSince(unsigned bell) const { return looked_.load() && static_cast<int>(lastLook_.load() - bell) >= 0; }

 private:
  Moments() = default;
  static Moments& instance() {
    static Moments m;
    return m;
  }
  static void hook(odbcnoted::Moment at, unsigned bell) {
    Moments& m = instance();
    if (at == odbcnoted::Moment::kLooked) {
      m.lastLook_.store(bell);
      m.looked_.store(true);
      return;
    }
    std::unique_lock<std::mutex> hold(m.lock_);
    if (m.leaving_) return;
    m.leaving_ = true;
    m.changed_.notify_all();
    m.changed_.wait(hold, [&] { return m.released_; });
  }

  std::mutex lock_;
  std::condition_variable changed_;
  bool leaving_ = false;
  bool released_ = false;
  std::atomic<unsigned> lastLook_{0};
  std::atomic<bool> looked_{false};
};

// A note made while its statement's worker is on its way out (its last look
// found none): the driver's thread, rung by the note, finds the statement
// still worked on and leaves it; the worker's leaving makes it look again,
// so the note begins with no other bell, and the call the note keeps
// outside comes in.
TEST_F(SignalCancel, ANoteMadeAsItsStatementsWorkerLeavesBeginsWithoutAnotherBell) {
  Watchdog watchdog("the note made as the worker leaves", std::chrono::seconds(60));
  ASSERT_EQ(odbcapi::SQLPrepare(s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kSelect)), SQL_NTS), SQL_SUCCESS);
  Moments& moments = Moments::watch();
  struct Stop {
    ~Stop() { Moments::stop(); }
  } stop;
  ASSERT_EQ(noteCancel(s1), SQL_SUCCESS);
  ASSERT_TRUE(moments.awaitLeaving()) << "the worker of the first note never left";
  ASSERT_EQ(noteCancel(s1), SQL_SUCCESS);
  const unsigned bell = odbcnoted::bellForTesting();
  ASSERT_TRUE(awaitUntil([&] { return moments.lookedSince(bell); })) << "the driver's thread never looked";
  ASSERT_TRUE(watch().noteWaiting()) << "the note began while its statement's worker was still on it";
  SQLSMALLINT columns = 0;
  auto kept = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, s1, odbcapi::SQLNumResultCols(s1, &columns)); });
  EXPECT_FALSE(readyWithin(kept, milliseconds(200))) << "the call came in before the noted cancel began";
  moments.release();
  const bool begun = awaitUntil([&] { return !watch().noteWaiting(); });
  EXPECT_TRUE(begun) << "the note waits for another bell";
  if (!begun) odbcnoted::setPausedForTesting(false);  // a bell: the test goes on
  ASSERT_TRUE(readyWithin(kept, milliseconds(10000))) << "the call kept outside still waits";
  EXPECT_EQ(callNamed(kept.get()), "SUCCESS");
  EXPECT_TRUE(cancelOver());
  s1RunsAgain();
}

// In a child after fork whose own first statement started its thread, a
// handler's cancel of a statement the parent made answers SQL_ERROR and
// notes nothing, and a cancel the parent noted before the fork never
// begins there (the child's thread begins the child's own notes only):
// either would run on a statement whose locks the parent's threads may have
// held at the fork, on the parent's host connection.
TEST_F(SignalCancel, AChildsThreadBeginsNoCancelOfItsParentsStatements) {
#ifdef TQZ_TEST_UNDER_TSAN
  GTEST_SKIP() << "ThreadSanitizer lets no thread start in a child of a process with threads";
#endif
  Watchdog watchdog("a child's cancels of its parent's statements", std::chrono::seconds(90));
  openCursorOnS1();
  struct Resume {
    ~Resume() { odbcnoted::setPausedForTesting(false); }
  } resume;
  odbcnoted::setPausedForTesting(true);
  ASSERT_EQ(noteCancel(s1), SQL_SUCCESS);
  ASSERT_TRUE(watch().noteWaiting());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    odbcnoted::setPausedForTesting(false);
    // A connection and a statement of the child's own, on the environment
    // it inherited: its first statement starts its thread.
    SQLHDBC own = SQL_NULL_HANDLE;
    SQLHSTMT ownStatement = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &own) != SQL_SUCCESS || driverConnect(own, baseString()) != SQL_SUCCESS ||
        odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, own, &ownStatement) != SQL_SUCCESS) {
      _exit(10);
    }
    int failed = 0;
    if (noteCancel(s1) != SQL_ERROR) failed |= 1;
    // The child's own note begins: its thread has looked at every note.
    if (noteCancel(ownStatement) != SQL_SUCCESS) failed |= 2;
    const RequestWatch& ownWatch = statement(ownStatement).requestWatch;
    if (!awaitUntil([&] { return !ownWatch.noteWaiting() && !ownWatch.cancelPending(); })) failed |= 4;
    if (!watch().noteWaiting()) failed |= 8;
    _exit(failed);
  }
  int status = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > limit) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the child hangs";
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  const int failed = WEXITSTATUS(status);
  EXPECT_NE(failed, 10) << "the child could not make a statement of its own";
  EXPECT_EQ(failed & 1, 0) << "a child's handler noted a cancel of its parent's statement";
  EXPECT_EQ(failed & 6, 0) << "the child's own note never ran";
  EXPECT_EQ(failed & 8, 0) << "the child's thread began the cancel its parent had noted";
  // The parent's note is made here.
  odbcnoted::setPausedForTesting(false);
  EXPECT_TRUE(cancelOver());
  EXPECT_EQ(cursorOfS1(), "closed");
  s1RunsAgain();
}

// ---- soaks: a timer's handler on the working thread

// Whether the soak's thread is in its work, a run of calls of the driver.
// Between two rounds it runs the test's own code (the clock, the record of
// answers), where a handler's cancel would be an ordinary call made from a
// handler: safe only as far as that code is, so the soak leaves it out.
std::atomic<bool> soakInWork{false};

// Makes `fired` the handler of SIGALRM, the one before it kept in
// `previous` for the timer's end to put back.
void takeAlarms(void (*fired)(int), struct sigaction* previous) {
  struct sigaction action = {};
  action.sa_handler = fired;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  EXPECT_EQ(sigaction(SIGALRM, &action, previous), 0);
}

// A timer that sends SIGALRM to one thread, at intervals the handler draws
// anew each time (a cheap generator: a handler may call nothing else).
class ThreadTimer {
 public:
  ThreadTimer(long minMicros, long maxMicros) {
    minNanos_ = minMicros * 1000;
    spanNanos_ = (maxMicros - minMicros) * 1000 + 1;
    self() = this;
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    EXPECT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer_), 0);
    takeAlarms(&fired, &previous_);
    arm();
  }
  ~ThreadTimer() {
    stopped_ = true;
    timer_delete(timer_);
    sigaction(SIGALRM, &previous_, nullptr);
    self() = nullptr;
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  unsigned long fires() const { return fires_.load(); }

 private:
  static ThreadTimer*& self() {
    static ThreadTimer* t = nullptr;
    return t;
  }
  static void fired(int signal) {
    ThreadTimer* t = self();
    if (soakInWork.load()) cancelInHandler(signal);
    if (t == nullptr || t->stopped_.load()) return;
    t->fires_.fetch_add(1);
    t->arm();
  }
  void arm() {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const long nanos = minNanos_ + static_cast<long>((seed_ >> 33) % static_cast<unsigned long long>(spanNanos_));
    itimerspec when = {};
    when.it_value.tv_sec = nanos / 1000000000;
    when.it_value.tv_nsec = nanos % 1000000000;
    timer_settime(timer_, 0, &when, nullptr);
  }

  timer_t timer_{};
  struct sigaction previous_ = {};
  long minNanos_ = 0;
  long spanNanos_ = 1;
  unsigned long long seed_ = 88172645463325252ULL;
  std::atomic<bool> stopped_{false};
  std::atomic<unsigned long> fires_{0};
};

// Where the handler interrupted the program's own code, its SQLCancel is an
// ordinary call, which allocates and frees: ThreadSanitizer reports that as
// unsafe in a handler (and chooses itself where it runs one), so under it
// the handler cancels only inside a call of the driver, where the cancel is
// noted.
bool cancelsHere() {
#ifdef TQZ_TEST_UNDER_TSAN
  return odbcinside::here();
#else
  return true;
#endif
}

// The statement of a soak thread, while that thread is in its work (a run
// of calls of the driver); null elsewhere and on every other thread.
thread_local std::atomic<SQLHSTMT> ownStatement{SQL_NULL_HANDLE};

// SIGALRM sent to the whole process (ITIMER_REAL), which lands on whichever
// thread the kernel picks: its handler cancels the statement of the thread
// it lands on, if that thread is in its work, and arms the timer again at an
// interval it draws anew. The driver's own threads take no signal.
class ProcessTimer {
 public:
  ProcessTimer(long minMicros, long maxMicros) {
    minMicros_ = minMicros;
    spanMicros_ = maxMicros - minMicros + 1;
    stopped_ = false;
    fires_ = 0;
    takeAlarms(&fired, &previous_);
    arm();
  }
  // A handler under way may arm the timer once more: it is waited for, then
  // the timer stopped, and a signal sent before that still finds the handler
  // (or, where the destroying thread blocks SIGALRM, is taken here).
  ~ProcessTimer() {
    stopped_ = true;
    while (inHandler_.load() != 0) std::this_thread::yield();
    const itimerval none = {};
    setitimer(ITIMER_REAL, &none, nullptr);
    std::this_thread::sleep_for(milliseconds(50));
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    const timespec now = {};
    while (sigtimedwait(&alarm, nullptr, &now) == SIGALRM) {
    }
    sigaction(SIGALRM, &previous_, nullptr);
  }
  ProcessTimer(const ProcessTimer&) = delete;
  ProcessTimer& operator=(const ProcessTimer&) = delete;
  unsigned long fires() const { return fires_.load(); }

 private:
  static void fired(int) {
    const int saved = errno;
    inHandler_.fetch_add(1);
    const SQLHSTMT own = ownStatement.load();
    if (own != SQL_NULL_HANDLE && cancelsHere()) cancelFromHandler(own);
    if (!stopped_.load()) {
      fires_.fetch_add(1);
      arm();
    }
    inHandler_.fetch_sub(1);
    errno = saved;
  }
  static void arm() {
    // Threads racing here may draw the same interval: no matter.
    const unsigned long long seed =
        seed_.load(std::memory_order_relaxed) * 6364136223846793005ULL + 1442695040888963407ULL;
    seed_.store(seed, std::memory_order_relaxed);
    const long micros = minMicros_ + static_cast<long>((seed >> 33) % static_cast<unsigned long long>(spanMicros_));
    itimerval when = {};
    when.it_value.tv_sec = micros / 1000000;
    when.it_value.tv_usec = micros % 1000000;
    setitimer(ITIMER_REAL, &when, nullptr);
  }

  struct sigaction previous_ = {};
  static inline std::atomic<long> minMicros_{1};
  static inline std::atomic<long> spanMicros_{1};
  static inline std::atomic<unsigned long long> seed_{88172645463325252ULL};
  static inline std::atomic<bool> stopped_{false};
  static inline std::atomic<unsigned> inHandler_{0};
  static inline std::atomic<unsigned long> fires_{0};
};

// One kind of call, repeated for a while under the timer. Each round
// writes its answers into room made before, and nothing else runs outside
// the driver that a handler's cancel there could trip on.
struct Round {
  SQLRETURN rc[6] = {};
  SQLCHAR state[6][6] = {};  // of each call that did not succeed
  int value = 0;
};

// On a soak thread of its own, the program's code between a call that
// failed and the read of its records (a driver manager's way back, the
// program's own logging) lasts a few microseconds, so that handlers land
// there too, as they land in a real program's.
thread_local bool pauseBeforeReading = false;

// A call's answer into the round, with its SQLSTATE when it failed. A
// handler's cancel that came between the call and this read, ordinary or
// noted, leaves the records: nobody had read them.
void noteAnswer(Round& r, int call, SQLHSTMT s, SQLRETURN rc) {
  r.rc[call] = rc;
  if (rc == SQL_SUCCESS) return;
  if (pauseBeforeReading) std::this_thread::sleep_for(std::chrono::microseconds(20));
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, s, 1, r.state[call], &native, nullptr, 0, &length);
}
// An SQL_ERROR without its record.
bool lostRecord(const Round& r, int call) { return r.rc[call] == SQL_ERROR && r.state[call][0] == 0; }
using Work = std::function<void(SignalCancel&, Round&, int)>;
// A round on a thread of its own: its statement, its room, a value of its own.
using ThreadWork = std::function<void(SQLHSTMT, Round&, int)>;

std::string nameOf(SQLRETURN rc) { return std::to_string(rc); }

class SignalSoak : public SignalCancel {
 public:
  static constexpr std::chrono::milliseconds kPerKind{1500};
  // A loaded machine may give the work few calls in its time, and the
  // handler few cancels to make: a soak goes on past its time until the
  // handler has cancelled often enough to mean something, up to this.
  static constexpr std::chrono::seconds kSoakAtMost{120};
  static bool cancelledEnough() { return handlerCancels.load() > 10u; }

  // The work under the timer, SIGALRM's handler cancelling `target`;
  // rounds until the time is up. The answers are read after.
  std::vector<Round> soak(SQLHSTMT target, long minMicros, long maxMicros, const Work& work) {
    std::vector<Round> rounds(200000);
    handlerTarget = target;
    handlerCancels = 0;
    handlerFailures = 0;
    std::size_t n = 0;
    unsigned long fires = 0;
    {
      ThreadTimer timer(minMicros, maxMicros);
      const auto until = std::chrono::steady_clock::now() + kPerKind;
      const auto atMost = std::chrono::steady_clock::now() + kSoakAtMost;
      while (n < rounds.size() && std::chrono::steady_clock::now() < atMost &&
             (std::chrono::steady_clock::now() < until || !cancelledEnough())) {
        soakInWork = true;
        work(*this, rounds[n], static_cast<int>(100000 + n));
        soakInWork = false;
        ++n;
      }
      fires = timer.fires();
    }
    rounds.resize(n);
    EXPECT_GT(fires, 10u) << "the timer hardly fired";
    EXPECT_GT(handlerCancels.load(), 10u) << "the handler hardly cancelled";
    EXPECT_EQ(handlerFailures.load(), 0u) << "a handler's cancel was not noted";
    EXPECT_TRUE(awaitUntil([&] {
      return !statement(s1).requestWatch.noteWaiting() && !statement(s1).requestWatch.cancelPending() &&
             !statement(s2).requestWatch.noteWaiting() && !statement(s2).requestWatch.cancelPending();
    })) << "a noted cancel never ended";
    // A host cancel that came after its request was answered would end the
    // job's next statement: the checks after the soak meet none.
    dropLateHostCancels();
    return rounds;
  }

  // Several threads, each working on a statement of its own (statements[n]
  // on thread n) for `length`, under ProcessTimer: the rounds of each thread.
  std::vector<std::vector<Round>> soakThreads(const std::vector<SQLHSTMT>& statements, long minMicros, long maxMicros,
                                              milliseconds length, const ThreadWork& work) {
    std::vector<std::vector<Round>> rounds(statements.size(), std::vector<Round>(20000));
    handlerCancels = 0;
    handlerFailures = 0;
    unsigned long fires = 0;
    {
      std::vector<std::thread> threads;
      const auto until = std::chrono::steady_clock::now() + length;
      const auto atMost = std::chrono::steady_clock::now() + kSoakAtMost;
      for (std::size_t t = 0; t < statements.size(); ++t) {
        threads.emplace_back([&, t] {
          std::vector<Round>& mine = rounds[t];
          std::size_t n = 0;
          pauseBeforeReading = true;
          while (n < mine.size() && std::chrono::steady_clock::now() < atMost &&
                 (std::chrono::steady_clock::now() < until || !cancelledEnough())) {
            ownStatement = statements[t];
            work(statements[t], mine[n], static_cast<int>(1000000 + 100000 * t + n));
            ownStatement = SQL_NULL_HANDLE;
            ++n;
          }
          mine.resize(n);
        });
      }
      // This thread only waits: the signal goes to the others.
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
      {
        ProcessTimer timer(minMicros, maxMicros);
        for (std::thread& t : threads) t.join();
        fires = timer.fires();
      }
      pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    }
    EXPECT_GT(fires, 10u) << "the timer hardly fired";
    EXPECT_GT(handlerCancels.load(), 10u) << "the handler hardly cancelled";
    EXPECT_EQ(handlerFailures.load(), 0u) << "a handler's cancel was not noted";
    EXPECT_TRUE(awaitUntil([&] {
      for (SQLHSTMT s : statements) {
        const RequestWatch& w = statement(s).requestWatch;
        if (w.noteWaiting() || w.cancelPending()) return false;
      }
      return true;
    })) << "a noted cancel never ended";
    dropLateHostCancels();
    return rounds;
  }
};

// Short local calls on a prepared statement, a signal every 20 to 500 us:
// none hangs, the attribute calls and the diagnostics answer SQL_SUCCESS,
// and the three a cancel may end answer SQL_SUCCESS or, when a cancel found
// them waiting for the statement (which another cancel's idle work held),
// HY008 with its record: a later handler's cancel of the idle statement,
// noted or made between two calls, leaves the records of the call an earlier
// one ended to its caller, who has not read them yet.
TEST_F(SignalSoak, ShortCallsUnderATimersCancelsNeverHang) {
  Watchdog watchdog("the short calls under signals", std::chrono::seconds(120));
  ASSERT_EQ(odbcapi::SQLPrepare(s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kSelect)), SQL_NTS), SQL_SUCCESS);
  const auto rounds = soak(s1, 20, 500, [](SignalCancel& t, Round& r, int) {
    SQLULEN timeout = 0;
    SQLSMALLINT n = 0;
    SQLCHAR name[32] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLINTEGER records = 0;
    noteAnswer(r, 0, t.s1, odbcapi::SQLGetStmtAttr(t.s1, SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr));
    noteAnswer(r, 1, t.s1,
               odbcapi::SQLSetStmtAttr(t.s1, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{0}), 0));
    noteAnswer(r, 2, t.s1, odbcapi::SQLNumParams(t.s1, &n));
    noteAnswer(r, 3, t.s1, odbcapi::SQLNumResultCols(t.s1, &n));
    noteAnswer(r, 4, t.s1,
               odbcapi::SQLDescribeCol(t.s1, 1, name, sizeof name, &length, &type, &size, &digits, &nullable));
    noteAnswer(r, 5, t.s1, odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, t.s1, 0, SQL_DIAG_NUMBER, &records, 0, nullptr));
  });
  const bool mayEnd[6] = {false, false, true, true, true, false};
  for (std::size_t n = 0; n < rounds.size(); ++n) {
    for (int call = 0; call < 6; ++call) {
      const Round& r = rounds[n];
      const std::string state = reinterpret_cast<const char*>(r.state[call]);
      ASSERT_TRUE(r.rc[call] == SQL_SUCCESS || (mayEnd[call] && r.rc[call] == SQL_ERROR && state == "HY008"))
          << "call " << call << " of round " << n << " answered " << r.rc[call] << " " << state;
    }
  }
  // The statement runs after.
  ASSERT_EQ(odbcapi::SQLExecute(s1), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s1);
  int rows = 0;
  while (SQL_SUCCEEDED(odbcapi::SQLFetch(s1))) ++rows;
  EXPECT_EQ(rows, 3);
}

// A query and its fetches, a row count and a close, a signal every 0.2 to
// 3 ms: each answers its own answer or one a cancel leaves, and every row a
// fetch answered SQL_SUCCESS for is the right one.
TEST_F(SignalSoak, QueriesUnderATimersCancelsReadOnlyRightRows) {
  Watchdog watchdog("the queries under signals", std::chrono::seconds(120));
  const auto rounds = soak(s1, 200, 3000, [](SignalCancel& t, Round& r, int) {
    noteAnswer(r, 0, t.s1, execDirect(t.s1, "SELECT K FROM T ORDER BY K"));
    SQLINTEGER k = 0;
    SQLLEN length = 0;
    r.value = 0;
    for (int row = 1; row <= 3 && SQL_SUCCEEDED(r.rc[0]); ++row) {
      noteAnswer(r, 1, t.s1, odbcapi::SQLFetch(t.s1));
      if (r.rc[1] != SQL_SUCCESS) break;
      noteAnswer(r, 2, t.s1, odbcapi::SQLGetData(t.s1, 1, SQL_C_SLONG, &k, 0, &length));
      if (r.rc[2] != SQL_SUCCESS) break;
      // A row out of order is marked: the value is read after.
      if (k != row) r.value = 1000 * row + k;
    }
    SQLLEN rows = 0;
    r.rc[3] = odbcapi::SQLRowCount(t.s1, &rows);
    r.rc[4] = odbcapi::SQLCloseCursor(t.s1);
    if (r.rc[4] != SQL_SUCCESS) r.rc[4] = odbcapi::SQLFreeStmt(t.s1, SQL_CLOSE);
  });
  for (const Round& r : rounds) {
    EXPECT_EQ(r.value, 0) << "a fetch answered SQL_SUCCESS with a wrong row";
    EXPECT_TRUE(r.rc[0] == SQL_SUCCESS || r.rc[0] == SQL_ERROR) << nameOf(r.rc[0]);
    for (int call = 0; call < 3; ++call) {
      EXPECT_FALSE(lostRecord(r, call)) << "call " << call << " answered SQL_ERROR with no record";
    }
    EXPECT_EQ(r.rc[3], SQL_SUCCESS);
    EXPECT_EQ(r.rc[4], SQL_SUCCESS);
    if (HasFailure()) return;
  }
  s1RunsAgain();
}

// Inserts, plain and in a data-at-execution dialogue, a signal every 0.2
// to 3 ms: every insert answered SQL_SUCCESS is stored, and no other.
TEST_F(SignalSoak, InsertsUnderATimersCancelsStoreExactlyThoseAnsweredDone) {
  Watchdog watchdog("the inserts under signals", std::chrono::seconds(180));
  for (const bool dialogue : {false, true}) {
    SCOPED_TRACE(dialogue ? "in a dialogue" : "plain");
    odbcapi::SQLFreeStmt(s1, SQL_RESET_PARAMS);
    static SQLINTEGER value = 0;
    static SQLLEN atExec = SQL_DATA_AT_EXEC;
    // Each insert takes the host some milliseconds, so that a host's cancel
    // finds many of them there.
    ASSERT_EQ(odbcapi::SQLPrepare(s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                          "INSERT INTO T SELECT CAST(? AS INTEGER) WHERE TQZ_SLEEP(60) = 0")),
                                  SQL_NTS),
              SQL_SUCCESS)
        << firstState(SQL_HANDLE_STMT, s1);
    ASSERT_EQ(odbcapi::SQLBindParameter(s1, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0,
                                        dialogue ? &atExec : nullptr),
              SQL_SUCCESS);
      const auto rounds = soak(s1, 2000, 12000, [dialogue](SignalCancel& t, Round& r, int v) {
      r.value = v;
      value = v;
      if (!dialogue) {
        noteAnswer(r, 0, t.s1, odbcapi::SQLExecute(t.s1));
        return;
      }
      // The dialogue as far as it answers it may go; rc[0] is its end.
      SQLPOINTER token = nullptr;
      SQLRETURN rc = odbcapi::SQLExecute(t.s1);
      r.rc[1] = rc;
      if (rc == SQL_NEED_DATA) rc = r.rc[2] = odbcapi::SQLParamData(t.s1, &token);
      if (rc == SQL_NEED_DATA) rc = r.rc[3] = odbcapi::SQLPutData(t.s1, &value, sizeof value);
      if (rc == SQL_SUCCESS) rc = r.rc[4] = odbcapi::SQLParamData(t.s1, &token);
      noteAnswer(r, 0, t.s1, rc);
      // A dialogue left open by a cancel that ended nothing: closed here.
      if (rc == SQL_NEED_DATA) odbcapi::SQLFreeStmt(t.s1, SQL_CLOSE);
    });
    std::set<int> done;
    for (const Round& r : rounds) {
      ASSERT_TRUE(r.rc[0] == SQL_SUCCESS || r.rc[0] == SQL_ERROR) << "insert " << r.value << " answered " << r.rc[0];
      ASSERT_FALSE(lostRecord(r, 0)) << "insert " << r.value << " answered SQL_ERROR with no record";
      if (r.rc[0] == SQL_SUCCESS) done.insert(r.value);
    }
    EXPECT_GT(done.size(), 0u);
    // How many the cancels ended depends on the machine's pace (a host's
    // cancel takes a link of its own): told, not required.
    RecordProperty(dialogue ? "dialogues_cancelled" : "inserts_cancelled", static_cast<int>(rounds.size() - done.size()));
    // A cancel the host kept for the job's next request (soak() let it
    // go): the table is read whole.
    // What the table holds of the values the rounds used.
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
    ASSERT_EQ(execDirect(s, "SELECT K FROM T WHERE K >= 100000 ORDER BY K"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    std::set<int> stored;
    SQLINTEGER k = 0;
    SQLLEN length = 0;
    SQLRETURN fetched = SQL_SUCCESS;
    while ((fetched = odbcapi::SQLFetch(s)) == SQL_SUCCESS) {
      ASSERT_EQ(odbcapi::SQLGetData(s, 1, SQL_C_SLONG, &k, 0, &length), SQL_SUCCESS);
      EXPECT_TRUE(stored.insert(k).second) << k << " stored twice";
    }
    ASSERT_EQ(fetched, SQL_NO_DATA) << firstState(SQL_HANDLE_STMT, s);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    for (int v : done) EXPECT_EQ(stored.count(v), 1u) << v << " answered SQL_SUCCESS and is not stored";
    for (int v : stored) EXPECT_EQ(done.count(v), 1u) << v << " is stored and was not answered SQL_SUCCESS";
    odbcapi::SQLFreeStmt(s1, SQL_RESET_PARAMS);
    removeAbove(100000);
  }
  s1RunsAgain();
}

// "INSERT INTO T VALUES (<value>)" written into room of the caller's: a
// handler's cancel between two calls may run over this code, which touches
// no lock of anybody's.
const char* insertText(char (&text)[48], int value) {
  static const char kHead[] = "INSERT INTO T VALUES (";
  std::size_t at = 0;
  for (const char* c = kHead; *c != '\0'; ++c) text[at++] = *c;
  char digits[12];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) text[at++] = digits[--n];
  text[at++] = ')';
  text[at] = '\0';
  return text;
}

// Eight threads, each on a statement of its own, loop over a query read
// with SQLGetData, an insert, and a longer query closed after its first
// row, while a signal sent to the process (re-armed every 1 to 200 us) lands
// on any of them and its handler cancels the statement of the thread it
// interrupted: a noted cancel of one statement begins while another's is
// under way, notes come from several threads at once, and a handler lands
// as often between a failed call and the read of its records, where its
// cancel is an ordinary call. Every call that answers SQL_ERROR has its
// record, whatever cancel came after it: HY008 for the calls a cancel ends,
// 24000 or HY010 for what meets the cursor or dialogue a cancel ended. Run
// with the threads on one connection and on connections of their own.
TEST_F(SignalSoak, ThreadsUnderAProcessSignalsCancelsAnswerEveryErrorWithItsRecord) {
  Watchdog watchdog("threads under a process signal's cancels", std::chrono::seconds(240));
  constexpr const char* kLonger =
      "SELECT X FROM (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 200) SELECT X FROM C)";
  const ThreadWork work = [](SQLHSTMT s, Round& r, int v) {
    r.value = v;
    noteAnswer(r, 0, s, execDirect(s, "SELECT K FROM T WHERE K < 4 ORDER BY K"));
    SQLINTEGER k = 0;
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(r.rc[0])) {
      noteAnswer(r, 1, s, odbcapi::SQLFetch(s));
      if (r.rc[1] != SQL_SUCCESS) break;
      noteAnswer(r, 2, s, odbcapi::SQLGetData(s, 1, SQL_C_SLONG, &k, 0, &length));
      if (r.rc[2] != SQL_SUCCESS) break;
    }
    odbcapi::SQLFreeStmt(s, SQL_CLOSE);
    char text[48];
    noteAnswer(r, 3, s, execDirect(s, insertText(text, v)));
    noteAnswer(r, 4, s, execDirect(s, kLonger));
    if (SQL_SUCCEEDED(r.rc[4])) noteAnswer(r, 5, s, odbcapi::SQLFetch(s));
    odbcapi::SQLFreeStmt(s, SQL_CLOSE);
  };
  constexpr std::size_t kThreads = 8;
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "one connection" : "a connection each");
    std::vector<SQLHSTMT> statements;
    for (std::size_t t = 0; t < kThreads; ++t) {
      SQLHDBC c = dbc;
      if (!shared) {
        c = newConnection();
        ASSERT_EQ(driverConnect(c, connectionText()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, c);
      }
      SQLHSTMT st = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &st), SQL_SUCCESS);
      statements.push_back(st);
    }
    const auto rounds = soakThreads(statements, 1, 200, milliseconds(1500), work);
    std::map<std::string, std::size_t> states;
    std::size_t total = 0;
    std::size_t errors = 0;
    for (const auto& mine : rounds) {
      total += mine.size();
      for (const Round& r : mine) {
        for (int call = 0; call < 6; ++call) {
          if (r.rc[call] != SQL_ERROR) continue;
          ++errors;
          ++states[r.state[call][0] == 0 ? "no record" : reinterpret_cast<const char*>(r.state[call])];
        }
      }
    }
    std::string told;
    for (const auto& [state, n] : states) told += " " + state + ": " + std::to_string(n);
    std::printf("%s: %zu rounds, %zu SQL_ERROR answers;%s\n", shared ? "one connection" : "a connection each", total,
                errors, told.c_str());
    EXPECT_EQ(states.count("no record"), 0u) << "calls answered SQL_ERROR with no record:" << told;
    for (const auto& [state, n] : states) {
      EXPECT_TRUE(state == "HY008" || state == "24000" || state == "HY010" || state == "no record")
          << n << " calls answered SQL_ERROR " << state;
    }
    for (SQLHSTMT st : statements) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
  removeAbove(100000);
  s1RunsAgain();
}

// The thread works on S2 (a query, its fetches and data, a close) while the
// handler cancels S1, idle with a cursor it opened before: S2's calls are
// never touched, S1's cursor is closed, and nothing hangs.
TEST_F(SignalSoak, CancelsOfAnotherIdleStatementLeaveTheWorkingOneAlone) {
  Watchdog watchdog("the idle statement's cancels", std::chrono::seconds(120));
  openCursorOnS1();
  caseBegins();
  const auto rounds = soak(s1, 200, 3000, [](SignalCancel& t, Round& r, int) {
    r.rc[0] = execDirect(t.s2, "SELECT K FROM T ORDER BY K");
    SQLINTEGER k = 0;
    SQLLEN length = 0;
    r.value = 0;
    for (int row = 1; row <= 3; ++row) {
      r.rc[1] = odbcapi::SQLFetch(t.s2);
      r.rc[2] = odbcapi::SQLGetData(t.s2, 1, SQL_C_SLONG, &k, 0, &length);
      if (k != row) r.value = 1000 * row + k;
    }
    r.rc[3] = odbcapi::SQLCloseCursor(t.s2);
  });
  for (const Round& r : rounds) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(r.rc[i], SQL_SUCCESS) << "call " << i << " of S2";
    ASSERT_EQ(r.value, 0) << "S2 read a wrong row";
  }
  EXPECT_EQ(cursorOfS1(), "closed");
  EXPECT_EQ(closesSince(), 1u) << "closes of S1's cursor at the host";
  s1RunsAgain();
}

}  // namespace
}  // namespace connecttest

// A cancel of a statement made at each step of one call of it: the call is
// stopped there (by the watch's step seam, or by a real wait: the statement
// held by other work, the connection's queue held by another statement's
// long query, the host running it), SQLCancel is called, and the call is let
// go. What the call answers, what of it reaches the host, whether the host
// is asked to cancel, and whether the statement's cursor stays open are
// checked against what ODBC and the driver's documentation say; then the
// statement runs again. And the cancels that end what a call found open:
// SQLMoreResults in the queue, an idle close the host refuses, the records
// an idle cancel clears, and those it leaves beside its own.
#include "cancel_steps.hpp"
#include "frame/odbc_inside.hpp"

namespace connecttest {
namespace {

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
      // work holds, when the cancel begins. Counted among the calls that came
      // in before the cancel, it ends with HY008 once it has the statement.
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
      // The same for a fetch on an open cursor. The cancel found nothing
      // running and went to wait for the statement to do the idle work;
      // learning that the call it counted waits now, it leaves that work to
      // the call and is back while the statement is still held. The fetch
      // ends with HY008 and closes the cursor.
      {"a fetch coming in, the statement held",
       [](CancelSteps& t, Answer& call, Answer& cancel) {
         t.openCursorOnS1();
         HeldStatement held(t.statement(t.s1).ownLock);
         StepStop& stop = StepStop::at(t.watch(), Step::kComesIn);
         auto c = std::async(std::launch::async, [&] { return answerOf(SQL_HANDLE_STMT, t.s1, odbcapi::SQLFetch(t.s1)); });
         ASSERT_TRUE(stop.awaitArrival());
         auto k = std::async(std::launch::async, [&] { return odbcapi::SQLCancel(t.s1); });
         ASSERT_TRUE(awaitUntil([&] { return t.watch().cancelPending(); }));
         stop.release();
         EXPECT_TRUE(readyWithin(k, milliseconds(10000))) << "the cancel waited for the statement to do the idle work";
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
    // a while: let it go.
    if (c.expect.hostCancel) dropLateHostCancels();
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
// the statement's last call, as every call does, once its caller has read
// them.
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

// A cancel that comes before the caller of a failed call has read its
// records (one from another thread, or a handler's that landed on the
// caller's way back from the driver) leaves them: the SQL_ERROR keeps its
// record. Once one is read, the next cancel clears them.
TEST_F(CancelSteps, AnIdleCancelLeavesRecordsNobodyHasReadYet) {
  ASSERT_EQ(execDirect(s1, "SELECT NOPE FROM NOWHERE"), SQL_ERROR);
  EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  ASSERT_EQ(odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, s1, 1, state, &native, nullptr, 0, &length), SQL_SUCCESS)
      << "the cancel took the failed call's record before its caller read it";
  EXPECT_NE(state[0], 0);
  EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, s1, 1, state, &native, nullptr, 0, &length), SQL_NO_DATA)
      << "records read already outlived the cancel";
}

// The records as the list holds them, looked at without marking them read.
std::vector<Diag> heldRecords(const ERROR_LIST_INFO& list) {
  std::vector<Diag> out;
  for (int n = 1; n <= list.count(); ++n) {
    const ERROR_INFO& r = *list.record(n);
    out.push_back({r.sqlState, r.nativeError, std::string(r.text, r.textLength)});
  }
  return out;
}

std::string shown(const std::vector<Diag>& records) {
  std::string out;
  for (const Diag& d : records) out += "[" + d.state + " " + std::to_string(d.native) + " " + d.text + "]";
  return out.empty() ? "none" : out;
}

bool same(const std::vector<Diag>& a, const std::vector<Diag>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (a[n].state != b[n].state || a[n].native != b[n].native || a[n].text != b[n].text) return false;
  }
  return true;
}

// The header fields the driver fills; reading them marks no record read.
struct Header {
  SQLINTEGER number = -7;
  SQLRETURN returnCode = -7;
  SQLLEN rowCount = -7;
  SQLINTEGER functionCode = -7;
};

Header headerOf(SQLHSTMT s) {
  Header h;
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_NUMBER, &h.number, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_RETURNCODE, &h.returnCode, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_ROW_COUNT, &h.rowCount, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_DYNAMIC_FUNCTION_CODE, &h.functionCode, 0,
                                     &length),
            SQL_SUCCESS);
  return h;
}

std::string shown(const Header& h) {
  return "number " + std::to_string(h.number) + ", return code " + std::to_string(h.returnCode) + ", row count " +
         std::to_string(h.rowCount) + ", function " + std::to_string(h.functionCode);
}

// An idle cancel whose close stores records of its own (the host refuses
// it, or answers it with a warning) on a statement whose last call's
// records stand (nobody has read them yet, or the cancel is a handler's
// noted one): those records stand as they were, header and all, and the
// cancel answers SQL_SUCCESS with no record of its own beside them. Where
// none stand, the cancel's own records are its answer.
TEST_F(CancelSteps, AnIdleCancelNeverMixesItsOwnRecordsWithTheRecordsItLeaves) {
  Watchdog watchdog("the records an idle cancel leaves", std::chrono::seconds(60));
  constexpr const char* kRefused = R"("cmd": "database", "force": {"request_id": 6154, "class": 1, "rc": -501})";
  constexpr const char* kWarned = R"("cmd": "database", "force": {"request_id": 6154, "class": 1, "rc": 462})";
  struct Case {
    const char* name;
    SQLSMALLINT nameBuffer;  // SQLGetCursorName's buffer: 4 cuts the name (01004), -1 is HY090
    bool readFirst;          // the application read the call's record before the cancel
    bool noted;              // the cancel is a handler's noted one
    const char* close;       // what the host does to the cancel's close
    SQLRETURN cancel;        // what SQLCancel answers (an ordinary cancel's)
    SQLINTEGER ownNative;    // 0: the call's records stand; else the native error of the cancel's one record
  };
  const std::vector<Case> cases = {
      {"an unread warning, a refused close", 4, false, false, kRefused, SQL_SUCCESS, 0},
      {"an unread error, a refused close", -1, false, false, kRefused, SQL_SUCCESS, 0},
      {"an unread warning, a close the host warns of", 4, false, false, kWarned, SQL_SUCCESS, 0},
      {"a noted cancel, a record read, a refused close", -1, true, true, kRefused, SQL_SUCCESS, 0},
      {"a record read, a refused close", 4, true, false, kRefused, SQL_SUCCESS_WITH_INFO, -501},
      {"a record read, a close the host warns of", 4, true, false, kWarned, SQL_SUCCESS_WITH_INFO, 462},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openCursorOnS1();
    SQLCHAR name[8] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN call = odbcapi::SQLGetCursorName(s1, name, c.nameBuffer, &length);
    ASSERT_EQ(call, c.nameBuffer < 0 ? SQL_ERROR : SQL_SUCCESS_WITH_INFO);
    if (c.readFirst) {
      ASSERT_FALSE(firstState(SQL_HANDLE_STMT, s1).empty());
    }
    const std::vector<Diag> before = heldRecords(statement(s1).errList);
    ASSERT_EQ(before.size(), 1u);
    const Header header = headerOf(s1);
    ASSERT_EQ(header.returnCode, call == SQL_ERROR ? SQL_ERROR : SQL_SUCCESS_WITH_INFO);
    host.command(c.close);
    if (c.noted) {
      {
        const odbcinside::Mark inside;  // as a handler that interrupted a call of the driver makes it
        ASSERT_EQ(odbcapi::SQLCancel(s1), SQL_SUCCESS);
      }
      ASSERT_TRUE(awaitUntil([&] { return !watch().noteWaiting() && !watch().cancelPending(); }))
          << "the noted cancel never ended";
    } else {
      EXPECT_EQ(odbcapi::SQLCancel(s1), c.cancel);
    }
    host.command(R"("cmd": "database", "clear": true)");
    const Header after = headerOf(s1);
    const std::vector<Diag> records = diagnostics(SQL_HANDLE_STMT, s1);
    if (c.ownNative == 0) {
      EXPECT_TRUE(same(records, before)) << "before " << shown(before) << ", after " << shown(records);
      EXPECT_EQ(shown(after), shown(header));
    } else {
      ASSERT_EQ(records.size(), 1u) << shown(records);
      EXPECT_EQ(records[0].native, c.ownNative) << shown(records);
      EXPECT_EQ(after.number, 1);
      EXPECT_EQ(after.returnCode, SQL_SUCCESS_WITH_INFO);
    }
    EXPECT_EQ(cursorOfS1(), "closed");
  }
  s1RunsAgain();
}

// An idle cancel whose close loses the link (the host's reply to it breaks
// the protocol, and the driver drops the link) answers SQL_ERROR: its own
// record replaces the unread records of the statement's last call, for an
// SQL_ERROR must have its record, and the header is the cancel's.
TEST_F(CancelSteps, AnIdleCancelThatFailsLeavesItsOwnRecordInPlaceOfUnreadOnes) {
  openCursorOnS1();
  SQLCHAR name[8] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(odbcapi::SQLGetCursorName(s1, name, 4, &length), SQL_SUCCESS_WITH_INFO);
  host.command(R"("cmd": "database", "malformed": {"request_id": 6154, "mode": "ll0"})");
  EXPECT_EQ(odbcapi::SQLCancel(s1), SQL_ERROR);
  const std::vector<Diag> records = diagnostics(SQL_HANDLE_STMT, s1);
  ASSERT_FALSE(records.empty()) << "the failed cancel left no record";
  for (const Diag& d : records) {
    EXPECT_NE(d.state, "01004") << "the cancel's records beside the kept ones: " << shown(records);
  }
  EXPECT_EQ(records[0].state, "08S01") << shown(records);
  const Header h = headerOf(s1);
  EXPECT_EQ(h.returnCode, SQL_ERROR);
  EXPECT_EQ(h.number, static_cast<SQLINTEGER>(records.size()));
}

// A cancel whose internal connection cannot open (the host stops answering
// new connections) hangs until its login time-out. The calls made meanwhile,
// once S1's query it was made for has ended of itself, on S1 and on S2, are
// back as soon as the statement is free: a later call defers to a cancel's
// idle statement's work, never to its link to the host. The link must stay
// stuck until those calls are back, however slowly a loaded machine runs
// the query and the calls: its time-out is far beyond them, and once the
// calls are checked the host refuses the port, so the link's next attempt
// fails and the cancel answers without waiting for the time-out.
class CancelBesideAStuckLink : public CancelSteps {
 protected:
  std::string connectionText() const override { return baseString() + "LOGINTIMEOUT=100;"; }
};

TEST_F(CancelBesideAStuckLink, CallsMadeMeanwhileAreBackOnceTheStatementIsFree) {
  Watchdog watchdog("the cancel beside a stuck link", std::chrono::seconds(150));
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
  // However the test ends, the port is refused before the cancel is waited
  // for, so that its link ends at its next attempt.
  struct RefusedAtEnd {
    decltype(host)& sim;
    ~RefusedAtEnd() { sim.refuse(8471); }
  } refusedAtEnd{host};
  ASSERT_TRUE(awaitUntil([&] { return watch().cancelPending(); }));
  const Answer q = query.get();
  EXPECT_TRUE(q.rc == SQL_SUCCESS || q.rc == SQL_NO_DATA) << callNamed(q);
  if (readyWithin(cancel, milliseconds(0))) {
    // SQL_SUCCESS: the cancel found the query over and had nothing to send;
    // SQL_ERROR: its link gave up before the query ended.
    FAIL() << "the cancel was over before the query: the case shows nothing (it answered " << cancel.get() << ")";
  }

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
  host.refuse(8471);
  EXPECT_EQ(cancel.get(), SQL_ERROR) << "a cancel whose link never opened";
  EXPECT_EQ(cursorOfS1(), "open") << "the cancel made before S1's query ended closed the later query's cursor";
  odbcapi::SQLFreeStmt(s2, SQL_CLOSE);
}

}  // namespace
}  // namespace connecttest

// Two threads calling at once on the handles of one environment E, its
// connection C, C's statements S1 and S2 and a descriptor D of C's own: every
// pair of calls ODBC lets threads make there ends (a deadlock ends the
// process through the watchdog), and each call answers what ODBC allows it
// beside the other, whichever of the two gets there first. Each round starts
// both threads at once, one of them a little later in most rounds, on fresh
// statements and a fresh descriptor whose diagnostics (and C's, E's and D's)
// hold a record, so that readers meet calls that clear them. Some rows are
// three calls: two statements sharing D beside a call on D itself.
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "odbcapi_fetch.hpp"
#include "odbcstmt.hpp"
#include "shared_connection.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

using std::chrono::microseconds;

constexpr const char* kQuery = "SELECT ID, V FROM R ORDER BY ID";
// What the calls through D run: a result whose second column is a LOB read
// by locator, row by row, in the middle of the fetch's columns; and an
// insert of many rows, each of whose values is read through the descriptor.
constexpr int kLobRows = 10;
constexpr int kLobColumns = 6;
constexpr const char* kLobQuery = "SELECT ID, C, V, ID, V, ID FROM RL ORDER BY ID";
constexpr int kInsertRows = 1000;
// Deletes nothing, after about a third of a second's sleep on the host (a
// millisecond a row of C), as W is never empty.
constexpr const char* kLongDelete =
    "DELETE FROM W WHERE T IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 300) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0)";

// What a call answered; a row of the table allows a set of them for each of
// its two calls. 0 is an answer no row allows.
enum Answer : unsigned {
  kOk = 1u << 0,          // SQL_SUCCESS; diagnostics also SQL_NO_DATA; a statement call read all of R right
  kInvalid = 1u << 1,     // SQL_INVALID_HANDLE: the other thread freed the handle first
  kBusy = 1u << 2,        // SQL_ERROR 25S02: the other call was running on the handle or below it
  kNotOpen = 1u << 3,     // SQL_ERROR 08003: the other thread disconnected first
  kCancelled = 1u << 4,   // failed as the other thread's cancel explains (failedCall)
  kUnprepared = 1u << 5,  // SQL_ERROR HY007: the source is the IRD of a statement not executed
  kIrdTarget = 1u << 6,   // SQL_ERROR HY016: the target is an IRD
  kSequence = 1u << 7,    // SQL_ERROR HY010: a call was running on the descriptor's statement
  // SQL_ERROR whose record the other thread's call on the same handle
  // cleared before this thread could read it.
  kCleared = 1u << 8,
};

std::string answerNames(unsigned set) {
  static const char* const kNames[] = {"ok", "invalid handle", "25S02", "08003", "cancelled",
                                       "HY007", "HY016", "HY010", "error cleared by the other call"};
  std::string out;
  for (unsigned bit = 0; bit < sizeof kNames / sizeof kNames[0]; ++bit) {
    if (set & (1u << bit)) out += (out.empty() ? "" : " or ") + std::string(kNames[bit]);
  }
  return out.empty() ? "nothing allowed" : out;
}

// The handles a call works on.
enum class On { kS1, kS2, kC, kE, kD };
// S1's and S2's own descriptors, and D.
enum class Desc { kArd1, kApd1, kIrd1, kIpd1, kArd2, kApd2, kIrd2, kIpd2, kUser };
enum class Kind {
  kNone,
  kStatement,
  kDiagnostics,
  kCancel,
  kCopy,
  kFree,
  kDisconnect,
  kEndTran,
  // Through D as the row descriptor (or the parameter descriptor) of S1 and
  // S2, which the round attaches before the calls begin.
  kFetchBound,
  kInsertBound,
  kBindCols,
  kSetCount,
  kAttach,
  kAlloc,
  // The connection's settings that statements read, changed beside their
  // calls.
  kSetAttr,
  kPrepare,
  kHostError,
  kDescText,
  // SQLCancel of S1, idle, which the round left in a data-at-execution
  // dialogue or with an open cursor before the calls began.
  kCancelDialogue,
  kCancelCursor,
  kCancelOpen,
  // What holds an idle S1 without a request of S1's: a long call of S2's
  // through D, work of the whole connection that waits for D under S1's
  // lock, another thread's short calls on S1.
  kLongQuery,
  kSetMaxRows,
  kShortCalls,
  // A call of S1 (which has no D) waiting for the connection's work queue
  // behind S2's long query, and the cancel of that call.
  kQueuedSelect,
  kQueuedInsert,
  kCancelQueued,
  // SQLCloseCursor or SQLFreeStmt(SQL_CLOSE) of S1's open cursor behind S2's
  // long query (a call no cancel ends), and a cancel of S1 while it waits.
  kQueuedClose,
  kQueuedFreeClose,
  kCancelClose,
  // SQLRowCount of S1 waiting for D behind S2's long query, and S1's query
  // waiting for S1 behind it.
  kQueuedBehindRowCount,
};

struct Action {
  Kind kind;
  On on = On::kS1;
  Desc from = Desc::kUser, to = Desc::kUser;
  std::int32_t attribute = 0;  // of SQLSetConnectAttr
  bool repeat = false;         // a copy made over and over for a while
};

// How long a repeated call goes on: two such calls meet however their
// starts are staggered.
constexpr std::chrono::milliseconds kRepeatFor{25};

// SQLExecDirect of the query, SQLFetch and SQLGetData to the end, then
// SQLFreeStmt(SQL_CLOSE).
constexpr Action statement(On s) { return {Kind::kStatement, s}; }
// SQLGetDiagField and SQLGetDiagRec over every record, three times.
constexpr Action diagnostics(On h) { return {Kind::kDiagnostics, h}; }
constexpr Action cancel() { return {Kind::kCancel, On::kS1}; }
constexpr Action copy(Desc from, Desc to) { return {Kind::kCopy, On::kS1, from, to}; }
// The same copy back to back for a while: beside calls that take the same
// two locks back to back, two orders of taking them would meet in a round.
constexpr Action copies(Desc from, Desc to) { return {Kind::kCopy, On::kS1, from, to, 0, true}; }
constexpr Action freeHandle(On h) { return {Kind::kFree, h}; }
constexpr Action disconnect() { return {Kind::kDisconnect, On::kC}; }
// SQLEndTran(SQL_COMMIT) on C or on E.
constexpr Action endTran(On h) { return {Kind::kEndTran, h}; }
// SQLExecDirect of the LOB query, then one SQLFetch a row into the buffers
// bound through the statement's row descriptor, every value checked;
// SQLFreeStmt(SQL_CLOSE).
constexpr Action fetchBound(On s) { return {Kind::kFetchBound, s}; }
// SQLPrepare and SQLExecute of an INSERT of a whole array of rows bound
// through the statement's parameter descriptor.
constexpr Action insertBound(On s) { return {Kind::kInsertBound, s}; }
// SQLBindCol of columns past the LOB query's, of the query's own (to the
// same buffers) and the others unbound again, through the statement's row
// descriptor, four times over.
constexpr Action bindCols(On s) { return {Kind::kBindCols, s}; }
// SQLSetDescField(D, SQL_DESC_COUNT) growing and shrinking, never below the
// columns of the LOB query.
constexpr Action setCount() { return {Kind::kSetCount, On::kD}; }
// SQLSetStmtAttr(SQL_ATTR_APP_ROW_DESC) of D, of D again and of no
// descriptor, over and over for a while, ending on D.
constexpr Action attach(On s) { return {Kind::kAttach, s}; }
// SQLAllocHandle of a statement (S1) or a descriptor (D) on C.
constexpr Action alloc(On what) { return {Kind::kAlloc, what}; }
// SQLCancel of S1 in a data-at-execution dialogue (an insert whose first
// value waits for its parts), then SQLPutData of that value, which must
// find the dialogue ended (HY010); and of S1 with the query's cursor open, then the
// query again, which must find the cursor closed. Each answers SQL_SUCCESS.
constexpr Action cancelDialogue() { return {Kind::kCancelDialogue, On::kS1}; }
constexpr Action cancelCursor() { return {Kind::kCancelCursor, On::kS1}; }
// SQLCancel of S1 with the query's cursor open, nothing after: the round
// runs the query on S1 again once the calls are over.
constexpr Action cancelOpen() { return {Kind::kCancelOpen, On::kS1}; }
// SQLExecDirect of a DELETE the host takes about half a second over, on S2
// with D attached: the call holds D all the while.
constexpr Action longQuery() { return {Kind::kLongQuery, On::kS2}; }
// SQLSetConnectAttr(SQL_ATTR_MAX_ROWS, 0) on C, which sets it on each of C's
// statements under the statement's lock, with its descriptors held.
constexpr Action setMaxRows() { return {Kind::kSetMaxRows, On::kC}; }
// SQLNumResultCols of the statement over and over, until the cancel beside
// it is back (ShortCallsEnd).
constexpr Action shortCalls(On s) { return {Kind::kShortCalls, s}; }
// SQLExecDirect on S1 of a query, or of an insert, whose text no other call
// sends (kQueuedMark): behind S2's long query it waits for the work queue.
constexpr Action queuedSelect() { return {Kind::kQueuedSelect, On::kS1}; }
constexpr Action queuedInsert() { return {Kind::kQueuedInsert, On::kS1}; }
// SQLCancel of S1 once S1's call waits (for the queue, or for D): it must
// be back while S2's long query still runs.
constexpr Action cancelQueued() { return {Kind::kCancelQueued, On::kS1}; }
// SQLCloseCursor, or SQLFreeStmt(SQL_CLOSE), of S1's cursor (opened before
// the calls) behind S2's long query, the host's replies slowed; and
// SQLCancel of S1 once the close runs, which waits for it and must ask the
// host to cancel nothing.
constexpr Action queuedClose() { return {Kind::kQueuedClose, On::kS1}; }
constexpr Action queuedFreeClose() { return {Kind::kQueuedFreeClose, On::kS1}; }
constexpr Action cancelClose() { return {Kind::kCancelClose, On::kS1}; }
// SQLRowCount of S1, which waits for D while S2's long query holds it, and
// the query on S1 (kQueuedSelectText), which waits for S1 behind it: a
// cancel of S1 made then ends the query (HY008) without sending it.
constexpr Action queuedBehindRowCount() { return {Kind::kQueuedBehindRowCount, On::kS1}; }
constexpr const char* kQueuedMark = "4242";
constexpr const char* kQueuedSelectText = "SELECT ID, V FROM R WHERE ID < 4242";
constexpr const char* kQueuedInsertText = "INSERT INTO W VALUES (4242, 4242)";
constexpr Action none() { return {Kind::kNone}; }

const char* handleName(On h) {
  switch (h) {
    case On::kS1: return "S1";
    case On::kS2: return "S2";
    case On::kC: return "C";
    case On::kE: return "E";
    case On::kD: return "D";
  }
  return "?";
}

const char* descName(Desc d) {
  static const char* const kNames[] = {"S1.ARD", "S1.APD", "S1.IRD", "S1.IPD", "S2.ARD",
                                       "S2.APD", "S2.IRD", "S2.IPD", "D"};
  return kNames[static_cast<int>(d)];
}

// The settings' actions (below) by name.
std::string settingActionName(const Action& a);

std::string nameOf(const Action& a) {
  const std::string on = handleName(a.on);
  switch (a.kind) {
    case Kind::kNone: return "";
    case Kind::kFetchBound: return "bound fetch on " + on;
    case Kind::kInsertBound: return "bound insert on " + on;
    case Kind::kBindCols: return "SQLBindCol on " + on;
    case Kind::kSetCount: return "SQLSetDescField(D, SQL_DESC_COUNT)";
    case Kind::kAttach: return "SQLSetStmtAttr(" + on + ", SQL_ATTR_APP_ROW_DESC)";
    case Kind::kAlloc: return std::string("SQLAllocHandle ") + (a.on == On::kD ? "DESC" : "STMT");
    case Kind::kStatement: return "query on " + on;
    case Kind::kDiagnostics: return "diagnostics of " + on;
    case Kind::kCancel: return "SQLCancel S1";
    case Kind::kCancelDialogue: return "SQLCancel S1 in a data-at-execution dialogue";
    case Kind::kCancelCursor: return "SQLCancel S1 with an open cursor";
    case Kind::kCancelOpen: return "SQLCancel S1 with an open cursor, nothing after";
    case Kind::kLongQuery: return "long query on " + on + " holding D";
    case Kind::kSetMaxRows: return "SQLSetConnectAttr(C, SQL_ATTR_MAX_ROWS)";
    case Kind::kShortCalls: return "SQLNumResultCols on " + on + " over and over";
    case Kind::kQueuedSelect: return "query on S1 behind the queue";
    case Kind::kQueuedInsert: return "insert on S1 behind the queue";
    case Kind::kCancelQueued: return "SQLCancel S1 while its call waits";
    case Kind::kQueuedClose: return "SQLCloseCursor on S1 behind the queue";
    case Kind::kQueuedFreeClose: return "SQLFreeStmt(SQL_CLOSE) on S1 behind the queue";
    case Kind::kCancelClose: return "SQLCancel S1 while its close waits";
    case Kind::kQueuedBehindRowCount: return "query on S1 behind S1's SQLRowCount waiting for D";
    case Kind::kCopy:
      return std::string("SQLCopyDesc ") + descName(a.from) + "->" + descName(a.to) +
             (a.repeat ? " over and over" : "");
    case Kind::kFree: return "SQLFreeHandle " + on;
    case Kind::kDisconnect: return "SQLDisconnect C";
    case Kind::kEndTran: return "SQLEndTran " + on;
    case Kind::kSetAttr: case Kind::kPrepare: case Kind::kHostError: case Kind::kDescText: return settingActionName(a);
  }
  return "?";
}

// Two calls, or three.
struct Pair {
  Action a;
  unsigned allowA;
  Action b;
  unsigned allowB;
  Action c = none();
  unsigned allowC = 0;
};

std::string nameOf(const Pair& p) {
  return nameOf(p.a) + " | " + nameOf(p.b) + (p.c.kind == Kind::kNone ? "" : " | " + nameOf(p.c));
}

// How a row's round uses D: not at all, or attached to S1 (and S2) as the
// row or the parameter descriptor.
enum class Use { kNone, kRow, kParam };

Use useOf(const Action& a) {
  switch (a.kind) {
    case Kind::kFetchBound:
    case Kind::kBindCols:
    case Kind::kSetCount:
    case Kind::kAttach:
    case Kind::kLongQuery: return Use::kRow;
    case Kind::kInsertBound: return Use::kParam;
    default: return Use::kNone;
  }
}

Use useOf(const Pair& p) {
  for (const Action* a : {&p.a, &p.b, &p.c}) {
    if (useOf(*a) != Use::kNone) return useOf(*a);
  }
  return Use::kNone;
}

// Whether a row's calls reach S2: D is attached to S2 only then, so that
// elsewhere S1's attachment is D's one reference but the application's.
bool reachesS2(const Pair& p) {
  for (const Action* a : {&p.a, &p.b, &p.c}) {
    if (a->kind == Kind::kNone) continue;
    if (a->on == On::kS2) return true;
    if (a->kind == Kind::kCopy && (a->from >= Desc::kArd2 && a->from <= Desc::kIpd2)) return true;
    if (a->kind == Kind::kCopy && (a->to >= Desc::kArd2 && a->to <= Desc::kIpd2)) return true;
  }
  return false;
}

// Given by a long call through D once it reaches the part that works
// through D (the fetches after the first, the execute after its prepare),
// so that the other calls of the row, which wait for it, meet that part;
// given in any case when the call ends.
class Cue {
 public:
  void give() {
    std::lock_guard<std::mutex> hold(lock_);
    given_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    cv_.wait(hold, [&] { return given_; });
  }
  bool given() {
    std::lock_guard<std::mutex> hold(lock_);
    return given_;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool given_ = false;
};

// Short calls on S1 beside a cancel of S1 go on until the cancel is back,
// and end before the cancel reads what S1 answers next: each of them
// clears S1's records.
struct ShortCallsEnd {
  bool running = false;  // set before the round's calls begin
  Cue asked, ended;
  // On the cancel's thread, once it is back.
  void awaitEnd() {
    if (!running) return;
    asked.give();
    ended.wait();
  }
};

bool has(const Pair& p, Kind kind) { return p.a.kind == kind || p.b.kind == kind || p.c.kind == kind; }

// Whether a row cancels S1 while none of its calls sends a request of S1's:
// the cancel then meets S1 idle, or held by a call that sends nothing, and
// has nothing to ask the host to cancel.
bool cancelsIdleS1(const Pair& p) {
  // A cancel of S1's call still waiting in the driver sends nothing either.
  if (has(p, Kind::kCancelQueued)) return true;
  bool cancels = false;
  for (const Action* a : {&p.a, &p.b, &p.c}) {
    switch (a->kind) {
      case Kind::kCancel:
      case Kind::kCancelDialogue:
      case Kind::kCancelCursor:
      case Kind::kCancelOpen:
      case Kind::kCancelQueued:
      case Kind::kCancelClose: cancels = true; break;
      case Kind::kStatement:
      case Kind::kFetchBound:
      case Kind::kInsertBound:
      case Kind::kPrepare:
      case Kind::kHostError:
        if (a->on == On::kS1) return false;
        break;
      default: break;
    }
  }
  return cancels;
}

// Whether a row copies between S1's own descriptor and D: the copy takes the
// two locks at once, S1's first whichever of them lies lower; a rule by
// address alone would agree with that only when D's lies above.
bool copiesBetweenS1AndD(const Pair& p) {
  for (const Action* a : {&p.a, &p.b, &p.c}) {
    if (a->kind != Kind::kCopy) continue;
    if ((a->from == Desc::kUser && a->to <= Desc::kIpd1) || (a->to == Desc::kUser && a->from <= Desc::kIpd1)) {
      return true;
    }
  }
  return false;
}

// The application's buffers of one round, bound through the descriptors:
// a row of the LOB query, and the rows of an insert (column-wise).
struct Buffers {
  static constexpr int kWidth = 40;
  SQLCHAR text[kLobColumns][kWidth] = {};
  SQLLEN length[kLobColumns] = {};
  SQLULEN fetched[2] = {};
  // Columns past the query's: bound, never written.
  static constexpr int kSpare = 8;
  SQLCHAR spare[kSpare][16] = {};
  SQLLEN spareLength[kSpare] = {};
  SQLINTEGER t[kInsertRows] = {};
  SQLINTEGER i[kInsertRows] = {};
  // S1's insert in a data-at-execution dialogue: T asked for in parts.
  SQLINTEGER dialogueT = 0, dialogueI = 0;
  SQLLEN dialogueIndicator = SQL_DATA_AT_EXEC;
};

std::string rcName(SQLRETURN rc) {
  switch (rc) {
    case SQL_SUCCESS: return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    default: return std::to_string(rc);
  }
}

// Where a round puts D's lock beside S1's: anywhere, or below or above it.
enum class Side { kAny, kBelow, kAbove };

// The sanitizers' allocators keep each size of block in a region of its own,
// the smaller sizes lower: there every descriptor, smaller than a statement,
// lies below every statement whatever a round allocates. Elsewhere a round
// can have either order.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kDescriptorsAlwaysBelow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kDescriptorsAlwaysBelow = true;
#else
constexpr bool kDescriptorsAlwaysBelow = false;
#endif
#else
constexpr bool kDescriptorsAlwaysBelow = false;
#endif

// The rounds of a row that copies between S1's own descriptor and D put D
// below S1 in two rounds out of four, above in the others, where the
// allocator allows: each order meets each of the two threads starting late.
Side sideOf(const Pair& p, int round) {
  if (!copiesBetweenS1AndD(p)) return Side::kAny;
  return kDescriptorsAlwaysBelow || round / 2 % 2 == 0 ? Side::kBelow : Side::kAbove;
}

// The handles of one round.
struct Handles {
  SQLHENV e = SQL_NULL_HANDLE;
  SQLHDBC c = SQL_NULL_HANDLE;
  SQLHSTMT s1 = SQL_NULL_HANDLE, s2 = SQL_NULL_HANDLE;
  SQLHDESC d = SQL_NULL_HANDLE;
  SQLHDESC own[8] = {};  // S1's ARD, APD, IRD, IPD, then S2's
  std::shared_ptr<Buffers> buffers = std::make_shared<Buffers>();
  std::shared_ptr<Cue> cue = std::make_shared<Cue>();
  std::shared_ptr<ShortCallsEnd> shortCalls = std::make_shared<ShortCallsEnd>();
  // Set once the round's leading call (a long query) is back.
  std::shared_ptr<std::atomic<bool>> leadEnded = std::make_shared<std::atomic<bool>>(false);

  SQLHANDLE of(On h) const {
    switch (h) {
      case On::kS1: return s1;
      case On::kS2: return s2;
      case On::kC: return c;
      case On::kE: return e;
      case On::kD: return d;
    }
    return SQL_NULL_HANDLE;
  }
  SQLHDESC of(Desc x) const { return x == Desc::kUser ? d : own[static_cast<int>(x)]; }
};

SQLSMALLINT typeOf(On h) {
  switch (h) {
    case On::kS1:
    case On::kS2: return SQL_HANDLE_STMT;
    case On::kC: return SQL_HANDLE_DBC;
    case On::kE: return SQL_HANDLE_ENV;
    case On::kD: return SQL_HANDLE_DESC;
  }
  return 0;
}

struct Result {
  unsigned answer = 0;
  std::string detail;
  SQLHANDLE made = SQL_NULL_HANDLE;  // what an allocation made
};

Result answered(unsigned answer, const std::string& detail) { return {answer, detail}; }

// A call's return code and the first record it left on the handle, as an
// answer; a SQL_ERROR's record may be any of states.
Result judge(const std::string& call, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h,
             const std::vector<std::pair<const char*, unsigned>>& states = {}) {
  if (rc == SQL_SUCCESS) return answered(kOk, call + " SQL_SUCCESS");
  if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, call + " SQL_INVALID_HANDLE");
  const std::vector<Diag> records = connecttest::diagnostics(type, h);
  const std::string detail = call + " " + rcName(rc) + " " + describe(records);
  if (rc != SQL_ERROR) return answered(0, detail);
  if (records.empty()) return answered(kCleared, detail + "(no record)");
  for (const auto& [state, answer] : states) {
    if (records[0].state == state) return answered(answer, detail);
  }
  return answered(0, detail);
}

// The steps of a query on the thread's own statement: a step that failed is
// judged by what the cancels of its connection may soundly cause.
class QuerySteps {
 public:
  QuerySteps(SQLHSTMT s, const CancelLog& cancels) : t_(s, &cancels) {}
  int mark() const { return t_.mark(); }
  Result failed(const char* step, SQLRETURN rc, int mark, int cursorMark = -1) const {
    if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, std::string(step) + " SQL_INVALID_HANDLE");
    std::string why;
    const Outcome o = failedCall(t_, step, rc, mark, why, cursorMark);
    return answered(o == Outcome::kCancelled ? unsigned{kCancelled} : 0u, why);
  }

 private:
  Target t_;
};

// The query on the thread's own statement, every row compared with R.
Result runStatement(SQLHSTMT s, const CancelLog& cancels) {
  const QuerySteps t(s, cancels);
  auto failed = [&](const char* step, SQLRETURN rc, int mark, int cursorMark = -1) {
    return t.failed(step, rc, mark, cursorMark);
  };
  int mark = t.mark();
  SQLRETURN rc = odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS);
  if (rc != SQL_SUCCESS) return failed("SQLExecDirect", rc, mark);
  const int opened = mark;
  for (int expected = 1;; ++expected) {
    mark = t.mark();
    rc = odbcapi::SQLFetch(s);
    if (rc == SQL_NO_DATA && expected == kRows + 1) break;
    if (rc == SQL_NO_DATA) return answered(0, "the rows ended after " + std::to_string(expected - 1));
    if (rc != SQL_SUCCESS) return failed("SQLFetch", rc, mark, opened);
    SQLINTEGER id = 0;
    SQLCHAR value[64] = {};
    SQLLEN idLength = 0, valueLength = 0;
    mark = t.mark();
    rc = odbcapi::SQLGetData(s, 1, SQL_C_SLONG, &id, 0, &idLength);
    if (rc != SQL_SUCCESS) return failed("SQLGetData", rc, mark, opened);
    mark = t.mark();
    rc = odbcapi::SQLGetData(s, 2, SQL_C_CHAR, value, sizeof value, &valueLength);
    if (rc != SQL_SUCCESS) return failed("SQLGetData", rc, mark, opened);
    const std::string want = valueOf(expected);
    if (id != expected || valueLength != static_cast<SQLLEN>(want.size()) ||
        std::memcmp(value, want.data(), want.size()) != 0) {
      return answered(0, "row " + std::to_string(expected) + " came as " + std::to_string(id) + " '" +
                             std::string(reinterpret_cast<char*>(value)) + "'");
    }
  }
  mark = t.mark();
  rc = odbcapi::SQLFreeStmt(s, SQL_CLOSE);
  if (rc != SQL_SUCCESS) return failed("SQLFreeStmt(SQL_CLOSE)", rc, mark);
  return answered(kOk, "all rows read");
}

bool wellFormedState(const SQLCHAR* state) {
  for (int i = 0; i < 5; ++i) {
    if (!std::isdigit(state[i]) && !std::isupper(state[i])) return false;
  }
  return state[5] == 0;
}

// Every record of the handle read three times, by count and one by one. A
// handle that answered SQL_INVALID_HANDLE stays freed.
Result readDiagnostics(SQLSMALLINT type, SQLHANDLE h) {
  bool freed = false;
  std::string failure;
  auto note = [&](const char* call, SQLRETURN rc) {
    if (!failure.empty()) return;
    if (rc == SQL_INVALID_HANDLE) {
      freed = true;
    } else if (freed) {
      failure = std::string(call) + " answered " + rcName(rc) + " after SQL_INVALID_HANDLE";
    } else if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) {
      failure = std::string(call) + " answered " + rcName(rc);
    }
  };
  for (int pass = 0; pass < 3 && failure.empty(); ++pass) {
    SQLINTEGER number = 0;
    SQLRETURN rc = odbcapi::SQLGetDiagField(type, h, 0, SQL_DIAG_NUMBER, &number, 0, nullptr);
    note("SQLGetDiagField(SQL_DIAG_NUMBER)", rc);
    if (rc == SQL_SUCCESS && (number < 0 || number > 8)) failure = "SQL_DIAG_NUMBER " + std::to_string(number);
    for (SQLSMALLINT i = 1; i <= number + 1 && failure.empty(); ++i) {
      SQLCHAR state[6] = {};
      SQLINTEGER native = 0;
      SQLCHAR text[1024] = {};
      SQLSMALLINT length = 0;
      rc = odbcapi::SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length);
      note("SQLGetDiagRec", rc);
      if (rc == SQL_SUCCESS && !wellFormedState(state)) failure = "SQLGetDiagRec read a malformed state";
    }
    SQLCHAR state[6] = {};
    SQLSMALLINT length = 0;
    rc = odbcapi::SQLGetDiagField(type, h, 1, SQL_DIAG_SQLSTATE, state, sizeof state, &length);
    note("SQLGetDiagField(SQL_DIAG_SQLSTATE)", rc);
    if (rc == SQL_SUCCESS && !wellFormedState(state)) failure = "SQLGetDiagField read a malformed state";
  }
  if (!failure.empty()) return answered(0, failure);
  return freed ? answered(kInvalid, "SQL_INVALID_HANDLE") : answered(kOk, "SQL_SUCCESS or SQL_NO_DATA");
}

// The columns of the LOB query bound through S's current row descriptor,
// every one as text.
SQLRETURN bindQueryColumns(SQLHSTMT s, Buffers& b) {
  SQLRETURN rc = SQL_SUCCESS;
  for (SQLUSMALLINT c = 1; c <= kLobColumns && rc == SQL_SUCCESS; ++c) {
    rc = odbcapi::SQLBindCol(s, c, SQL_C_CHAR, b.text[c - 1], Buffers::kWidth, &b.length[c - 1]);
  }
  return rc;
}

// Every row of the LOB query, one fetch a row, through what the statement's
// row descriptor binds. The first fetch brings the block; the cue goes once
// it is back, and each fetch after it waits on the host in the middle of its
// columns, for the LOB.
Result runFetchBound(SQLHSTMT s, Buffers& b, SQLULEN& fetched, const CancelLog& cancels, Cue& cue) {
  const QuerySteps t(s, cancels);
  auto failed = [&](const char* step, SQLRETURN rc, int mark, int cursorMark = -1) {
    return t.failed(step, rc, mark, cursorMark);
  };
  int mark = t.mark();
  SQLRETURN rc = odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kLobQuery)), SQL_NTS);
  if (rc != SQL_SUCCESS) return failed("SQLExecDirect", rc, mark);
  const int opened = mark;
  for (int row = 1; row <= kLobRows; ++row) {
    if (row == 2) cue.give();
    mark = t.mark();
    rc = odbcapi::SQLFetch(s);
    if (rc != SQL_SUCCESS) return failed("SQLFetch", rc, mark, opened);
    if (fetched != 1) return answered(0, "fetched " + std::to_string(fetched) + " rows");
    const std::string id = std::to_string(row), value = valueOf(row);
    for (int c = 0; c < kLobColumns; ++c) {
      const std::string& want = c == 0 || c == 3 || c == 5 ? id : value;
      if (b.length[c] != static_cast<SQLLEN>(want.size()) ||
          std::memcmp(b.text[c], want.data(), want.size()) != 0) {
        return answered(0, "row " + id + " column " + std::to_string(c + 1) + " came as '" +
                               std::string(reinterpret_cast<char*>(b.text[c])) + "'");
      }
    }
  }
  mark = t.mark();
  rc = odbcapi::SQLFetch(s);
  if (rc == SQL_SUCCESS) return answered(0, "a row after the last");
  if (rc != SQL_NO_DATA) return failed("SQLFetch", rc, mark, opened);
  mark = t.mark();
  rc = odbcapi::SQLFreeStmt(s, SQL_CLOSE);
  if (rc != SQL_SUCCESS) return failed("SQLFreeStmt(SQL_CLOSE)", rc, mark);
  return answered(kOk, "all rows read");
}

// The long DELETE, which finds nothing to delete.
Result runLongQuery(SQLHSTMT s, const CancelLog& cancels) {
  const QuerySteps t(s, cancels);
  const int mark = t.mark();
  const SQLRETURN rc = odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kLongDelete)), SQL_NTS);
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) return answered(kOk, "the long query ran to its end");
  return t.failed("SQLExecDirect", rc, mark);
}

// The insert prepared, then run with the cue: its rows' values are read
// through the parameter descriptor before anything is sent.
Result runInsertBound(SQLHSTMT s, Cue& cue) {
  SQLRETURN rc = prepare(s, kInsert);
  if (rc != SQL_SUCCESS) return judge("SQLPrepare", rc, SQL_HANDLE_STMT, s);
  cue.give();
  rc = odbcapi::SQLExecute(s);
  if (rc != SQL_SUCCESS) return judge("SQLExecute", rc, SQL_HANDLE_STMT, s);
  SQLLEN rows = 0;
  if (odbcapi::SQLRowCount(s, &rows) != SQL_SUCCESS || rows != kInsertRows) {
    return answered(0, "the insert counted " + std::to_string(rows) + " rows");
  }
  return answered(kOk, "all rows inserted");
}

// Each call answers SQL_SUCCESS, or SQL_INVALID_HANDLE from then on.
template <class Call>
Result repeated(const char* name, int times, Call&& call) {
  for (int n = 0; n < times; ++n) {
    const SQLRETURN rc = call(n);
    if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, std::string(name) + " SQL_INVALID_HANDLE");
    if (rc != SQL_SUCCESS) return answered(0, std::string(name) + " answered " + rcName(rc));
  }
  return answered(kOk, std::string(name) + " SQL_SUCCESS");
}

// The call over and over for kRepeatFor, its last answer.
template <class Call>
Result repeatedFor(Call&& call) {
  const auto until = std::chrono::steady_clock::now() + kRepeatFor;
  Result r;
  do {
    r = call();
  } while (r.answer == kOk && std::chrono::steady_clock::now() < until);
  return r;
}

Result runBindCols(SQLHSTMT s, Buffers& b) {
  const Result r = repeated("SQLBindCol", 4, [&](int) {
    SQLRETURN rc = SQL_SUCCESS;
    const SQLUSMALLINT last = kLobColumns + Buffers::kSpare;
    for (SQLUSMALLINT column = last; column > kLobColumns && rc == SQL_SUCCESS; --column) {
      const int spare = column - kLobColumns - 1;
      rc = odbcapi::SQLBindCol(s, column, SQL_C_CHAR, b.spare[spare], sizeof b.spare[0], &b.spareLength[spare]);
    }
    if (rc == SQL_SUCCESS) rc = bindQueryColumns(s, b);
    for (SQLUSMALLINT column = last; column > kLobColumns && rc == SQL_SUCCESS; --column) {
      rc = odbcapi::SQLBindCol(s, column, SQL_C_CHAR, nullptr, 0, nullptr);
    }
    return rc;
  });
  if (r.answer == kInvalid) return r;
  // Whatever the calls met, the statement's row descriptor binds the query's
  // columns at the end (the diagnostics say which failed).
  return r.answer == kOk ? r : answered(0, r.detail + " " + allDiagnostics(SQL_HANDLE_STMT, s));
}

// ---- The connection's settings that statements read, changed beside their
// calls.
// SQLSetConnectAttr of the attribute on C, to another value and back to the
// connection's own, several times over (ending on its own).
constexpr Action setAttr(std::int32_t attribute) { return {Kind::kSetAttr, On::kC, Desc::kUser, Desc::kUser, attribute}; }
// SQLPrepare of the insert with markers, which names the package.
constexpr Action prepareInsert(On s) { return {Kind::kPrepare, s}; }
// SQLExecDirect of a query of a table that does not exist: the host's
// error, stored on the statement.
constexpr Action hostError(On s) { return {Kind::kHostError, s}; }
// A refused SQLSetDescField on D, and its record read as narrow text: in
// the connection's client code page.
constexpr Action descText() { return {Kind::kDescText, On::kD}; }

// The two values an attribute takes by turns (numbers, or texts where
// text is given), the connection's own second; a value the attribute
// refuses, where one is given, is tried after each other value.
struct SettingValues {
  std::int32_t attribute;
  SQLULEN other, own;
  const char* otherText;
  const char* ownText;
  SQLULEN refused = 0;
};

constexpr SettingValues kSettingValues[] = {
    {2117, 1, 0, nullptr, nullptr},                                   // extended column information (and DEBUG)
    {2119, 0x04, 0, nullptr, nullptr},                                // DEBUG: queries go into the package
    {SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY, SQL_MODE_READ_WRITE, nullptr, nullptr},
    {2109, 1, 0, nullptr, nullptr},                                   // TRIMCHAR
    {2149, 7, 0, nullptr, nullptr},                                   // DATETIMETOCHAR
    {2108, 1, 0, nullptr, nullptr},                                   // TRUEAUTOCOMMIT
    {2102, 1, 0, nullptr, nullptr},                                   // second-level texts
    {SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF, SQL_AUTOCOMMIT_ON, nullptr, nullptr},  // moves the package's suffix
    {SQL_ATTR_RESET_CONNECTION, SQL_RESET_CONNECTION_YES, SQL_RESET_CONNECTION_YES, nullptr, nullptr},
    {2100, 0, 0, "QBBBBBBBBB", "LIBA"},                              // package library
    {2101, 0, 0, "ZXYZXY", "AAAAAA"},                                // package name
    {2147, 819, 1208, nullptr, nullptr, 987654},                     // the client code page; none for 987654
};

const SettingValues& settingValues(std::int32_t attribute) {
  for (const SettingValues& v : kSettingValues) {
    if (v.attribute == attribute) return v;
  }
  return kSettingValues[0];
}

std::string settingActionName(const Action& a) {
  const std::string on = handleName(a.on);
  switch (a.kind) {
    case Kind::kSetAttr: return "SQLSetConnectAttr " + std::to_string(a.attribute) + " C";
    case Kind::kPrepare: return "prepare of the insert on " + on;
    case Kind::kDescText: return "narrow diagnostics of D";
    default: return "host error on " + on;
  }
}

Result runSettingAction(const Action& a, const Handles& h) {
  if (a.kind == Kind::kPrepare) {
    return judge("SQLPrepare", prepare(h.of(a.on), kInsert), SQL_HANDLE_STMT, h.of(a.on));
  }
  if (a.kind == Kind::kHostError) {
    SQLCHAR text[] = "SELECT ID FROM NOSUCH";
    const SQLRETURN rc = odbcapi::SQLExecDirect(h.of(a.on), text, SQL_NTS);
    const std::vector<Diag> records = connecttest::diagnostics(SQL_HANDLE_STMT, h.of(a.on));
    const std::string detail = "SQLExecDirect " + rcName(rc) + " " + describe(records);
    const bool hostsError = rc == SQL_ERROR && !records.empty() && records[0].state == "42S02";
    return answered(hostsError ? unsigned{kOk} : 0u, detail);
  }
  if (a.kind == Kind::kDescText) {
    const SQLRETURN refused = odbcapi::SQLSetDescField(h.d, 1, 9999, nullptr, 0);
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = odbcapi::SQLGetDiagRec(SQL_HANDLE_DESC, h.d, 1, state, &native, text, sizeof text, &length);
    const std::string detail = "SQLSetDescField " + rcName(refused) + ", SQLGetDiagRec " + rcName(rc) + " " +
                               reinterpret_cast<char*>(state) + " '" + reinterpret_cast<char*>(text) + "'";
    return answered(refused == SQL_ERROR && rc == SQL_SUCCESS && wellFormedState(state) && length > 0 ? unsigned{kOk}
                                                                                                        : 0u,
                    detail);
  }
  const SettingValues& v = settingValues(a.attribute);
  for (int i = 0; i < 8; ++i) {
    const bool own = i % 2 == 1;
    const char* text = own ? v.ownText : v.otherText;
    const SQLRETURN rc =
        text != nullptr
            ? odbcapi::SQLSetConnectAttr(h.c, a.attribute, const_cast<char*>(text), SQL_NTS)
            : odbcapi::SQLSetConnectAttr(h.c, a.attribute, reinterpret_cast<SQLPOINTER>(own ? v.own : v.other), 0);
    // Autocommit turned off under CMT=0 warns that a rollback undoes nothing.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      return judge("SQLSetConnectAttr", rc, SQL_HANDLE_DBC, h.c, {{"25S02", kBusy}});
    }
    if (v.refused != 0 && !own &&
        odbcapi::SQLSetConnectAttr(h.c, a.attribute, reinterpret_cast<SQLPOINTER>(v.refused), 0) != SQL_ERROR) {
      return answered(0, "SQLSetConnectAttr of " + std::to_string(v.refused) + " was not refused");
    }
  }
  return answered(kOk, "SQLSetConnectAttr SQL_SUCCESS");
}
// ---- end of the settings' actions

// A statement's watch of its calls (the handle is live for the round).
RequestWatch& watchOf(SQLHSTMT s) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  return static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(s), kKindStmt, rc))->requestWatch;
}

// Until ready() holds, for a few seconds at most.
template <class Ready>
void awaitUntil(Ready&& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Result run(const Action& a, const Handles& h, CancelLog& cancels) {
  switch (a.kind) {
    case Kind::kNone: return answered(0, "no call");
    case Kind::kFetchBound:
      return runFetchBound(h.of(a.on), *h.buffers, h.buffers->fetched[a.on == On::kS1 ? 0 : 1], cancels, *h.cue);
    case Kind::kInsertBound: return runInsertBound(h.of(a.on), *h.cue);
    case Kind::kBindCols: return runBindCols(h.of(a.on), *h.buffers);
    case Kind::kSetCount: {
      static const SQLSMALLINT kCounts[] = {9, 40, kLobColumns, 130, kLobColumns, 17};
      return repeated("SQLSetDescField(SQL_DESC_COUNT)", 6, [&](int n) {
        const auto count = reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(kCounts[n]));
        return odbcapi::SQLSetDescField(h.d, 0, SQL_DESC_COUNT, count, SQL_IS_SMALLINT);
      });
    }
    case Kind::kAttach: {
      int n = 0;
      const Result r = repeatedFor([&] {
        return repeated("SQLSetStmtAttr(SQL_ATTR_APP_ROW_DESC)", 1, [&](int) {
          return odbcapi::SQLSetStmtAttr(h.of(a.on), SQL_ATTR_APP_ROW_DESC, ++n % 3 == 0 ? SQL_NULL_HDESC : h.d, 0);
        });
      });
      if (r.answer != kOk) return r;
      return repeated("SQLSetStmtAttr(SQL_ATTR_APP_ROW_DESC)", 1,
                      [&](int) { return odbcapi::SQLSetStmtAttr(h.of(a.on), SQL_ATTR_APP_ROW_DESC, h.d, 0); });
    }
    case Kind::kAlloc: {
      const SQLSMALLINT type = a.on == On::kD ? SQL_HANDLE_DESC : SQL_HANDLE_STMT;
      SQLHANDLE made = SQL_NULL_HANDLE;
      Result r = judge("SQLAllocHandle", odbcapi::SQLAllocHandle(type, h.c, &made), SQL_HANDLE_DBC, h.c,
                       {{"08003", kNotOpen}});
      r.made = made;
      return r;
    }
    case Kind::kStatement: return runStatement(h.of(a.on), cancels);
    case Kind::kDiagnostics: return readDiagnostics(typeOf(a.on), h.of(a.on));
    case Kind::kCancel: {
      const SQLRETURN rc = cancels.cancel(h.s1);
      if (rc == SQL_SUCCESS) return answered(kOk, "SQL_SUCCESS");
      if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, "SQL_INVALID_HANDLE");
      return answered(0, rcName(rc) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1) +
                             allDiagnostics(SQL_HANDLE_DBC, h.c));
    }
    case Kind::kCancelDialogue:
    case Kind::kCancelCursor: {
      const SQLRETURN rc = cancels.cancel(h.s1);
      h.shortCalls->awaitEnd();
      if (rc != SQL_SUCCESS) {
        return answered(0, "SQLCancel " + rcName(rc) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1));
      }
      // Beside S1's own short calls the cancel ends the work only where it
      // had S1 before the next of them began, or met none running: a short
      // call made after it, or one running when it was made and ending of
      // itself, keeps the cursor or dialogue it found. Either way S1 is as
      // its next call finds it.
      const bool mayStay = h.shortCalls->running;
      if (a.kind == Kind::kCancelDialogue) {
        // The value the dialogue asked for, which it would take.
        const SQLRETURN next = odbcapi::SQLPutData(h.s1, &h.buffers->dialogueT, 0);
        const std::vector<Diag> records = connecttest::diagnostics(SQL_HANDLE_STMT, h.s1);
        if (next == SQL_ERROR && !records.empty() && records[0].state == "HY010") {
          return answered(kOk, "the dialogue ended");
        }
        if (mayStay && next == SQL_SUCCESS) {
          // Nothing runs on S1 now: a cancel ends the dialogue at once.
          const SQLRETURN again = odbcapi::SQLCancel(h.s1);
          const SQLRETURN after = odbcapi::SQLPutData(h.s1, &h.buffers->dialogueT, 0);
          if (again == SQL_SUCCESS && after == SQL_ERROR && firstState(SQL_HANDLE_STMT, h.s1) == "HY010") {
            return answered(kOk, "the dialogue stayed, and a cancel of idle S1 ended it");
          }
          return answered(0, "the dialogue stayed, then SQLCancel " + rcName(again) + " and SQLPutData " +
                                 rcName(after) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1));
        }
        return answered(0, "SQLCancel SQL_SUCCESS, then SQLPutData " + rcName(next) + " " + describe(records));
      }
      if (mayStay && SQL_SUCCEEDED(odbcapi::SQLFetch(h.s1))) {
        odbcapi::SQLFreeStmt(h.s1, SQL_CLOSE);
        return answered(kOk, "the cursor stayed open, and fetched");
      }
      const SQLRETURN again = odbcapi::SQLExecDirect(h.s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS);
      if (again != SQL_SUCCESS) {
        return answered(0, "SQLCancel SQL_SUCCESS, then the query " + rcName(again) + " " +
                               allDiagnostics(SQL_HANDLE_STMT, h.s1));
      }
      odbcapi::SQLFreeStmt(h.s1, SQL_CLOSE);
      return answered(kOk, "the cursor was closed");
    }
    case Kind::kCancelOpen: {
      const SQLRETURN rc = cancels.cancel(h.s1);
      if (rc == SQL_SUCCESS) return answered(kOk, "SQL_SUCCESS");
      if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, "SQL_INVALID_HANDLE");
      return answered(0, "SQLCancel " + rcName(rc) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1));
    }
    case Kind::kLongQuery: return runLongQuery(h.of(a.on), cancels);
    case Kind::kQueuedSelect:
    case Kind::kQueuedInsert: {
      const char* text = a.kind == Kind::kQueuedSelect ? kQueuedSelectText : kQueuedInsertText;
      const SQLRETURN rc = odbcapi::SQLExecDirect(h.s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
      Result r = judge("SQLExecDirect", rc, SQL_HANDLE_STMT, h.s1, {{"HY008", kCancelled}});
      if (rc == SQL_SUCCESS) odbcapi::SQLFreeStmt(h.s1, SQL_CLOSE);
      return r;
    }
    case Kind::kQueuedClose:
    case Kind::kQueuedFreeClose: {
      const SQLRETURN rc = a.kind == Kind::kQueuedClose ? odbcapi::SQLCloseCursor(h.s1)
                                                         : odbcapi::SQLFreeStmt(h.s1, SQL_CLOSE);
      return judge(a.kind == Kind::kQueuedClose ? "SQLCloseCursor" : "SQLFreeStmt(SQL_CLOSE)", rc, SQL_HANDLE_STMT,
                   h.s1);
    }
    case Kind::kCancelClose: {
      // The close is no call a cancel ends: the cancel waits for it.
      const SQLRETURN rc = cancels.cancel(h.s1);
      if (rc == SQL_SUCCESS) return answered(kOk, "SQL_SUCCESS");
      return answered(0, "SQLCancel " + rcName(rc) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1));
    }
    case Kind::kQueuedBehindRowCount: {
      RequestWatch& watch = watchOf(h.s1);
      SQLLEN rows = 0;
      SQLRETURN counted = SQL_ERROR;
      std::thread rowCount([&] { counted = odbcapi::SQLRowCount(h.s1, &rows); });
      // The count holds S1 and waits for D.
      awaitUntil([&] { return watch.aCallRuns(); });
      const SQLRETURN rc = odbcapi::SQLExecDirect(h.s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQueuedSelectText)),
                                                  SQL_NTS);
      Result r = judge("SQLExecDirect", rc, SQL_HANDLE_STMT, h.s1, {{"HY008", kCancelled}});
      if (rc == SQL_SUCCESS) odbcapi::SQLFreeStmt(h.s1, SQL_CLOSE);
      rowCount.join();
      if (counted != SQL_SUCCESS) return answered(0, "SQLRowCount answered " + rcName(counted));
      return r;
    }
    case Kind::kCancelQueued: {
      const SQLRETURN rc = cancels.cancel(h.s1);
      if (h.leadEnded->load()) return answered(0, "SQLCancel waited for S2's long query to end");
      if (rc == SQL_SUCCESS) return answered(kOk, "SQL_SUCCESS while S2's query ran");
      return answered(0, "SQLCancel " + rcName(rc) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1));
    }
    case Kind::kSetMaxRows:
      return judge("SQLSetConnectAttr(SQL_ATTR_MAX_ROWS)",
                   odbcapi::SQLSetConnectAttr(h.c, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(0), 0),
                   SQL_HANDLE_DBC, h.c);
    case Kind::kShortCalls: {
      Result r;
      do {
        SQLSMALLINT columns = 0;
        r = judge("SQLNumResultCols", odbcapi::SQLNumResultCols(h.of(a.on), &columns), SQL_HANDLE_STMT, h.of(a.on),
                  {{"HY008", kCancelled}});
      } while (r.answer == kOk && !h.shortCalls->asked.given());
      h.shortCalls->ended.give();
      return r;
    }
    case Kind::kCopy: {
      auto once = [&] {
        return judge("SQLCopyDesc", odbcapi::SQLCopyDesc(h.of(a.from), h.of(a.to)), SQL_HANDLE_DESC, h.of(a.to),
                     {{"HY007", kUnprepared}, {"HY016", kIrdTarget}, {"HY010", kSequence}});
      };
      return a.repeat ? repeatedFor(once) : once();
    }
    case Kind::kFree:
      return judge("SQLFreeHandle", odbcapi::SQLFreeHandle(typeOf(a.on), h.of(a.on)), typeOf(a.on), h.of(a.on));
    case Kind::kDisconnect:
      return judge("SQLDisconnect", odbcapi::SQLDisconnect(h.c), SQL_HANDLE_DBC, h.c, {{"08003", kNotOpen}});
    case Kind::kEndTran:
      return judge("SQLEndTran", odbcapi::SQLEndTran(typeOf(a.on), h.of(a.on), SQL_COMMIT), typeOf(a.on),
                   h.of(a.on), {{"25S02", kBusy}, {"08003", kNotOpen}});
    case Kind::kSetAttr: case Kind::kPrepare: case Kind::kHostError: case Kind::kDescText: return runSettingAction(a, h);
  }
  return answered(0, "no such call");
}

// Which of the two threads starts late in each round, and by how much: the
// calls meet at their start, a little into the other's work, and after it.
struct Delay {
  int a, b;  // microseconds
};
constexpr Delay kRounds[] = {{0, 0},    {0, 0},      {0, 50},     {50, 0},     {0, 300},    {300, 0},
                             {0, 1000}, {1000, 0},   {0, 3000},   {3000, 0},   {0, 15000},  {15000, 0}};
// The rounds of a row whose calls queue behind a long query.
constexpr int kQueuedRounds = 3;

class PairCalls : public SharedConnection {
 protected:
  void SetUp() override {
    SharedConnection::SetUp();
    // RL: ID 1 to kLobRows, C and V as valueOf(ID) has them; C is a LOB the
    // host hands out by locator.
    // W holds a row the long query looks at (on an empty table it would be
    // over at once), and keeps it.
    std::string sql = R"x("INSERT INTO W VALUES (-1, -1)", "CREATE TABLE RL (ID INTEGER, C CLOB(100000), V VARCHAR(40))")x";
    for (int id = 1; id <= kLobRows; ++id) {
      sql += ", \"INSERT INTO RL VALUES (" + std::to_string(id) + ", '" + valueOf(id) + "', '" + valueOf(id) + "')\"";
    }
    host.command(R"("cmd": "database", "sql": [)" + sql + "]");
  }

  // Fresh statements and descriptor, D's lock on the given side of S1's; a
  // record on each of S1, C and E.
  Handles fresh(Side side) {
    Handles h;
    h.e = env;
    h.c = dbc;
    if (side == Side::kAny) {
      EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &h.s1), SQL_SUCCESS);
      EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &h.s2), SQL_SUCCESS);
      EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, h.c, &h.d), SQL_SUCCESS);
    } else {
      placeApart(side, h);
      EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &h.s2), SQL_SUCCESS);
    }
    const SQLINTEGER kinds[] = {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC,
                                SQL_ATTR_IMP_PARAM_DESC};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(odbcapi::SQLGetStmtAttr(i < 4 ? h.s1 : h.s2, kinds[i % 4], &h.own[i], 0, nullptr), SQL_SUCCESS);
    }
    SQLULEN value = 0;
    EXPECT_EQ(odbcapi::SQLGetStmtAttr(h.s1, 12345, &value, 0, nullptr), SQL_ERROR);
    SQLCHAR info[64] = {};
    EXPECT_EQ(odbcapi::SQLGetInfo(h.c, 9999, info, sizeof info, nullptr), SQL_ERROR);
    SQLINTEGER attribute = 0;
    EXPECT_EQ(odbcapi::SQLGetEnvAttr(h.e, 12345, &attribute, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(odbcapi::SQLGetDescField(h.d, 1, 12345, &attribute, 0, nullptr), SQL_ERROR);
    return h;
  }

  // Whether descriptor d's lock lies below statement s's.
  bool lockBelow(SQLHANDLE d, SQLHANDLE s) {
    return std::less<const odbcRecursiveLock*>()(object<odbcObject>(d, kKindDesc).lock,
                                                 object<odbcObject>(s, kKindStmt).lock);
  }

  // S1 and D on C, D's lock on the given side of S1's, whatever the
  // allocator's habits: one places each new object above the last, another
  // anywhere. Descriptors and statements are made by turns until a pair lies
  // as asked (from the top of a heap, the first descriptor lies below the
  // first statement, the second above it); the others are freed before the
  // round. Should none lie so, the first pair is taken and the row says so.
  void placeApart(Side side, Handles& h) {
    constexpr int kTries = 32;
    std::vector<SQLHANDLE> statements, descriptors;
    auto found = [&] {
      for (SQLHANDLE s : statements) {
        for (SQLHANDLE d : descriptors) {
          if (lockBelow(d, s) == (side == Side::kBelow)) {
            h.s1 = s;
            h.d = d;
            return true;
          }
        }
      }
      return false;
    };
    for (int n = 0; n < kTries && !found(); ++n) {
      SQLHANDLE made = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, h.c, &made), SQL_SUCCESS);
      descriptors.push_back(made);
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &made), SQL_SUCCESS);
      statements.push_back(made);
    }
    if (h.s1 == SQL_NULL_HANDLE) {
      h.s1 = statements[0];
      h.d = descriptors[0];
    }
    for (SQLHANDLE s : statements) {
      if (s != h.s1) {
        EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s), SQL_SUCCESS);
      }
    }
    for (SQLHANDLE d : descriptors) {
      if (d != h.d) {
        EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, d), SQL_SUCCESS);
      }
    }
  }

  // Where the host's log ends now, and the cancels it logged from there on
  // (whole lines only): the log of the whole table is long to read again.
  std::streamoff logEnd() const {
    std::ifstream log(host.logPath(), std::ios::binary | std::ios::ate);
    return log ? static_cast<std::streamoff>(log.tellg()) : 0;
  }
  int cancelsSince(std::streamoff from) const {
    std::ifstream log(host.logPath(), std::ios::binary);
    log.seekg(from);
    int n = 0;
    for (std::string line; std::getline(log, line);) {
      if (!log.eof() && line.find("\"event\": \"cancel\"") != std::string::npos) ++n;
    }
    return n;
  }

  // The requests of the host's log from `from` on whose text holds `text`.
  int requestsSince(std::streamoff from, const std::string& text) const {
    std::ifstream log(host.logPath(), std::ios::binary);
    log.seekg(from);
    int n = 0;
    for (std::string line; std::getline(log, line);) {
      if (!log.eof() && line.find("\"event\": \"sql_request\"") != std::string::npos &&
          line.find(text) != std::string::npos) {
        ++n;
      }
    }
    return n;
  }

  // Until the host's log has a request whose text holds `text` from `from`
  // on, for a few seconds at most.
  void awaitRequest(std::streamoff from, const std::string& text) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (requestsSince(from, text) == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Until S1's call waits for the connection's queue or a lock, or a call
  // waits for S1 (for a few seconds at most).
  void awaitQueuedCall(SQLHSTMT s1) {
    RequestWatch& watch = watchOf(s1);
    awaitUntil([&] { return watch.callWaits() || watch.callsWaitingForObject() != 0; });
  }

  // What a cancel of S1's call that waited behind S2's long query left:
  // nothing of the call reached the host, and the insert stored no row.
  // Empty when all is well.
  std::string afterQueuedCancel(const Pair& p, const Handles& h, std::streamoff logBefore) {
    std::string wrong;
    const char* text = has(p, Kind::kQueuedSelect) || has(p, Kind::kQueuedBehindRowCount) ? kQueuedSelectText
                       : has(p, Kind::kQueuedInsert) ? kQueuedInsertText
                                                      : kQuery;
    if (const int sent = requestsSince(logBefore, text); sent != 0) {
      wrong += "S1's cancelled call reached the host " + std::to_string(sent) + " times; ";
    }
    const int mark = std::stoi(kQueuedMark);
    if (has(p, Kind::kQueuedInsert) && pairsInW(h.c).count({mark, mark}) != 0) {
      wrong += "the cancelled insert stored its row; ";
    }
    return wrong;
  }

  // Until the object has at least n references (for a few seconds at most).
  static void awaitReferences(const odbcObject& o, std::uint32_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (o.refCount.load() < n && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // What a cancel of S1 left where no request of S1's ran: the host was
  // asked to cancel nothing, the connection's next query (on a statement
  // of its own) runs to its end, and S1, where the round opened its
  // cursor, runs the query again. Empty when all is well.
  std::string afterIdleCancel(const Pair& p, const Handles& h, std::streamoff logBefore) {
    std::string wrong;
    if (const int sent = cancelsSince(logBefore); sent != 0) {
      wrong += "the host was sent " + std::to_string(sent) + " cancels; ";
    }
    if (has(p, Kind::kDisconnect)) return wrong;
    SQLHSTMT next = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &next) != SQL_SUCCESS) return wrong + "no next statement; ";
    const Result r = runStatement(next, CancelLog({}));
    if (r.answer != kOk) wrong += "the connection's next query: " + r.detail + "; ";
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, next);
    if (has(p, Kind::kCancelOpen) && !has(p, Kind::kFree)) {
      SQLCHAR* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery));
      if (odbcapi::SQLExecDirect(h.s1, text, SQL_NTS) != SQL_SUCCESS) {
        wrong += "S1's query after the cancel: " + allDiagnostics(SQL_HANDLE_STMT, h.s1);
      }
      odbcapi::SQLFreeStmt(h.s1, SQL_CLOSE);
    }
    return wrong;
  }

  // S1 with the query's cursor open, nothing fetched.
  void openCursorOnS1(const Handles& h) {
    EXPECT_EQ(odbcapi::SQLExecDirect(h.s1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS),
              SQL_SUCCESS)
        << allDiagnostics(SQL_HANDLE_STMT, h.s1);
  }
  // S1 in the dialogue of an insert whose first value is asked for in parts,
  // bound on S1's own parameter descriptor: SQLExecute and SQLParamData
  // have answered SQL_NEED_DATA.
  void beginDialogueOnS1(const Handles& h) {
    Buffers& b = *h.buffers;
    EXPECT_EQ(odbcapi::SQLBindParameter(h.s1, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.dialogueT, 0,
                                        &b.dialogueIndicator),
              SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLBindParameter(h.s1, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.dialogueI, 0,
                                        nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(prepare(h.s1, kInsert), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, h.s1);
    EXPECT_EQ(odbcapi::SQLExecute(h.s1), SQL_NEED_DATA) << allDiagnostics(SQL_HANDLE_STMT, h.s1);
    SQLPOINTER token = nullptr;
    EXPECT_EQ(odbcapi::SQLParamData(h.s1, &token), SQL_NEED_DATA) << allDiagnostics(SQL_HANDLE_STMT, h.s1);
  }

  // D attached to S1 (and S2) as their row or parameter descriptor, a copy of
  // what S1's own binds, and each statement's own binding the same buffers:
  // whichever descriptor a call meets (one copied over D included), the rows
  // land in the round's buffers.
  // A row whose S1 queues behind S2 without D leaves D to S2 alone.
  void attachUserDescriptor(Use use, bool toS1, bool toS2, const Handles& h) {
    Buffers& b = *h.buffers;
    for (int n = 0; n < kInsertRows; ++n) {
      b.t[n] = 1000 + n;
      b.i[n] = n;
    }
    for (SQLHSTMT s : {h.s1, h.s2}) {
      if (use == Use::kRow) {
        EXPECT_EQ(odbcapi::SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, &b.fetched[s == h.s1 ? 0 : 1], 0),
                  SQL_SUCCESS);
        EXPECT_EQ(bindQueryColumns(s, b), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, s);
      } else {
        const auto rows = reinterpret_cast<SQLPOINTER>(SQLULEN{kInsertRows});
        EXPECT_EQ(odbcapi::SQLSetStmtAttr(s, SQL_ATTR_PARAMSET_SIZE, rows, 0), SQL_SUCCESS);
        EXPECT_EQ(odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, b.t, 0, nullptr),
                  SQL_SUCCESS);
        EXPECT_EQ(odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, b.i, 0, nullptr),
                  SQL_SUCCESS);
      }
    }
    const int own = use == Use::kRow ? 0 : 1;
    EXPECT_EQ(odbcapi::SQLCopyDesc(h.own[own], h.d), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DESC, h.d);
    const SQLINTEGER role = use == Use::kRow ? SQL_ATTR_APP_ROW_DESC : SQL_ATTR_APP_PARAM_DESC;
    if (toS1) {
      EXPECT_EQ(odbcapi::SQLSetStmtAttr(h.s1, role, h.d, 0), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, h.s1);
    }
    if (toS2) {
      EXPECT_EQ(odbcapi::SQLSetStmtAttr(h.s2, role, h.d, 0), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, h.s2);
    }
  }

  template <class T>
  T& object(SQLHANDLE h, odbcKind kind) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return *static_cast<T*>(htoobj::resolve(handleValue(h), kind, rc));
  }

  // What the round left: nothing holds E or C but its creator, the handles
  // the calls freed are gone and the others are not. Frees what is left and
  // connects C again where it was disconnected. Empty when all is well.
  std::string endRound(const Pair& p, const Handles& h, const Result& ra, const Result& rb, const Result& rc) {
    std::string wrong;
    if (const auto n = object<odbcObject>(h.e, kKindEnv).refCount.load(); n != 1) {
      wrong += "E keeps " + std::to_string(n) + " references; ";
    }
    if (const auto n = object<odbcObject>(h.c, kKindDbc).refCount.load(); n != 1) {
      wrong += "C keeps " + std::to_string(n) + " references; ";
    }
    auto did = [&](Kind kind, On on) {
      return (p.a.kind == kind && p.a.on == on && ra.answer == kOk) ||
             (p.b.kind == kind && p.b.on == on && rb.answer == kOk) ||
             (p.c.kind == kind && p.c.on == on && rc.answer == kOk);
    };
    const bool disconnected = did(Kind::kDisconnect, On::kC);
    auto gone = [&](SQLSMALLINT type, SQLHANDLE handle, const std::string& name, bool freed) {
      const SQLRETURN freeing = odbcapi::SQLFreeHandle(type, handle);
      if (freed && freeing != SQL_INVALID_HANDLE) wrong += name + " was still there; ";
      if (!freed && freeing != SQL_SUCCESS) wrong += name + " freed: " + rcName(freeing) + "; ";
    };
    // What an allocation made went with the disconnect, whichever came
    // first, or is there to be freed.
    for (const Result* r : {&ra, &rb, &rc}) {
      if (r->made == SQL_NULL_HANDLE) continue;
      const bool statement = (r == &ra ? p.a : r == &rb ? p.b : p.c).on == On::kS1;
      gone(statement ? SQL_HANDLE_STMT : SQL_HANDLE_DESC, r->made,
           statement ? "the new statement" : "the new descriptor", disconnected);
    }
    gone(SQL_HANDLE_STMT, h.s1, "S1", disconnected || did(Kind::kFree, On::kS1));
    gone(SQL_HANDLE_STMT, h.s2, "S2", disconnected);
    // The disconnect frees the descriptors allocated on the connection too.
    gone(SQL_HANDLE_DESC, h.d, "D", disconnected || did(Kind::kFree, On::kD));
    if (disconnected || !wrong.empty() || ra.answer == 0 || rb.answer == 0 || rc.answer == 0) {
      if (!disconnected) odbcapi::SQLDisconnect(h.c);
      const SQLRETURN again = driverConnect(h.c, connectString(""));
      if (again != SQL_SUCCESS) {
        wrong += "C connected again: " + rcName(again) + " " + allDiagnostics(SQL_HANDLE_DBC, h.c);
      }
    }
    return wrong;
  }
};

TEST_F(PairCalls, EveryPairOfCallsOnOneConnectionsHandlesEndsWithAnAnswerODBCAllows) {
  const On S1 = On::kS1, S2 = On::kS2, C = On::kC, E = On::kE, D = On::kD;
  const Desc ard1 = Desc::kArd1, apd1 = Desc::kApd1, ird1 = Desc::kIrd1, ipd1 = Desc::kIpd1;
  const Desc ard2 = Desc::kArd2, apd2 = Desc::kApd2, ird2 = Desc::kIrd2, ipd2 = Desc::kIpd2, user = Desc::kUser;
  const Pair pairs[] = {
      // A query beside each call.
      {statement(S1), kOk, statement(S2), kOk},
      {statement(S1), kOk, diagnostics(S1), kOk},
      {statement(S1), kOk, diagnostics(C), kOk},
      {statement(S1), kOk, diagnostics(E), kOk},
      {statement(S1), kOk | kCancelled, cancel(), kOk},
      {statement(S2), kOk, cancel(), kOk},
      {statement(S1), kOk, copy(ard2, ard1), kOk | kSequence},
      {statement(S1), kOk, copy(ird1, ard2), kOk | kUnprepared | kSequence},
      {statement(S1), kOk, copy(ard1, user), kOk | kSequence},
      {statement(S1), kOk | kInvalid, freeHandle(S1), kOk},
      {statement(S1), kOk, freeHandle(D), kOk},
      {statement(S1), kOk | kInvalid, disconnect(), kOk},
      {statement(S2), kOk | kInvalid, disconnect(), kOk},
      {statement(S1), kOk, endTran(C), kOk | kBusy},
      {statement(S1), kOk, endTran(E), kOk | kBusy},
      // Diagnostics beside the calls on their handle or above it.
      {diagnostics(S1), kOk, diagnostics(S1), kOk},
      {diagnostics(C), kOk, diagnostics(E), kOk},
      {diagnostics(S1), kOk, cancel(), kOk},
      {diagnostics(S1), kOk, copy(ard1, ard2), kOk},
      {diagnostics(S1), kOk | kInvalid, freeHandle(S1), kOk},
      {diagnostics(S1), kOk | kInvalid, disconnect(), kOk},
      {diagnostics(C), kOk, disconnect(), kOk},
      {diagnostics(E), kOk, disconnect(), kOk},
      {diagnostics(S1), kOk, endTran(C), kOk | kBusy},
      {diagnostics(C), kOk, endTran(C), kOk | kBusy},
      {diagnostics(E), kOk, endTran(C), kOk},
      {diagnostics(S1), kOk, endTran(E), kOk | kBusy},
      {diagnostics(C), kOk, endTran(E), kOk | kBusy},
      {diagnostics(E), kOk, endTran(E), kOk | kBusy},
      // SQLCancel of S1, idle here: the host is asked to cancel nothing.
      {cancel(), kOk, cancel(), kOk},
      {cancel(), kOk, copy(ard1, ard2), kOk},
      {cancel(), kOk | kInvalid, freeHandle(S1), kOk},
      {cancel(), kOk | kInvalid, disconnect(), kOk},
      {cancel(), kOk, endTran(C), kOk | kBusy},
      {cancel(), kOk, endTran(E), kOk | kBusy},
      // SQLCopyDesc in opposite directions, and beside what frees or ends.
      {copy(ard1, ard2), kOk, copy(ard2, ard1), kOk},
      {copy(apd1, apd2), kOk, copy(apd2, apd1), kOk},
      {copy(ipd1, ipd2), kOk, copy(ipd2, ipd1), kOk},
      {copy(ird1, ard2), kUnprepared, copy(ird2, ard1), kUnprepared},
      {copy(ard1, ird2), kIrdTarget, copy(ard2, ird1), kIrdTarget},
      {copy(user, ard1), kOk, copy(ard1, user), kOk},
      {copy(ard1, ard2), kOk | kInvalid, freeHandle(S1), kOk},
      {copy(user, apd1), kOk | kInvalid, freeHandle(D), kOk},
      {copy(ard2, ard1), kOk | kInvalid, disconnect(), kOk},
      {copy(ard1, user), kOk | kInvalid, disconnect(), kOk},
      {copy(ard1, ard2), kOk, endTran(C), kOk | kBusy},
      {copy(ard1, ard2), kOk, endTran(E), kOk | kBusy},
      // SQLFreeHandle beside the rest.
      {freeHandle(S1), kOk, freeHandle(D), kOk},
      {freeHandle(S1), kOk | kInvalid, disconnect(), kOk},
      {freeHandle(D), kOk | kInvalid, disconnect(), kOk},
      {freeHandle(S1), kOk, endTran(C), kOk | kBusy},
      {freeHandle(D), kOk, endTran(C), kOk | kBusy},
      {freeHandle(S1), kOk, endTran(E), kOk | kBusy},
      // SQLDisconnect and SQLEndTran. The later of two disconnects finds C
      // closed: 08003, or success as for a connection never opened. A record
      // of SQLEndTran may be cleared by the other call on its handle before
      // it is read.
      {disconnect(), kOk | kNotOpen, disconnect(), kOk | kNotOpen},
      {disconnect(), kOk, endTran(C), kOk | kBusy | kNotOpen | kCleared},
      {disconnect(), kOk, endTran(E), kOk | kBusy},
      {endTran(C), kOk | kBusy | kCleared, endTran(C), kOk | kBusy | kCleared},
      {endTran(C), kOk | kBusy | kCleared, endTran(E), kOk | kBusy},
      {endTran(E), kOk | kBusy | kCleared, endTran(E), kOk | kBusy | kCleared},
      // D, attached to S1 and S2, under calls through either statement and
      // calls on D itself: freed while a statement works through it, bound
      // through both statements while its count changes, copied over. The
      // statement's lock comes before D's in every call, whichever way a
      // copy between S1's own descriptor and D goes and on whichever side
      // of S1's lock the round puts D's (sideOf).
      {fetchBound(S1), kOk, freeHandle(D), kOk},
      {insertBound(S1), kOk, freeHandle(D), kOk},
      {bindCols(S1), kOk, freeHandle(D), kOk},
      {bindCols(S1), kOk, bindCols(S2), kOk, setCount(), kOk},
      {fetchBound(S1), kOk, bindCols(S2), kOk, setCount(), kOk},
      {fetchBound(S1), kOk, copy(ard2, user), kOk, setCount(), kOk},
      {fetchBound(S1), kOk, copies(ard1, user), kOk},
      {fetchBound(S1), kOk, copies(user, ard1), kOk},
      {attach(S1), kOk, copies(ard1, user), kOk},
      {attach(S1), kOk, copies(user, ard1), kOk},
      {insertBound(S1), kOk, insertBound(S2), kOk},
      // An idle S1 shares D with S2, whose long call holds D: a cancel of S1
      // does its work all the same.
      {fetchBound(S2), kOk, cancelDialogue(), kOk},
      {fetchBound(S2), kOk, cancelCursor(), kOk},
      {insertBound(S2), kOk, cancelCursor(), kOk},
      // The same while work of the whole connection holds S1's lock, waiting
      // for D behind S2's long query: the cancel acts once it has S1.
      {longQuery(), kOk, setMaxRows(), kOk, cancelCursor(), kOk},
      {longQuery(), kOk, setMaxRows(), kOk, cancelDialogue(), kOk},
      // Beside short calls of another thread on S1, and beside a second
      // cancel whose close may be at the host.
      // A short call that comes in as the cancel is made may wait for it and
      // answer HY008, as ODBC lets it.
      {shortCalls(S1), kOk | kCancelled, cancelCursor(), kOk},
      // A call of S1 waiting behind S2's long query, for the connection's
      // work queue or for D, which S2's call holds: a cancel of S1 is back
      // at once and the call answers HY008 without anything of it sent.
      {longQuery(), kOk, queuedSelect(), kCancelled, cancelQueued(), kOk},
      {longQuery(), kOk, queuedInsert(), kCancelled, cancelQueued(), kOk},
      {longQuery(), kOk, statement(S1), kCancelled, cancelQueued(), kOk},
      // Behind a call of S1 that no cancel ends: a close waits for the queue
      // and the cancel for the close, which the host is never asked to
      // cancel; a query waiting for S1 behind S1's count waiting for D ends
      // with HY008, the cancel back at once.
      {longQuery(), kOk, queuedClose(), kOk, cancelClose(), kOk},
      {longQuery(), kOk, queuedFreeClose(), kOk, cancelClose(), kOk},
      {longQuery(), kOk, queuedBehindRowCount(), kCancelled, cancelQueued(), kOk},
      {shortCalls(S1), kOk | kCancelled, cancelDialogue(), kOk},
      {cancelOpen(), kOk, cancelOpen(), kOk},
      // A disconnect frees D once the calls on it have ended, and nothing is
      // made on C once it is closed.
      {fetchBound(S1), kOk | kInvalid, disconnect(), kOk},
      {setCount(), kOk | kInvalid, disconnect(), kOk},
      {diagnostics(D), kOk | kInvalid, disconnect(), kOk},
      {alloc(S1), kOk | kNotOpen, disconnect(), kOk},
      {alloc(D), kOk | kNotOpen, disconnect(), kOk},
      // Connection attributes that statements read, changed beside their
      // calls: each call reads one value of each, never one being written.
      {setAttr(2117), kOk, statement(S1), kOk},
      {setAttr(2119), kOk, statement(S1), kOk},
      {setAttr(SQL_ATTR_ACCESS_MODE), kOk, statement(S1), kOk},
      {setAttr(2109), kOk, statement(S1), kOk},
      {setAttr(2149), kOk, statement(S1), kOk},
      {setAttr(2108), kOk, statement(S2), kOk},
      {setAttr(2102), kOk, hostError(S1), kOk},
      {setAttr(SQL_ATTR_AUTOCOMMIT), kOk, prepareInsert(S1), kOk},
      // The reset's rollback is refused while the other call runs.
      {setAttr(SQL_ATTR_RESET_CONNECTION), kOk | kBusy, prepareInsert(S1), kOk},
      {setAttr(2100), kOk, prepareInsert(S1), kOk},
      {setAttr(2101), kOk, prepareInsert(S2), kOk},
      {setAttr(2147), kOk, descText(), kOk},
  };
  for (const Pair& p : pairs) {
    const std::string name = nameOf(p);
    const std::string label = "the pair " + name;
    Watchdog watchdog(label.c_str(), std::chrono::seconds(60));
    const Use use = useOf(p);
    // Each LOB value a fetch through D reads takes a while to come, so the
    // other calls meet the fetch between its columns.
    if (use != Use::kNone) host.command(R"("cmd": "database", "delay_ms": 2)");
    // The host's replies come in small pieces: a close stays at the host a
    // while after its request went.
    const bool closes = has(p, Kind::kQueuedClose) || has(p, Kind::kQueuedFreeClose);
    if (closes) {
      host.command(R"("cmd": "misbehave", "port": 8471, "action": "split", "count": 1, "segments": [1], "delay_ms": 1)");
    }
    // A connection of its own: a cancel the host keeps pending for the
    // connection's job ends nothing of the next row. The inserts through D
    // run in a transaction each round rolls back: the host commits no row.
    const bool inserts = use == Use::kParam;
    ASSERT_EQ(driverConnect(dbc, inserts ? baseString() + "CMT=2;" : connectString("")), SQL_SUCCESS)
        << allDiagnostics(SQL_HANDLE_DBC, dbc);
    if (inserts) {
      const auto off = reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF);
      ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, off, 0), SQL_SUCCESS);
    }
    int cancelsMade = 0;
    int round = 0;
    int dBelow = 0, dAbove = 0;  // rounds whose D had its lock below S1's, above it
    // A long query on S2 leads and the others queue behind it on D in turn:
    // the calls' order is set, so a few rounds show it.
    const bool queued = p.a.kind == Kind::kLongQuery;
    for (const Delay& delay : kRounds) {
      if (queued && round == kQueuedRounds) break;
      const Handles h = fresh(sideOf(p, round));
      ++round;
      // A cursor opens on S1's own descriptors; a dialogue begins once D is
      // attached (nothing is bound or attached in one).
      if (has(p, Kind::kCancelCursor) || has(p, Kind::kCancelOpen) || closes) openCursorOnS1(h);
      const bool s1Queues = has(p, Kind::kQueuedSelect) || has(p, Kind::kQueuedInsert) || closes;
      if (use != Use::kNone) attachUserDescriptor(use, !s1Queues, reachesS2(p), h);
      if (has(p, Kind::kCancelDialogue)) beginDialogueOnS1(h);
      h.shortCalls->running = has(p, Kind::kShortCalls);
      ++(lockBelow(h.d, h.s1) ? dBelow : dAbove);
      CancelLog cancels({h.s1, h.s2}, cancelsMade);
      const bool three = p.c.kind != Kind::kNone;
      StartLine line(three ? 3 : 2);
      Result ra, rb, rc = answered(kOk, "");
      // A long call through D leads: the others start once it is there.
      const bool led = p.a.kind == Kind::kFetchBound || p.a.kind == Kind::kInsertBound;
      // Each call that holds D, or waits for it, holds a reference of D's:
      // the second call starts once the long query holds D, the third once
      // the second waits for D too.
      const odbcObject& dObject = object<odbcObject>(h.d, kKindDesc);
      const std::uint32_t dAttached = dObject.refCount.load();
      const std::streamoff logBefore = logEnd();
      auto side = [&](const Action& a, int late, Result& out) {
        return std::thread([&, late] {
          line.arriveAndWait();
          if (led && &a != &p.a) h.cue->wait();
          if (queued && &a != &p.a) {
            // Behind the queue, S1's call holds no reference of D's: it
            // starts once the host runs S2's query, and the cancel once the
            // call waits.
            if (a.kind == Kind::kCancelQueued) {
              awaitQueuedCall(h.s1);
            } else if (a.kind == Kind::kCancelClose) {
              // The close, which starts as the host runs S2's query, has long
              // reached the queue.
              awaitRequest(logBefore, "TQZ_SLEEP");
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            } else if (s1Queues) {
              awaitRequest(logBefore, "TQZ_SLEEP");
            } else {
              awaitReferences(dObject, dAttached + (&a == &p.b ? 1 : 2));
            }
          }
          if (late > 0) std::this_thread::sleep_for(microseconds(late));
          out = run(a, h, cancels);
          if (&a == &p.a) {
            h.leadEnded->store(true);
            h.cue->give();
          }
        });
      };
      std::thread ta = side(p.a, delay.a, ra);
      std::thread tb = side(p.b, delay.b, rb);
      std::thread tc = three ? side(p.c, round % 2 ? delay.a : delay.b, rc) : std::thread();
      ta.join();
      tb.join();
      if (three) tc.join();
      cancelsMade = cancels.total();
      const std::string queuedLeft = has(p, Kind::kCancelQueued) ? afterQueuedCancel(p, h, logBefore) : "";
      const std::string idle = cancelsIdleS1(p) ? afterIdleCancel(p, h, logBefore) : "";
      if (inserts) {
        EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
      }
      const std::string left = endRound(p, h, ra, rb, rc) + queuedLeft + idle;
      if ((ra.answer & p.allowA) == 0 || (rb.answer & p.allowB) == 0 || (three && (rc.answer & p.allowC) == 0) ||
          !left.empty()) {
        ADD_FAILURE() << name << ", round " << round << ":\n  " << nameOf(p.a) << ": " << answerNames(ra.answer)
                      << " (" << ra.detail << "), allowed " << answerNames(p.allowA) << "\n  " << nameOf(p.b)
                      << ": " << answerNames(rb.answer) << " (" << rb.detail << "), allowed "
                      << answerNames(p.allowB)
                      << (three ? "\n  " + nameOf(p.c) + ": " + answerNames(rc.answer) + " (" + rc.detail +
                                      "), allowed " + answerNames(p.allowC)
                                : "")
                      << (left.empty() ? "" : "\n  after the round: " + left);
        break;
      }
    }
    // A copy between S1's own descriptor and D must have met D's lock below
    // S1's, where a rule by address alone would take D's first, or the row
    // proves nothing of the order; and the other order too where the
    // allocator can give it.
    if (copiesBetweenS1AndD(p)) {
      EXPECT_GT(dBelow, 0) << name << ": D's lock lay above S1's in every round";
      if (!kDescriptorsAlwaysBelow) {
        EXPECT_GT(dAbove, 0) << name << ": D's lock lay below S1's in every round";
      }
    }
    if (inserts) {
      // The attribute outlives the connect: the next row's connection commits its own work again.
      const auto on = reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON);
      EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, on, 0), SQL_SUCCESS);
    }
    EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
    if (use != Use::kNone) host.command(R"("cmd": "database", "delay_ms": 0)");
    if (closes) host.command(R"("cmd": "clear")");
  }
}

}  // namespace
}  // namespace connecttest

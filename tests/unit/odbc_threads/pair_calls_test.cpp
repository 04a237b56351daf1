// Two threads calling at once on the handles of one environment E, its
// connection C, C's statements S1 and S2 and a descriptor D of C's own: every
// pair of calls ODBC lets threads make there ends (a deadlock ends the
// process through the watchdog), and each call answers what ODBC allows it
// beside the other, whichever of the two gets there first. Each round starts
// both threads at once, one of them a little later in most rounds, on fresh
// statements and a fresh descriptor whose diagnostics (and C's and E's) hold
// a record, so that readers meet calls that clear them.
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "odbcapi_fetch.hpp"
#include "shared_connection.hpp"
#include "watchdog.hpp"

namespace connecttest {
namespace {

using std::chrono::microseconds;

constexpr const char* kQuery = "SELECT ID, V FROM R ORDER BY ID";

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
enum class Kind { kStatement, kDiagnostics, kCancel, kCopy, kFree, kDisconnect, kEndTran, kSetAttr, kPrepare, kHostError, kDescText };

struct Action {
  Kind kind;
  On on = On::kS1;
  Desc from = Desc::kUser, to = Desc::kUser;
  std::int32_t attribute = 0;  // of SQLSetConnectAttr
};

// SQLExecDirect of the query, SQLFetch and SQLGetData to the end, then
// SQLFreeStmt(SQL_CLOSE).
constexpr Action statement(On s) { return {Kind::kStatement, s}; }
// SQLGetDiagField and SQLGetDiagRec over every record, three times.
constexpr Action diagnostics(On h) { return {Kind::kDiagnostics, h}; }
constexpr Action cancel() { return {Kind::kCancel, On::kS1}; }
constexpr Action copy(Desc from, Desc to) { return {Kind::kCopy, On::kS1, from, to}; }
constexpr Action freeHandle(On h) { return {Kind::kFree, h}; }
constexpr Action disconnect() { return {Kind::kDisconnect, On::kC}; }
// SQLEndTran(SQL_COMMIT) on C or on E.
constexpr Action endTran(On h) { return {Kind::kEndTran, h}; }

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
    case Kind::kStatement: return "query on " + on;
    case Kind::kDiagnostics: return "diagnostics of " + on;
    case Kind::kCancel: return "SQLCancel S1";
    case Kind::kCopy: return std::string("SQLCopyDesc ") + descName(a.from) + "->" + descName(a.to);
    case Kind::kFree: return "SQLFreeHandle " + on;
    case Kind::kDisconnect: return "SQLDisconnect C";
    case Kind::kEndTran: return "SQLEndTran " + on;
    case Kind::kSetAttr: case Kind::kPrepare: case Kind::kHostError: case Kind::kDescText: return settingActionName(a);
  }
  return "?";
}

struct Pair {
  Action a;
  unsigned allowA;
  Action b;
  unsigned allowB;
};

std::string nameOf(const Pair& p) { return nameOf(p.a) + " | " + nameOf(p.b); }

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

// The handles of one round.
struct Handles {
  SQLHENV e = SQL_NULL_HANDLE;
  SQLHDBC c = SQL_NULL_HANDLE;
  SQLHSTMT s1 = SQL_NULL_HANDLE, s2 = SQL_NULL_HANDLE;
  SQLHDESC d = SQL_NULL_HANDLE;
  SQLHDESC own[8] = {};  // S1's ARD, APD, IRD, IPD, then S2's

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

// The query on the thread's own statement, every row compared with R.
Result runStatement(SQLHSTMT s, const CancelLog& cancels) {
  const Target t(s, &cancels);
  std::string why;
  auto failed = [&](const char* step, SQLRETURN rc, int mark, int cursorMark = -1) {
    if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, std::string(step) + " SQL_INVALID_HANDLE");
    const Outcome o = failedCall(t, step, rc, mark, why, cursorMark);
    return answered(o == Outcome::kCancelled ? unsigned{kCancelled} : 0u, why);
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

Result run(const Action& a, const Handles& h, CancelLog& cancels) {
  switch (a.kind) {
    case Kind::kStatement: return runStatement(h.of(a.on), cancels);
    case Kind::kDiagnostics: return readDiagnostics(typeOf(a.on), h.of(a.on));
    case Kind::kCancel: {
      const SQLRETURN rc = cancels.cancel(h.s1);
      if (rc == SQL_SUCCESS) return answered(kOk, "SQL_SUCCESS");
      if (rc == SQL_INVALID_HANDLE) return answered(kInvalid, "SQL_INVALID_HANDLE");
      return answered(0, rcName(rc) + " " + allDiagnostics(SQL_HANDLE_STMT, h.s1) +
                             allDiagnostics(SQL_HANDLE_DBC, h.c));
    }
    case Kind::kCopy:
      return judge("SQLCopyDesc", odbcapi::SQLCopyDesc(h.of(a.from), h.of(a.to)), SQL_HANDLE_DESC, h.of(a.to),
                   {{"HY007", kUnprepared}, {"HY016", kIrdTarget}, {"HY010", kSequence}});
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

class PairCalls : public SharedConnection {
 protected:
  // Fresh statements and descriptor; a record on each of S1, C and E.
  Handles fresh() {
    Handles h;
    h.e = env;
    h.c = dbc;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &h.s1), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h.c, &h.s2), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, h.c, &h.d), SQL_SUCCESS);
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
    return h;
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
  std::string endRound(const Pair& p, const Handles& h, const Result& ra, const Result& rb) {
    std::string wrong;
    if (const auto n = object<odbcObject>(h.e, kKindEnv).refCount.load(); n != 1) {
      wrong += "E keeps " + std::to_string(n) + " references; ";
    }
    if (const auto n = object<odbcObject>(h.c, kKindDbc).refCount.load(); n != 1) {
      wrong += "C keeps " + std::to_string(n) + " references; ";
    }
    auto did = [&](Kind kind, On on) {
      return (p.a.kind == kind && p.a.on == on && ra.answer == kOk) ||
             (p.b.kind == kind && p.b.on == on && rb.answer == kOk);
    };
    const bool disconnected = did(Kind::kDisconnect, On::kC);
    auto gone = [&](SQLSMALLINT type, SQLHANDLE handle, const char* name, bool freed, bool mayBeFreed) {
      const SQLRETURN rc = odbcapi::SQLFreeHandle(type, handle);
      if (freed && rc != SQL_INVALID_HANDLE) wrong += std::string(name) + " was still there; ";
      if (!freed && !mayBeFreed && rc != SQL_SUCCESS) wrong += std::string(name) + " freed: " + rcName(rc) + "; ";
    };
    gone(SQL_HANDLE_STMT, h.s1, "S1", disconnected || did(Kind::kFree, On::kS1), false);
    gone(SQL_HANDLE_STMT, h.s2, "S2", disconnected, false);
    // The disconnect may free the descriptors allocated on the connection.
    gone(SQL_HANDLE_DESC, h.d, "D", did(Kind::kFree, On::kD), disconnected);
    if (disconnected || !wrong.empty() || ra.answer == 0 || rb.answer == 0) {
      if (!disconnected) odbcapi::SQLDisconnect(h.c);
      const SQLRETURN rc = driverConnect(h.c, connectString(""));
      if (rc != SQL_SUCCESS) wrong += "C connected again: " + rcName(rc) + " " + allDiagnostics(SQL_HANDLE_DBC, h.c);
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
      {statement(S2), kOk | kCancelled, cancel(), kOk},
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
      // SQLCancel of S1, idle here.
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
    // A connection of its own: a cancel the host keeps pending for the
    // connection's job ends nothing of the next row.
    ASSERT_EQ(driverConnect(dbc, connectString("")), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
    int cancelsMade = 0;
    int round = 0;
    for (const Delay& delay : kRounds) {
      ++round;
      const Handles h = fresh();
      CancelLog cancels({h.s1, h.s2}, cancelsMade);
      StartLine line(2);
      Result ra, rb;
      auto side = [&](const Action& a, int late, Result& out) {
        return std::thread([&, late] {
          line.arriveAndWait();
          if (late > 0) std::this_thread::sleep_for(microseconds(late));
          out = run(a, h, cancels);
        });
      };
      std::thread ta = side(p.a, delay.a, ra);
      std::thread tb = side(p.b, delay.b, rb);
      ta.join();
      tb.join();
      cancelsMade = cancels.total();
      const std::string left = endRound(p, h, ra, rb);
      if ((ra.answer & p.allowA) == 0 || (rb.answer & p.allowB) == 0 || !left.empty()) {
        ADD_FAILURE() << name << ", round " << round << ":\n  " << nameOf(p.a) << ": " << answerNames(ra.answer)
                      << " (" << ra.detail << "), allowed " << answerNames(p.allowA) << "\n  " << nameOf(p.b)
                      << ": " << answerNames(rb.answer) << " (" << rb.detail << "), allowed "
                      << answerNames(p.allowB) << (left.empty() ? "" : "\n  after the round: " + left);
        break;
      }
    }
    EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, dbc);
  }
}

}  // namespace
}  // namespace connecttest

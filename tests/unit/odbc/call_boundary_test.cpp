// The one SQLRETURN rule, and the call boundary: an exception inside a call
// becomes HY001 or HY000 on the handle, with the call's locks released and
// its references dropped.
#include <functional>
#include <future>
#include <thread>

#include "lock_probe.hpp"
#include "odbc_boundary.hpp"
#include "odbc_test_util.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcmsgids.hpp"

namespace {

using namespace odbctest;

// Fixture for tests that arm the throw inside an entry point. The armed seam is not tied to a
// handle or a test object, so it has to be cleared explicitly.
class CallBoundary : public OdbcTest {
 protected:
  // A failed ASSERT leaves a test at once and can skip its own disarming. Clearing the seam before
  // the base class cleans up keeps both that cleanup and the next test from meeting an armed
  // throw.
  void TearDown() override {
    odbcboundary::setThrowInsideForTesting(nullptr, false);
    OdbcTest::TearDown();
  }
};

// The rows fix an order of precedence: a nonzero result is an error whatever the flags say, then
// no data or need data decides, then a stored record turns success into success with info.
TEST_F(CallBoundary, TheReturnCodeFollowsTheMethodResultAndTheListFlags) {
  SQLHANDLE env = allocEnv();
  // The list is filled directly rather than through failing calls, so each combination of result,
  // records and flags can be set up exactly.
  ERROR_LIST_INFO& list = object<ENVIRONMENT_INFO>(env).errList;
  struct Case {
    const char* what;
    // Any nonzero value means the method failed, even one that carries the warning bit.
    unsigned int result;
    unsigned int storedWarning;  // 0: none
    // A stored error does not by itself make the call fail: with a result of 0 it gives
    // SQL_SUCCESS_WITH_INFO.
    unsigned int storedError;    // 0: none
    std::uint8_t extraFlags;
    SQLRETURN expected;
    // Records in the list after odbcReturn has run, which may add one itself. A failure that
    // stored nothing goes from 0 records to 1, and one that stored only a warning from 1 to 2, so
    // SQL_ERROR never leaves the application without an error record.
    int records;
  } cases[] = {
      {"nothing", 0, 0, 0, 0, SQL_SUCCESS, 0},
      {"a warning", 0, 30002, 0, 0, SQL_SUCCESS_WITH_INFO, 1},
      {"an error stored but the method succeeded", 0, 0, 30041, 0, SQL_SUCCESS_WITH_INFO, 1},
      {"no data", 0, 0, 0, ERROR_LIST_INFO::kNoData, SQL_NO_DATA, 0},
      {"no data with a warning", 0, 30002, 0, ERROR_LIST_INFO::kNoData, SQL_NO_DATA, 1},
      {"need data", 0, 0, 0, ERROR_LIST_INFO::kNeedData, SQL_NEED_DATA, 0},
      {"need data with a warning", 0, 30002, 0, ERROR_LIST_INFO::kNeedData, SQL_NEED_DATA, 1},
      {"failed and stored", 30041, 0, 30041, 0, SQL_ERROR, 1},
      {"failed, stored nothing", 30041, 0, 0, 0, SQL_ERROR, 1},
      {"failed, stored only a warning", 30041, 30002, 0, 0, SQL_ERROR, 2},
      {"failed with the warning bit", odbcmsg::warning(30002), 0, 0, 0, SQL_ERROR, 1},
      {"failed with no data set", 30041, 0, 30041, ERROR_LIST_INFO::kNoData, SQL_ERROR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one list, so each depends on this clearing: a leftover kNoData, for example,
    // would change the result of the next row.
    list.yesclear();
    if (c.storedWarning) list.vstoreError(odbcmsg::warning(c.storedWarning));
    if (c.storedError) list.vstoreError(c.storedError);
    // Added with OR after the records are stored, so whatever storing them set in the flags is
    // kept.
    list.flags |= c.extraFlags;
    EXPECT_EQ(odbcReturn(list, c.result), c.expected);
    EXPECT_EQ(list.count(), c.records);
    // This must also hold in the rows where the method stored no error and odbcReturn had to
    // supply the record.
    if (c.expected == SQL_ERROR) {
      EXPECT_TRUE(list.errorStored);
    }
  }
  // The last row leaves an error behind; the list is emptied before the environment goes through a
  // real call again.
  list.yesclear();
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

// Whether another thread can take the object's lock now.
bool lockIsFree(odbcObject& o) { return odbctest::lockIsFree(*o.lock); }

// Each entry point, made to throw inside with its guards in place.
TEST_F(CallBoundary, AnExceptionInsideACallBecomesHY001OrHY000AndTheHandleStaysUsable) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  // The statement used by the statement rows. One row frees it, so the loop replaces it, and no
  // object reference to it is kept as is done for the environment and the connection.
  SQLHANDLE spare = alloc(SQL_HANDLE_STMT, dbc);
  auto& e = object<ENVIRONMENT_INFO>(env);
  auto& c = object<CONNECT_INFO>(dbc);
  // Each row runs twice per kind of exception: once with its seam armed, where it must fail, and
  // once without, where it must return its normal result.
  struct Call {
    // The name of the place that throws. Variants of one function can share a seam, as the three
    // SQLGetDiagRec rows do, while some wide variants have a seam of their own.
    const char* seam;
    // The diagnostic functions use 0 because they report failure only through the return code and
    // store no record about themselves.
    SQLSMALLINT type;  // where the record goes (0: none is stored)
    std::function<SQLRETURN()> run;
    // What the call gives once nothing throws (a statement that was never
    // prepared cannot execute: HY010).
    SQLRETURN after = SQL_SUCCESS;
  };
  // This variable receives attribute values and is also bound as a column and as a parameter. It
  // is declared outside the rows because a binding can outlast the call that made it.
  SQLINTEGER version = 0;
  SQLHANDLE out = SQL_NULL_HANDLE;
  // Room for the five characters of an SQLSTATE and the terminator, once for each of the three
  // character types.
  SQLCHAR state[6];
  SQLWCHAR wstate[6];
  wchar_t cstate[6];
  SQLINTEGER native = 0;
  SQLWCHAR cb3[] = {'c', 'b', '3', 0};
  SQLSMALLINT columns = 0;
  SQLLEN rows = 0;
  SQLINTEGER textLength = 0;
  SQLCHAR sql[] = "VALUES 1";
  wchar_t wsql[] = L"VALUES 1";
  // Written out character by character because a wide literal has type wchar_t, which need not be
  // the type or the width of SQLWCHAR.
  SQLWCHAR usql[] = {'V', 'A', 'L', 'U', 'E', 'S', ' ', '1', 0};
  // The lambdas capture by reference, so rows that name the spare statement see its replacement
  // after the SQLFreeHandle row has freed it. Rows without a fourth value expect SQL_SUCCESS on
  // the second run. SQLBulkOperations, SQLExecute and SQLNumParams expect SQL_ERROR, as the
  // statement is never prepared and has no open cursor.
  std::vector<Call> calls = {
      {"odbcapi.SQLSetEnvAttr", SQL_HANDLE_ENV,
       [&] { return odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(3), 0); }},
      {"odbcapi.SQLGetEnvAttr", SQL_HANDLE_ENV,
       [&] { return odbcapi::SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr); }},
      {"odbcapi.SQLAllocHandle", SQL_HANDLE_DBC, [&] { return tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &out); }},
      {"odbcapi.SQLFreeHandle", SQL_HANDLE_STMT, [&] { return odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, spare); }},
      {"odbcapi.SQLGetDiagRec", 0,
       [&] { return odbcapi::cow_SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, cstate, &native, nullptr, 0, nullptr); }},
      {"odbcapi.SQLGetDiagRec", 0,
       [&] { return odbcapi::SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, state, &native, nullptr, 0, nullptr); }},
      {"odbcapi.SQLGetDiagRec", 0,
       [&] { return odbcapi::SQLGetDiagRecW(SQL_HANDLE_ENV, env, 1, wstate, &native, nullptr, 0, nullptr); }},
      {"odbcapi.SQLGetDiagField", 0,
       [&] { return odbcapi::cow_SQLGetDiagField(SQL_HANDLE_ENV, env, 1, SQL_DIAG_NATIVE, &native, 0, nullptr); }},
      {"odbcapi.SQLGetDiagField", 0,
       [&] { return odbcapi::SQLGetDiagField(SQL_HANDLE_ENV, env, 1, SQL_DIAG_SQLSTATE, state, 6, nullptr); }},
      {"odbcapi.SQLGetDiagField", 0,
       [&] { return odbcapi::SQLGetDiagFieldW(SQL_HANDLE_ENV, env, 1, SQL_DIAG_SQLSTATE, wstate, 12, nullptr); }},
      {"odbcapi.SQLEndTran", SQL_HANDLE_ENV, [&] { return odbcapi::SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT); }},
      {"odbcapi.SQLDisconnect", SQL_HANDLE_DBC, [&] { return odbcapi::SQLDisconnect(dbc); }},
      {"odbcapi.SQLGetInfo", SQL_HANDLE_DBC,
       [&] { return odbcapi::cow_SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, cstate, sizeof cstate, nullptr); }},
      {"odbcapi.SQLGetInfo", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, state, sizeof state, nullptr); }},
      {"odbcapi.SQLGetInfoW", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLGetInfoW(dbc, SQL_DRIVER_ODBC_VER, wstate, sizeof wstate, nullptr); }},
      {"odbcapi.SQLSetConnectAttr", SQL_HANDLE_DBC,
       [&] { return odbcapi::cow_SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(0), 0); }},
      {"odbcapi.SQLSetConnectAttr", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(0), 0); }},
      {"odbcapi.SQLSetConnectAttrW", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLSetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(0), 0); }},
      {"odbcapi.SQLGetConnectAttr", SQL_HANDLE_DBC,
       [&] { return odbcapi::cow_SQLGetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, &version, 4, nullptr); }},
      {"odbcapi.SQLGetConnectAttr", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, &version, 4, nullptr); }},
      {"odbcapi.SQLGetConnectAttrW", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLGetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE, &version, 4, nullptr); }},
      {"odbcapi.SQLSetStmtAttr", SQL_HANDLE_STMT,
       [&] { return odbcapi::cow_SQLSetStmtAttr(spare, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"odbcapi.SQLSetStmtAttr", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLSetStmtAttr(spare, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"odbcapi.SQLSetStmtAttrW", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLSetStmtAttrW(spare, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"odbcapi.SQLGetStmtAttr", SQL_HANDLE_STMT,
       [&] { return odbcapi::cow_SQLGetStmtAttr(spare, SQL_ATTR_NOSCAN, &version, 4, nullptr); }},
      {"odbcapi.SQLGetStmtAttr", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLGetStmtAttr(spare, SQL_ATTR_NOSCAN, &version, 4, nullptr); }},
      {"odbcapi.SQLGetStmtAttrW", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLGetStmtAttrW(spare, SQL_ATTR_NOSCAN, &version, 4, nullptr); }},
      {"odbcapi.cow_SQLSetCursorName", SQL_HANDLE_STMT,
       [&] { return odbcapi::cow_SQLSetCursorName(spare, const_cast<wchar_t*>(L"cb1"), SQL_NTS); }},
      {"odbcapi.SQLSetCursorName", SQL_HANDLE_STMT,
       [&] {
         // A writable array is needed because a string literal does not convert to an SQLCHAR
         // pointer. It lives until the call returns.
         SQLCHAR cb2[] = "cb2";
         return odbcapi::SQLSetCursorName(spare, cb2, SQL_NTS);
       }},
      {"odbcapi.SQLSetCursorNameW", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLSetCursorNameW(spare, cb3, SQL_NTS); }},
      {"odbcapi.cow_SQLGetCursorName", SQL_HANDLE_STMT,
       [&] { return odbcapi::cow_SQLGetCursorName(spare, nullptr, 0, nullptr); }},
      {"odbcapi.SQLGetCursorName", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLGetCursorName(spare, nullptr, 0, nullptr); }},
      {"odbcapi.SQLGetCursorNameW", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLGetCursorNameW(spare, nullptr, 0, nullptr); }},
      {"odbcapi.SQLCancel", SQL_HANDLE_STMT, [&] { return odbcapi::SQLCancel(spare); }},
      {"odbcapi.SQLBulkOperations", SQL_HANDLE_STMT, [&] { return odbcapi::SQLBulkOperations(spare, SQL_ADD); },
       SQL_ERROR},
      {"odbcapi.SQLBindCol", SQL_HANDLE_STMT,
       [&] { return odbcapi::SQLBindCol(spare, 1, SQL_C_SLONG, &version, 0, nullptr); }},
      {"odbcapi.SQLNumResultCols", SQL_HANDLE_STMT, [&] { return odbcapi::SQLNumResultCols(spare, &columns); }},
      {"odbcapi.SQLRowCount", SQL_HANDLE_STMT, [&] { return odbcapi::SQLRowCount(spare, &rows); }},
      {"odbcapi.SQLFreeStmt", SQL_HANDLE_STMT, [&] { return odbcapi::SQLFreeStmt(spare, SQL_CLOSE); }},
      {"odbcapi.SQLFreeStmt", SQL_HANDLE_STMT, [&] { return odbcapi::SQLFreeStmt(spare, SQL_UNBIND); }},
      {"odbcapi.SQLFreeStmt", SQL_HANDLE_STMT, [&] { return odbcapi::SQLFreeStmt(spare, SQL_RESET_PARAMS); }},
      {"odbcapi.SQLBindParameter", SQL_HANDLE_STMT,
       [&] {
         // Parameter 1 is bound with no length indicator. The statement is not executed
         // successfully afterwards, so the bound variable is never sent.
         return odbcapi::SQLBindParameter(spare, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &version, 0,
                                          nullptr);
       }},
      {"odbcapi.SQLExecute", SQL_HANDLE_STMT, [&] { return odbcapi::SQLExecute(spare); }, SQL_ERROR},
      {"odbcapi.SQLNumParams", SQL_HANDLE_STMT, [&] { return odbcapi::SQLNumParams(spare, &columns); }, SQL_ERROR},
      {"odbcapi.SQLNativeSql", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLNativeSql(dbc, sql, SQL_NTS, nullptr, 0, &textLength); }},
      {"odbcapi.SQLNativeSql", SQL_HANDLE_DBC,
       [&] { return odbcapi::cow_SQLNativeSql(dbc, wsql, SQL_NTS, nullptr, 0, &textLength); }},
      {"odbcapi.SQLNativeSqlW", SQL_HANDLE_DBC,
       [&] { return odbcapi::SQLNativeSqlW(dbc, usql, SQL_NTS, nullptr, 0, &textLength); }},
  };
  // The two kinds of exception must stay distinguishable: running out of memory gives HY001,
  // anything else HY000.
  for (bool badAlloc : {true, false}) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(call.seam) + (badAlloc ? " bad_alloc" : " other"));
      // The list is rebuilt for every row, since earlier rows may have added to it or cleared it.
      // The diagnostic rows ask for record 1 of the environment and can succeed on their second
      // run only if it exists.
      e.errList.yesclear();
      e.errList.vstoreError(odbcmsg::kAttributeCannotBeSetNow);  // something for the diagnostic calls to read
      // Taken before the throw is armed. The failed call must leave the number of live objects as
      // it was: SQLAllocHandle may not leave a half-made statement behind, and SQLFreeHandle may
      // not have given the statement up already.
      const std::uint64_t inUse = htoobj::inUseCount();
      odbcboundary::setThrowInsideForTesting(call.seam, badAlloc);
      EXPECT_EQ(call.run(), SQL_ERROR);
      // Disarmed before anything is checked, because the second run goes through the same seam and
      // must get past it.
      odbcboundary::setThrowInsideForTesting(nullptr, false);
      EXPECT_EQ(htoobj::inUseCount(), inUse);
      // Locks released, references dropped.
      EXPECT_TRUE(lockIsFree(e));
      // The connection is probed in every row, also for calls on a statement or the environment,
      // so a lock taken on a parent or child along the way is noticed as well.
      EXPECT_TRUE(lockIsFree(c));
      // One reference is what an idle object holds. A call that threw after taking its own
      // reference and did not drop it would leave 2, and the object could then outlive its handle.
      EXPECT_EQ(e.refCount.load(), 1u);
      EXPECT_EQ(c.refCount.load(), 1u);
      if (call.type != 0) {
        // Chosen here rather than stored in the row, because the spare statement's handle changes
        // during the loop.
        SQLHANDLE where = call.type == SQL_HANDLE_ENV ? env : call.type == SQL_HANDLE_DBC ? dbc : spare;
        auto records = diagnostics(call.type, where);
        // Fatal, since the last element of an empty vector may not be read.
        ASSERT_FALSE(records.empty());
        // The last record is the one to look at: a list may still hold earlier records, such as
        // the one stored in the environment before the call.
        EXPECT_EQ(records.back().state, badAlloc ? "HY001" : "HY000");
      }
      // The handles work as before.
      EXPECT_EQ(call.run(), call.after);
      // The second run really allocated a statement. It is freed at once, so that it does not stay
      // behind as a child of the connection or add to the live objects in later rows.
      if (std::string(call.seam) == "odbcapi.SQLAllocHandle") {
        EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, out), SQL_SUCCESS);
      }
      // The second run freed the statement, and all later statement rows need a valid one, as does
      // the next pass over the table.
      if (std::string(call.seam) == "odbcapi.SQLFreeHandle") spare = alloc(SQL_HANDLE_STMT, dbc);
    }
  }
  // Children are freed before their parents, and each call must succeed, which shows that none of
  // the failures left a handle unusable.
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, spare), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

// The entry points that need the host fail here before and after; what
// matters is that the exception stays inside, with every lock released
// (the close takes the connection's lock as well as the statement's).
TEST_F(CallBoundary, PrepareAndCloseEntriesLetNoExceptionOut) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
  auto& c = object<CONNECT_INFO>(dbc);
  // This reference can be kept for the whole test because no row frees the statement.
  auto& s = object<STATEMENT_INFO>(stmt);
  // The same texts serve as SQL for prepare and execute and as table names for the catalog
  // functions, in one version for each character type the entry points take.
  SQLCHAR text[] = "SELECT 1 FROM T";
  wchar_t wide[] = L"SELECT 1 FROM T";
  SQLWCHAR utf16[] = {'V', 'A', 'L', 'U', 'E', 'S', ' ', '1', 0};
  SQLSMALLINT type = 0;
  // No row states a result for a run without the throw, as these calls fail without a host in
  // either case. The rows cover the prepare, execute, describe, close and catalog functions, most
  // of them in narrow, wchar_t and SQLWCHAR variants.
  const struct {
    const char* seam;
    std::function<SQLRETURN()> run;
  } calls[] = {
      {"odbcapi.SQLPrepare", [&] { return odbcapi::SQLPrepare(stmt, text, SQL_NTS); }},
      {"odbcapi.SQLPrepare", [&] { return odbcapi::cow_SQLPrepare(stmt, wide, SQL_NTS); }},
      {"odbcapi.SQLPrepareW", [&] { return odbcapi::SQLPrepareW(stmt, utf16, SQL_NTS); }},
      {"odbcapi.SQLExecDirect", [&] { return odbcapi::SQLExecDirect(stmt, text, SQL_NTS); }},
      {"odbcapi.SQLExecDirect", [&] { return odbcapi::cow_SQLExecDirect(stmt, wide, SQL_NTS); }},
      {"odbcapi.SQLExecDirectW", [&] { return odbcapi::SQLExecDirectW(stmt, utf16, SQL_NTS); }},
      {"odbcapi.SQLDescribeParam",
       [&] { return odbcapi::SQLDescribeParam(stmt, 1, &type, nullptr, nullptr, nullptr); }},
      {"odbcapi.SQLCloseCursor", [&] { return odbcapi::SQLCloseCursor(stmt); }},
      {"odbcapi.SQLColumns",
       [&] { return odbcapi::SQLColumns(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLColumns",
       [&] { return odbcapi::cow_SQLColumns(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLColumnsW",
       [&] { return odbcapi::SQLColumnsW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLStatistics",
       [&] { return odbcapi::SQLStatistics(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, SQL_INDEX_ALL, 0); }},
      {"odbcapi.SQLStatistics",
       [&] { return odbcapi::cow_SQLStatistics(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS, SQL_INDEX_ALL, 0); }},
      {"odbcapi.SQLStatisticsW",
       [&] { return odbcapi::SQLStatisticsW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS, SQL_INDEX_ALL, 0); }},
      {"odbcapi.SQLSpecialColumns",
       [&] { return odbcapi::SQLSpecialColumns(stmt, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, text, SQL_NTS,
                                               SQL_SCOPE_CURROW, SQL_NULLABLE); }},
      {"odbcapi.SQLSpecialColumns",
       [&] { return odbcapi::cow_SQLSpecialColumns(stmt, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, wide, SQL_NTS,
                                                   SQL_SCOPE_CURROW, SQL_NULLABLE); }},
      {"odbcapi.SQLSpecialColumnsW",
       [&] { return odbcapi::SQLSpecialColumnsW(stmt, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, utf16, SQL_NTS,
                                                SQL_SCOPE_CURROW, SQL_NULLABLE); }},
      {"odbcapi.SQLPrimaryKeys", [&] { return odbcapi::SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS); }},
      {"odbcapi.SQLPrimaryKeys",
       [&] { return odbcapi::cow_SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS); }},
      {"odbcapi.SQLPrimaryKeysW",
       [&] { return odbcapi::SQLPrimaryKeysW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS); }},
      {"odbcapi.SQLForeignKeys",
       [&] { return odbcapi::SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, nullptr, 0, nullptr, 0,
                                            nullptr, 0); }},
      {"odbcapi.SQLForeignKeys",
       [&] { return odbcapi::cow_SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS, nullptr, 0, nullptr, 0,
                                                nullptr, 0); }},
      {"odbcapi.SQLForeignKeysW",
       [&] { return odbcapi::SQLForeignKeysW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS, nullptr, 0, nullptr, 0,
                                             nullptr, 0); }},
      {"odbcapi.SQLProcedures", [&] { return odbcapi::SQLProcedures(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS); }},
      {"odbcapi.SQLProcedures",
       [&] { return odbcapi::cow_SQLProcedures(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS); }},
      {"odbcapi.SQLProceduresW",
       [&] { return odbcapi::SQLProceduresW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS); }},
      {"odbcapi.SQLProcedureColumns",
       [&] { return odbcapi::SQLProcedureColumns(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLProcedureColumns",
       [&] { return odbcapi::cow_SQLProcedureColumns(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLProcedureColumnsW",
       [&] { return odbcapi::SQLProcedureColumnsW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLTables",
       [&] { return odbcapi::SQLTables(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLTables",
       [&] { return odbcapi::cow_SQLTables(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLTablesW",
       [&] { return odbcapi::SQLTablesW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLTablePrivileges",
       [&] { return odbcapi::SQLTablePrivileges(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS); }},
      {"odbcapi.SQLTablePrivileges",
       [&] { return odbcapi::cow_SQLTablePrivileges(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS); }},
      {"odbcapi.SQLTablePrivilegesW",
       [&] { return odbcapi::SQLTablePrivilegesW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS); }},
      {"odbcapi.SQLColumnPrivileges",
       [&] { return odbcapi::SQLColumnPrivileges(stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLColumnPrivileges",
       [&] { return odbcapi::cow_SQLColumnPrivileges(stmt, nullptr, 0, nullptr, 0, wide, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLColumnPrivilegesW",
       [&] { return odbcapi::SQLColumnPrivilegesW(stmt, nullptr, 0, nullptr, 0, utf16, SQL_NTS, nullptr, 0); }},
      {"odbcapi.SQLGetTypeInfo", [&] { return odbcapi::SQLGetTypeInfo(stmt, SQL_ALL_TYPES); }},
      {"odbcapi.SQLGetTypeInfo", [&] { return odbcapi::cow_SQLGetTypeInfo(stmt, SQL_CHAR); }},
      {"odbcapi.SQLGetTypeInfoW", [&] { return odbcapi::SQLGetTypeInfoW(stmt, SQL_VARCHAR); }},
  };
  for (bool badAlloc : {true, false}) {
    for (const auto& call : calls) {
      SCOPED_TRACE(std::string(call.seam) + (badAlloc ? " bad_alloc" : " other"));
      odbcboundary::setThrowInsideForTesting(call.seam, badAlloc);
      // SQL_ERROR alone proves little here, since the call would fail without the exception too.
      // The SQLSTATE checked below shows that the thrown exception was the cause.
      EXPECT_EQ(call.run(), SQL_ERROR);
      // The seam is cleared before the handles are examined, so that nothing used for the checks
      // can throw.
      odbcboundary::setThrowInsideForTesting(nullptr, false);
      EXPECT_TRUE(lockIsFree(s));
      // Closing a cursor locks the connection after the statement, so an exception in between must
      // release both; checking the statement alone would miss half of that.
      EXPECT_TRUE(lockIsFree(c));
      // As above, 1 is the idle count: the call's own references to the statement and to its
      // connection must both be gone.
      EXPECT_EQ(s.refCount.load(), 1u);
      EXPECT_EQ(c.refCount.load(), 1u);
      auto records = diagnostics(SQL_HANDLE_STMT, stmt);
      // Fatal, because the next check reads the last record.
      ASSERT_FALSE(records.empty());
      // The record must be on the statement, the handle the application passed, even if the
      // exception arose while the connection was in use.
      EXPECT_EQ(records.back().state, badAlloc ? "HY001" : "HY000");
    }
  }
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

TEST_F(CallBoundary, AnExceptionWhileAllocatingAnEnvironmentLeavesNothingBehind) {
  // Compared after the failure, to show that an environment object created before the throw was
  // given back.
  const std::uint64_t inUse = htoobj::inUseCount();
  // Preset to something other than null, so that the check below proves the call itself stored
  // SQL_NULL_HANDLE and did not merely leave the variable alone.
  SQLHANDLE env = reinterpret_cast<SQLHANDLE>(1);
  odbcboundary::setThrowInsideForTesting("odbcapi.SQLAllocHandle", true);
  // There is no parent handle here and no new one either, so the application has nothing to ask
  // for diagnostics, and only the return code is checked.
  EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_ERROR);
  EXPECT_EQ(env, static_cast<SQLHANDLE>(SQL_NULL_HANDLE));
  EXPECT_EQ(htoobj::inUseCount(), inUse);
  // With no parent object to probe, the shared placeholder is checked instead. A lock left held
  // there would affect later calls on other handles too.
  EXPECT_TRUE(lockIsFree(htoobj::placeholder()));
  // The probe has to run on another thread: trying a lock that the calling thread already holds is
  // undefined for a plain mutex, and succeeds for a recursive one, which would hide the leak. The
  // async policy forces a real thread, where a deferred task would run on this one inside get. A
  // lock obtained is released again, so the probe leaves no trace.
  EXPECT_TRUE(std::async(std::launch::async, [] {
                if (!htoobj::fast_().try_lock()) return false;
                htoobj::fast_().unlock();
                return true;
              }).get());
}

}  // namespace

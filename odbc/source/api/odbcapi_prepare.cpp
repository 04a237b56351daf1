// The statement entry points of prepare and direct execution: SQLPrepare and
// SQLExecDirect in their three text forms, SQLNumResultCols,
// SQLDescribeParam, SQLRowCount, SQLFreeStmt and SQLCloseCursor.
#include <mutex>
#include <string>

#include "frame/odbc_boundary.hpp"
#include "frame/odbc_entry.hpp"
#include "statements/odbc_stmtlock.hpp"
#include "frame/odbcapi.hpp"
#include "api/odbcapi_forms.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcapi {
namespace {

using odbcforms::Form;

// The result origin of a statement the application prepared or executed,
// and of the two procedure catalog results.
constexpr std::uint16_t kOriginApplication = 1;
// Result origins held in req.subKind; rowCountOf answers -1 for this one and the next, before its
// general rule for other origins can apply.
constexpr std::uint16_t kOriginProcedures = 8;
constexpr std::uint16_t kOriginProcedureColumns = 9;

// A stored warning is no failure of the call.
unsigned int failureOnly(unsigned int rc) { return odbcmsg::isWarning(rc) ? 0 : rc; }

// Records the message on the handle's own list and hands back what fail returns, so a lambda can
// refuse a call in one expression.
unsigned int store(ERROR_LIST_INFO& list, unsigned int id) {
  return list.fail(id);
}

// Shared body of the six prepare and execute entry points. The text is converted inside the handle
// entry, so a text that cannot be taken is reported on this statement's error list.
SQLRETURN prepareOrRun(const char* name, Form form, SQLHSTMT stmt, const void* text, SQLLEN length,
                       bool direct) noexcept {
  return odbcentry::call(name, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    std::wstring wide;
    if (!odbcforms::take(form, text, length, wide)) return odbcforms::refuse(form, s.errList);
    // A length that counted the terminator does not send it.
    if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
    // Cleared for both paths, but only once the text has been taken: a refused text leaves the
    // flags as the previous call set them.
    s.req.servingCatalog = false;
    s.req.catalogResult = false;
    // Direct execution gets its length in characters, while prepare below gets bytes: with a
    // 4-byte wchar_t, "SELECT 1" goes as 8 here and as 32 there. An empty text goes on as a null
    // pointer with length 0, so execDirect has to judge it.
    if (direct) return failureOnly(s.execDirect(wide.empty() ? nullptr : wide.data(), wide.size()));
    // An empty text, or one that was only a terminator, is refused before the prepared flag is
    // touched, so the statement keeps the flags of its earlier preparation.
    if (wide.empty()) return store(s.errList, odbcmsg::kInvalidBufferLength);
    if (!s.IsStmtPrepareable()) return odbcmsg::kInvalidCursorState;
    // Dropped only after the state check has passed and before prepare runs, so the earlier text's
    // flags are not still set when the new one is prepared.
    s.req.prepared = false;
    s.req.execDirect = false;
    return failureOnly(s.prepare(wide.data(), wide.size() * sizeof(wchar_t), false));
  });
}

// The row count SQLRowCount reports: -1 where the statement has none to give.
SQLLEN rowCountOf(const STATEMENT_INFO& s) {
  const auto kind = static_cast<std::uint32_t>(s.statementKind);
  // Has to come before the next test: a call is not a select either, and would otherwise report
  // rowsAffected. A call without result sets does fall through to that count.
  if (kind == sqlkind::kCall && s.callWithResultSets) return -1;
  // An update that changed 12 rows reports 12 here; everything below this line deals with selects
  // only.
  if (kind != sqlkind::kSelect) return static_cast<SQLLEN>(s.req.rowsAffected);
  const std::uint16_t origin = s.req.subKind;
  // Tested before the comparison with kOriginApplication, because 8 and 9 differ from 1 as well
  // and would be given a row count there.
  if (origin == kOriginProcedures || origin == kOriginProcedureColumns) return -1;
  if (origin != kOriginApplication) return s.rowCountValue();
  // From here on the select is the application's own, and the cursor type decides whether a count
  // can be given.
  if (s.cursorType == SQL_CURSOR_STATIC) return s.rowCountValue();
  // A dynamic cursor gives a count only when all three conditions hold; with cursorSensitivitySet
  // true, or the connection option at another value than 1, the answer is -1.
  if (s.cursorType == SQL_CURSOR_DYNAMIC && !s.cursorSensitivitySet && s.settings().opt.CURSORSENSITIVITY == 1) {
    return s.rowCountValue();
  }
  return -1;
}

// SQLCloseCursor and SQLFreeStmt(SQL_CLOSE): the connection's lock, then the
// statement's, so a close waits for every call in progress on the
// connection (never while holding the handle table).
SQLRETURN closeStatement(const char* name, SQLHSTMT stmt, bool cursorRequired) noexcept {
  return odbcstmtlock::underConnection(name, stmt, [&](STATEMENT_INFO& s) -> unsigned int {
    // Only SQLCloseCursor insists on an open result. SQLFreeStmt with SQL_CLOSE skips this test
    // and reaches closeCursor in any state, so closing twice is not refused here.
    if (cursorRequired && s.state < STATEMENT_INFO::kResultOpen) return store(s.errList, odbcmsg::kInvalidCursorState);
    return failureOnly(s.closeCursor(0xF1));
  });
}

}  // namespace

SQLRETURN cow_SQLPrepare(SQLHSTMT stmt, wchar_t* text, SQLINTEGER length) noexcept {
  return prepareOrRun("odbcapi.SQLPrepare", Form::Wide, stmt, text, length, false);
}
SQLRETURN SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) noexcept {
  return prepareOrRun("odbcapi.SQLPrepare", Form::Narrow, stmt, text, length, false);
}
SQLRETURN SQLPrepareW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) noexcept {
  return prepareOrRun("odbcapi.SQLPrepareW", Form::Utf16, stmt, text, length, false);
}
SQLRETURN cow_SQLExecDirect(SQLHSTMT stmt, wchar_t* text, SQLINTEGER length) noexcept {
  return prepareOrRun("odbcapi.SQLExecDirect", Form::Wide, stmt, text, length, true);
}
SQLRETURN SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) noexcept {
  return prepareOrRun("odbcapi.SQLExecDirect", Form::Narrow, stmt, text, length, true);
}
SQLRETURN SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) noexcept {
  return prepareOrRun("odbcapi.SQLExecDirectW", Form::Utf16, stmt, text, length, true);
}

// The count is the number of records in the statement's implementation row descriptor, so a
// descriptor without records gives 0.
SQLRETURN SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) noexcept {
  return odbcentry::call("odbcapi.SQLNumResultCols", stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Checked inside the entry rather than before it, so that the error can be recorded on the
    // statement.
    if (count == nullptr) return store(s.errList, odbcmsg::kInvalidNullPointer);
    *count = static_cast<SQLSMALLINT>(s.ird().records.count);
    return 0;
  });
}

SQLRETURN SQLDescribeParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                           SQLSMALLINT* digits, SQLSMALLINT* nullable) noexcept {
  return odbcentry::call("odbcapi.SQLDescribeParam", stmt, kKindStmt, [&](odbcObject& object) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "parameter number is " << toDec(number) << std::endl;
    }
    // describeParam writes through references, so each output pointer the caller left null is
    // replaced by one of these locals and its value is dropped.
    SQLSMALLINT localType = 0, localDigits = 0, localNullable = 0;
    SQLULEN localSize = 0;
    return static_cast<STATEMENT_INFO&>(object).describeParam(
        number, type != nullptr ? *type : localType, size != nullptr ? *size : localSize,
        digits != nullptr ? *digits : localDigits, nullable != nullptr ? *nullable : localNullable);
  });
}

SQLRETURN SQLRowCount(SQLHSTMT stmt, SQLLEN* count) noexcept {
  return odbcentry::call("odbcapi.SQLRowCount", stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // A null pointer is an error here, unlike the optional outputs of SQLDescribeParam, because
    // the count is all this call returns.
    if (count == nullptr) return store(s.errList, odbcmsg::kInvalidNullPointer);
    *count = rowCountOf(s);
    return 0;
  }, odbcentry::Cancel::kNever);
}

SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) noexcept {
  switch (option) {
    case SQL_CLOSE:
      // Closing goes through the connection's lock, whereas the unbind and reset options below use
      // the ordinary statement entry.
      return closeStatement("odbcapi.SQLFreeStmt", stmt, false);
    case SQL_UNBIND:
      return odbcentry::call(
          "odbcapi.SQLFreeStmt", stmt, kKindStmt,
          [&](odbcObject& object) { return static_cast<STATEMENT_INFO&>(object).unbind(); }, odbcentry::Cancel::kNever);
    case SQL_RESET_PARAMS:
      return odbcentry::call(
          "odbcapi.SQLFreeStmt", stmt, kKindStmt,
          [&](odbcObject& object) { return static_cast<STATEMENT_INFO&>(object).resetParams(); },
          odbcentry::Cancel::kNever);
    case SQL_DROP:
      // Statements are freed by SQLFreeHandle.
      return SQL_SUCCESS;
    default:
      // An unknown option still enters through the handle, so the error lands on the statement's
      // list.
      return odbcentry::call("odbcapi.SQLFreeStmt", stmt, kKindStmt, [&](odbcObject& object) {
        return store(static_cast<STATEMENT_INFO&>(object).errList, odbcmsg::kInvalidAttribute);
      }, odbcentry::Cancel::kNever);
  }
}

SQLRETURN SQLCloseCursor(SQLHSTMT stmt) noexcept { return closeStatement("odbcapi.SQLCloseCursor", stmt, true); }

}  // namespace odbcapi

// Binding parameters and executing prepared statements: SQLBindParameter,
// SQLExecute and SQLNumParams. None takes text, so each has one form.
#include "odbc_entry.hpp"
#include "odbcapi.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

namespace odbcapi {

SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER data,
                           SQLLEN bufferLength, SQLLEN* strLenOrInd) noexcept {
  return odbcentry::call("odbcapi.SQLBindParameter", stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Only these three C types are refused here; a negative length with another type, SQL_C_LONG
    // for example, goes on to bindParam as given.
    if (bufferLength < 0 && (cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY)) {
      s.errList.vstoreError(odbcmsg::kInvalidBufferLength, static_cast<long>(bufferLength));
      return odbcmsg::kInvalidBufferLength;
    }
    // The indicator pointer is reinterpreted, not converted, so SQLLEN and long must have the same
    // width.
    return s.bindParam(parameter, ioType, cType, sqlType, static_cast<unsigned long>(columnSize), decimalDigits,
                       data, static_cast<long>(bufferLength), reinterpret_cast<long*>(strLenOrInd));
  });
}

SQLRETURN SQLExecute(SQLHSTMT stmt) noexcept {
  return odbcentry::call("odbcapi.SQLExecute", stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Only a statement SQLPrepare prepared runs again; one run directly
    // was never prepared for the application.
    if (s.state < STATEMENT_INFO::kPrepared || !s.req.prepared || s.req.execDirect) {
      // A pool reset leads here too: releaseStatement clears req.prepared, so the application must
      // prepare again.
      s.errList.vstoreError(odbcmsg::kFunctionSequence);
      return odbcmsg::kFunctionSequence;
    }
    return s.odbcExecute();
  });
}

SQLRETURN SQLNumParams(SQLHSTMT stmt, SQLSMALLINT* count) noexcept {
  return odbcentry::call("odbcapi.SQLNumParams", stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Tests the state alone, so unlike SQLExecute it does not turn a statement away for having
    // been run directly.
    if (s.state < STATEMENT_INFO::kPrepared) {
      s.errList.vstoreError(odbcmsg::kFunctionSequence);
      return odbcmsg::kFunctionSequence;
    }
    // A null count still succeeds, with nothing written. The narrowing to SQLSMALLINT keeps counts
    // up to 32767 exact.
    if (count != nullptr) *count = static_cast<SQLSMALLINT>(s.req.markerCount);
    // Unsigned because the lambda's return type is deduced and must match the error return's.
    return 0u;
  });
}

}  // namespace odbcapi

// Binding parameters and executing prepared statements: SQLBindParameter,
// SQLExecute and SQLNumParams. None takes text, so each has one form.
#include "frame/odbc_entry.hpp"
#include "api/odbcapi_argtrace.hpp"
#include "frame/odbcapi.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {

namespace {

SQLRETURN bindParameter(const char* name, SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                        SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                        SQLPOINTER data, SQLLEN bufferLength, SQLLEN* strLenOrInd) noexcept {
  return odbcentry::call(name, stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // The flag is cleared before the length is checked, so a refused call leaves it cleared as
    // well.
    s.req.servingCatalog = false;
    // A negative length is refused only for character and binary buffers. ODBC ignores the buffer
    // length for C types of fixed size, so there it passes.
    if (bufferLength < 0 && (cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY)) {
      return s.errList.fail(odbcmsg::kInvalidBufferLength, static_cast<long>(bufferLength));
    }
    // The pointer cast needs SQLLEN and long to have the same width. In ODBC, data and the
    // indicator are read when the statement is executed, so the application must keep both alive
    // until then.
    return s.bindParam(parameter, ioType, cType, sqlType, static_cast<unsigned long>(columnSize), decimalDigits,
                       data, static_cast<long>(bufferLength), reinterpret_cast<long*>(strLenOrInd));
  }, odbcentry::Cancel::kNever);
}

}  // namespace

SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER data,
                           SQLLEN bufferLength, SQLLEN* strLenOrInd) noexcept {
  static const char* const kName = "odbcapi.SQLBindParameter";
  // The arguments are traced inside this outer guard, before bindParameter makes the entry call,
  // so a call that is refused there has already had its arguments traced.
  return odbcboundary::guarded(kName, stmt, kKindStmt, [&] {
    odbcargtrace::pointer("> hstmt: ", static_cast<const void*>(stmt));
    odbcargtrace::number("> ParameterNumber: ", parameter);
    odbcargtrace::paramType("> InputOutputType: ", ioType);
    odbcargtrace::cType("> ValueType: ", cType);
    odbcargtrace::sqlType("> ParameterType: ", sqlType);
    odbcargtrace::number("> ColumnSize: ", static_cast<unsigned long long>(columnSize));
    odbcargtrace::number("> DecimalDigits: ", decimalDigits);
    odbcargtrace::pointer("> ParameterValuePtr: ", static_cast<const void*>(data));
    odbcargtrace::number("> BufferLength: ", static_cast<long long>(bufferLength));
    odbcargtrace::pointer("> StrLen_or_IndPtr: ", static_cast<const void*>(strLenOrInd));
    return bindParameter(kName, stmt, parameter, ioType, cType, sqlType, columnSize, decimalDigits, data,
                         bufferLength, strLenOrInd);
  });
}

SQLRETURN SQLExecute(SQLHSTMT stmt) noexcept {
  return odbcentry::call("odbcapi.SQLExecute", stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // As in bindParameter, this is cleared ahead of the sequence check and holds even if the call
    // fails.
    s.req.servingCatalog = false;
    // Only a statement SQLPrepare prepared runs again; one run directly
    // was never prepared for the application.
    if (s.state < STATEMENT_INFO::kPrepared || !s.req.prepared || s.req.execDirect) {
      // The state alone does not settle it: a statement that was run directly can have a state
      // past kPrepared, and the two request flags tell it apart.
      return s.errList.fail(odbcmsg::kFunctionSequence);
    }
    return s.odbcExecute();
  });
}

SQLRETURN SQLNumParams(SQLHSTMT stmt, SQLSMALLINT* count) noexcept {
  return odbcentry::call("odbcapi.SQLNumParams", stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Only the state is asked here, without the request flags that SQLExecute also looks at.
    if (s.state < STATEMENT_INFO::kPrepared) {
      return s.errList.fail(odbcmsg::kFunctionSequence);
    }
    // A null count is no error: the call succeeds and writes nothing.
    if (count != nullptr) *count = static_cast<SQLSMALLINT>(s.req.markerCount);
    // The suffix matters: the lambda names no return type, so this value must have the same type
    // as the one fail() returns.
    return 0u;
  });
}

}  // namespace odbcapi

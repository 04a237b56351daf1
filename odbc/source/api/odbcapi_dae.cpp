// The data-at-execution dialogue: SQLParamData and SQLPutData. Neither takes
// text of its own, so the plain and cow_ forms behave alike.
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {
namespace {

SQLRETURN paramData(SQLHSTMT stmt, SQLPOINTER* token) noexcept {
  return odbcentry::call("odbcapi.SQLParamData", stmt, kKindStmt, [&](odbcObject& object) {
    void* next = nullptr;
    const unsigned int rc = static_cast<STATEMENT_INFO&>(object).paramData(next);
    if (token != nullptr) *token = next;
    return rc;
  });
}

// A part the statement refuses ends the dialogue, as the driver manager
// ends it after a failed SQLPutData: the statement does not run, nothing is
// stored, and it stands as before its execute.
SQLRETURN putData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) noexcept {
  return odbcentry::call("odbcapi.SQLPutData", stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    const unsigned int rc = s.putData(data, length);
    if (rc != 0 && !odbcmsg::isWarning(rc) && s.awaitingData()) s.endDataAtExec();
    return rc;
  });
}

}  // namespace

SQLRETURN SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) noexcept { return paramData(stmt, token); }
SQLRETURN cow_SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) noexcept { return paramData(stmt, token); }
SQLRETURN SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) noexcept { return putData(stmt, data, length); }
SQLRETURN cow_SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) noexcept {
  return putData(stmt, data, length);
}

}  // namespace odbcapi

// SQLSetStmtAttr and SQLGetStmtAttr in their three forms. No statement
// attribute carries text, so the forms differ only in their trace name.
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {
namespace {

// Shared body of the three set forms. A descriptor attribute given with a null value does not take
// the attach path; it goes on to setAttr like any other attribute.
SQLRETURN setStmtAttr(const char* name, SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                      SQLINTEGER length) noexcept {
  // Attaching a user descriptor resolves it before the statement's lock.
  if ((attribute == SQL_ATTR_APP_ROW_DESC || attribute == SQL_ATTR_APP_PARAM_DESC ||
       attribute == SQL_ATTR_IMP_PARAM_DESC) &&
      value != nullptr)
    return attachStatementDescriptor(stmt, attribute, value);
  // Reached only when no descriptor is attached, so the attach call above is never made from
  // inside this entry.
  return odbcentry::call(name, stmt, kKindStmt, [&](odbcObject& object) {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    return s.setAttr(attribute, value, length, s.errList);
  }, odbcentry::Cancel::kNever);
}

// Shared body of the three get forms. The value is written by getAttr straight into the caller's
// buffer, while the length passes through a local first.
SQLRETURN getStmtAttr(const char* name, SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                      SQLINTEGER bufferLength, SQLINTEGER* length) noexcept {
  return odbcentry::call(name, stmt, kKindStmt, [&](odbcObject& object) {
    // getAttr needs a long to write to, but the caller's length is an SQLINTEGER and may be null.
    long outLength = 0;
    const unsigned int rc = static_cast<STATEMENT_INFO&>(object).getAttr(attribute, value, bufferLength, outLength);
    // The length is stored when rc is 0 or a warning; after a real failure the caller's variable
    // keeps its old value.
    if (length != nullptr && !(rc != 0 && !odbcmsg::isWarning(rc))) *length = static_cast<SQLINTEGER>(outLength);
    // A warning is returned as it is, not turned into 0 as the prepare and execute calls do.
    return rc;
  }, odbcentry::Cancel::kNever);
}

}  // namespace

SQLRETURN cow_SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept {
  return setStmtAttr("odbcapi.SQLSetStmtAttr", stmt, attribute, value, length);
}
SQLRETURN SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept {
  return setStmtAttr("odbcapi.SQLSetStmtAttr", stmt, attribute, value, length);
}
// Only this form has a trace name of its own; the two set forms above share one, so a trace does
// not tell them apart.
SQLRETURN SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept {
  return setStmtAttr("odbcapi.SQLSetStmtAttrW", stmt, attribute, value, length);
}
SQLRETURN cow_SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                             SQLINTEGER* length) noexcept {
  return getStmtAttr("odbcapi.SQLGetStmtAttr", stmt, attribute, value, bufferLength, length);
}
SQLRETURN SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                         SQLINTEGER* length) noexcept {
  return getStmtAttr("odbcapi.SQLGetStmtAttr", stmt, attribute, value, bufferLength, length);
}
SQLRETURN SQLGetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                          SQLINTEGER* length) noexcept {
  return getStmtAttr("odbcapi.SQLGetStmtAttrW", stmt, attribute, value, bufferLength, length);
}

}  // namespace odbcapi

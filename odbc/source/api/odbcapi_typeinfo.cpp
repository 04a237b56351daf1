// SQLGetTypeInfo: the statement answers from the driver's type rows without
// asking the host. The statement's own state check judges an open cursor.
#include "catalog/odbccat_stmt.hpp"
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {

SQLRETURN cow_SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) noexcept {
  return odbcentry::call("odbcapi.SQLGetTypeInfo", stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    const unsigned int rc =
        odbccat::getTypeInfo(static_cast<STATEMENT_INFO&>(object), static_cast<std::int32_t>(dataType));
    return odbcmsg::isWarning(rc) ? 0 : rc;
  });
}

SQLRETURN SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) noexcept { return cow_SQLGetTypeInfo(stmt, dataType); }

SQLRETURN SQLGetTypeInfoW(SQLHSTMT stmt, SQLSMALLINT dataType) noexcept {
  return odbcentry::call("odbcapi.SQLGetTypeInfoW", stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    const unsigned int rc =
        odbccat::getTypeInfo(static_cast<STATEMENT_INFO&>(object), static_cast<std::int32_t>(dataType));
    return odbcmsg::isWarning(rc) ? 0 : rc;
  });
}

}  // namespace odbcapi

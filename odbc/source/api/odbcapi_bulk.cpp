// SQLBulkOperations: the driver offers no bulk operations; every call on a
// statement that resolves answers HYC00.
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbcmsgids.hpp"

namespace odbcapi {

SQLRETURN SQLBulkOperations(SQLHSTMT stmt, SQLSMALLINT /*operation*/) noexcept {
  return odbcentry::call("odbcapi.SQLBulkOperations", stmt, kKindStmt, [&](odbcObject& object) {
    return object.diagnostics->fail(odbcmsg::kNotSupported);
  });
}

}  // namespace odbcapi

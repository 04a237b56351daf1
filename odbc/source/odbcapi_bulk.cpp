// SQLBulkOperations: the driver offers no bulk operations; every call on a
// statement that resolves answers HYC00.
#include "odbc_entry.hpp"
#include "odbcapi.hpp"
#include "odbcmsgids.hpp"

namespace odbcapi {

SQLRETURN SQLBulkOperations(SQLHSTMT stmt, SQLSMALLINT /*operation*/) noexcept {
  return odbcentry::call("odbcapi.SQLBulkOperations", stmt, kKindStmt, [&](odbcObject& object) {
    object.diagnostics->vstoreError(odbcmsg::kNotSupported);
    return odbcmsg::kNotSupported;
  });
}

}  // namespace odbcapi

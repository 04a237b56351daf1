// SQLTablePrivileges and SQLColumnPrivileges by SQL over the host's
// privilege views; the result is whatever the SELECT returns.
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

unsigned int STATEMENT_INFO::tablePriviDesc(const szbufSQLCat& schema, const szbufSQLCat& table) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprivi.tablePriviDesc");
  if (schema.has(szbufSQLCat::kMatchAll) && (rc = ensureUserLibraryList(*this)) != 0) return rc;
  return rc = runCatalogSql(*this, tablePrivilegesSqlText(textOptions(*this), schema, table));
}

unsigned int STATEMENT_INFO::columnPriviDesc(const szbufSQLCat& schema, const szbufSQLCat& table,
                                             const szbufSQLCat& column) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprivi.columnPriviDesc");
  if (schema.has(szbufSQLCat::kMatchAll) && (rc = ensureUserLibraryList(*this)) != 0) return rc;
  return rc = runCatalogSql(*this, columnPrivilegesSqlText(textOptions(*this), schema, table, column));
}

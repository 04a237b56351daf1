// SQLTablePrivileges and SQLColumnPrivileges by SQL over the host's
// privilege views; the result is whatever the SELECT returns.
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

// Each function builds one SELECT from the adjusted names and the statement's text options, and
// runCatalogSql's return code becomes its own. When the schema carries the match-all flag,
// ensureUserLibraryList has to succeed first; if it fails, its code is returned and no SELECT
// runs.
unsigned int odbccat::tablePriviDesc(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprivi.tablePriviDesc");
  if (schema.has(szbufSQLCat::kMatchAll) && (rc = ensureUserLibraryList(s)) != 0) return rc;
  return rc = runCatalogSql(s, tablePrivilegesSqlText(textOptions(s), schema, table));
}

unsigned int odbccat::columnPriviDesc(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                                      const szbufSQLCat& column) {
  using namespace odbccat;
  // Declared ahead of trace, which is given its address, so rc outlives the trace object on every
  // return path.
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcprivi.columnPriviDesc");
  if (schema.has(szbufSQLCat::kMatchAll) && (rc = ensureUserLibraryList(s)) != 0) return rc;
  return rc = runCatalogSql(s, columnPrivilegesSqlText(textOptions(s), schema, table, column));
}

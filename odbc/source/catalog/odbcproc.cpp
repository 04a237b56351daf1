// SQLProcedures and SQLProcedureColumns: SQL on the catalog function's own
// statement over the host's catalog views, or the host's procedure-columns
// CALL, the names always bound to markers.
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "catalog/odbckeys.hpp"
#include "frame/odbcmsgids.hpp"
#include "catalog/odbcproc.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbccat {

// Entries stand in result column order, and their count is repeated as the 8 given to
// emptyCatalogResult, so an empty result is described like one with rows. In the SMALLINT entries,
// 2 and 6 match two bytes and the six characters of -32768.
const CONST_COL_INFO procColInfo[8] = {
    {TQZ_NAME("PROCEDURE_CAT"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("PROCEDURE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("PROCEDURE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("NUM_INPUT_PARAMS"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NUM_OUTPUT_PARAMS"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NUM_RESULT_SETS"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("REMARKS"), SQL_VARCHAR, 254, 0, 0, 254, 254, SQL_NULLABLE},
    {TQZ_NAME("PROCEDURE_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
};

// Describes the result of the computed SQL only, so its order must follow the select list of
// procedureColumnsComputed. In the INTEGER entries, 4 and 11 match four bytes and the eleven
// characters of -2147483648.
const CONST_COL_INFO procColumnsColInfo[19] = {
    {TQZ_NAME("PROCEDURE_CAT"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("PROCEDURE_SCHEM"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("PROCEDURE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
    {TQZ_NAME("COLUMN_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("TYPE_NAME"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_SIZE"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("BUFFER_LENGTH"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("DECIMAL_DIGITS"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NUM_PREC_RADIX"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NULLABLE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("REMARKS"), SQL_VARCHAR, 254, 0, 0, 254, 254, SQL_NULLABLE},
    {TQZ_NAME("COLUMN_DEF"), SQL_VARCHAR, 254, 0, 0, 254, 254, SQL_NULLABLE},
    {TQZ_NAME("SQL_DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("SQL_DATETIME_SUB"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("CHAR_OCTET_LENGTH"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("ORDINAL_POSITION"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NO_NULLS},
    {TQZ_NAME("IS_NULLABLE"), SQL_VARCHAR, 128, 0, 0, 128, 128, SQL_NULLABLE},
};

}  // namespace odbccat

// Works in a fixed order: get the library list, build the SQL from it, run it, then label the
// result. The first nonzero code ends the call and is returned.
unsigned int odbccat::proceduresROI(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure) {
  using namespace odbccat;
  unsigned int rc = 0;
  // The trace is given the address of rc, so the returns below assign to rc first instead of
  // returning a value it would not see.
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcproc.proceduresROI");
  // The user's library list the connection caches for SQLTables too; read
  // whatever LIBVIEW says, as procedures are always looked for in it.
  if (!isUserLibraryListAvailable(s) && (rc = requestUserLibraryList(s)) != 0) return rc;
  // The list must be loaded by now, since its names go into the statement. An empty text is the
  // builder's sign that there is nothing to run.
  const CatalogSql sql = proceduresSql(s.settings().opt.NAM, schema, procedure, s.connection->userLibraryList.names());
  // No library to look in: no row, and no text with a dangling condition.
  if (sql.text.empty()) return rc = emptyCatalogResult(s, kKindProcedures, procColInfo, 8);
  if ((rc = runCatalogSql(s, sql, false)) != 0) return rc;
  // Reached only after a successful run; a failed one leaves above without the kind or the column
  // descriptions being set here.
  s.req.subKind = kKindProcedures;
  // No count is passed along, so the array itself must cover every column of the result.
  s.ird().setConstColInfo(procColInfo);
  return rc;
}

// Picks one of three ways to answer from the server's level and the CATALOGOPTIONS setting. All
// three receive columnWasNull, but the CALL and the computed SQL ignore it and go by the column
// text alone.
unsigned int odbccat::procedureColumns(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                       const szbufSQLCat& column, bool columnWasNull) {
  using namespace odbccat;
  switch (procedureColumnsRoad(s.serverFunctionalLevel, s.settings().opt.CATALOGOPTIONS)) {
    case ProcColumnsRoad::kProc: return procedureColumnsProc(s, schema, procedure, column, columnWasNull);
    case ProcColumnsRoad::kSql: return procedureColumnsSQL(s, schema, procedure, column, columnWasNull);
    // Leaves the switch for the call below it, which also catches any value without a case, so
    // every path returns a result.
    case ProcColumnsRoad::kRaw: break;
  }
  return procedureColumnsROI(s, schema, procedure, column, columnWasNull);
}

// Unlike the computed SQL, this sets no column descriptions of its own.
unsigned int odbccat::procedureColumnsProc(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                           const szbufSQLCat& column, bool) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcproc.procedureColumnsProc");
  // The host procedure answers with the ODBC result set itself.
  return rc = runCatalogSql(s, procedureColumnsCall(schema, procedure, column), true);
}

unsigned int odbccat::procedureColumnsSQL(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                          const szbufSQLCat& column, bool) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcproc.procedureColumnsSQL");
  // The ODBC version flag is kept with the statement's error list, and both flags are turned into
  // plain bools here; a TRANSLATE setting other than 1 counts as false.
  const CatalogSql sql = procedureColumnsComputed(s.settings().opt.NAM, schema, procedure, column,
                                                  s.errList.odbcVersion3 != 0, s.settings().opt.TRANSLATE == 1);
  if ((rc = runCatalogSql(s, sql, false)) != 0) return rc;
  // Replaces the description only once the statement has run, with the 19 columns ODBC names.
  s.ird().setConstColInfo(procColumnsColInfo);
  return rc;
}


#pragma once
// SQLProcedures and SQLProcedureColumns: their SQL texts over the host's
// catalog views and the host's procedure-columns CALL, each name a bound
// marker; the constant result columns; the raw road's row rewrite.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/odbccat.hpp"
#include "statements/odbcstmt.hpp"

class STATEMENT_INFO;

namespace odbccat {

extern const CONST_COL_INFO procColInfo[8];
extern const CONST_COL_INFO procColumnsColInfo[19];

// Which road SQLProcedureColumns takes.
enum class ProcColumnsRoad { kProc, kSql, kRaw };
ProcColumnsRoad procedureColumnsRoad(std::uint8_t serverFunctionalLevel, std::uint32_t catalogOptions);

// The SELECT of SQLProcedures; libraries are the user's library list the
// connection cached, written as literals (each apostrophe doubled) when the
// schema matches everything. Empty text: no row can match (an empty
// library list), nothing is to be sent.
CatalogSql proceduresSql(std::uint16_t naming, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                         const std::vector<std::wstring>& libraries);
// The CALL of the host's procedure-columns procedure (a null column as "%").
CatalogSql procedureColumnsCall(const szbufSQLCat& schema, const szbufSQLCat& procedure, const szbufSQLCat& column);
// The SELECT that computes every ODBC column.
CatalogSql procedureColumnsComputed(std::uint16_t naming, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                    const szbufSQLCat& column, bool odbc3, bool translate);
// The SELECT of the raw view columns whose rows the driver rewrites.
CatalogSql procedureColumnsRaw(std::uint16_t naming, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                               const szbufSQLCat& column, bool columnWasNull);

// Prepares, binds the markers, executes and drops the markers again.
unsigned int runCatalogSql(STATEMENT_INFO& s, const CatalogSql& sql, bool internalCall);

}  // namespace odbccat

namespace odbccat {
// The 15 raw fields of the expected types (text or 4-byte INTEGER), each
// inside a row of rowLength bytes.
bool checkProcColRaw(const std::vector<ProcColRawField>& raw, std::uint32_t rowLength);
}  // namespace odbccat

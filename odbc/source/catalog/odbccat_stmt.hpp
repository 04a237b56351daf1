#pragma once
// The catalog functions on a statement: each makes the statement's result
// from a catalog request or text, and returns 0 or a stored message number.
// The statement holds the data a catalog result needs while its cursor is
// open; how its blocks are taken is catalog's (installFetchHook).
#include <cstdint>

#include "catalog/odbccat.hpp"
#include "statements/odbcstmt.hpp"

namespace odbccat {

// What the fetch asks of an open catalog result, set on the statement when
// catalog opens one.
void installFetchHook(STATEMENT_INFO& s);

// One name argument of a catalog function prepared into `out`; a length
// the caller gave wrong or a name too long leaves 30038 in `length`.
unsigned int verifyCatAPIParam(STATEMENT_INFO& s, int function, int argumentKind, const wchar_t* text, long& length,
                               szbufSQLCat& out, char escape);
unsigned int initDescAndFetchForNoData(STATEMENT_INFO& s, std::uint16_t catalogKind, const CONST_COL_INFO* columns,
                                       unsigned int count);
// SQLGetTypeInfo (odbctypeinfo_stmt.cpp): the rows of the statement's
// key for the data type (0 all) as its result set; 0, 30030 or 30027.
unsigned int getTypeInfo(STATEMENT_INFO& s, std::int32_t dataType);
unsigned int validateType(STATEMENT_INFO& s, std::int32_t dataType);
// The first of the rows of that type (searched last row first); the row
// count becomes the number of them. Null when none.
const unsigned char* locateit(STATEMENT_INFO& s, std::int32_t dataType, const unsigned char* rows,
                              std::uint64_t count);

// SQLColumns, SQLSpecialColumns and SQLStatistics (odbccat_columns.cpp,
// odbccat_special.cpp, odbccat_stats.cpp, odbccat_request.cpp, odbccat_call.cpp).
unsigned int columns(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                     const szbufSQLCat& column);
unsigned int specialColumns(STATEMENT_INFO& s, unsigned short identifierType, const szbufSQLCat& schema,
                            const szbufSQLCat& table, unsigned short scope, unsigned short nullable);
unsigned int statistics(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                        unsigned short unique);
unsigned int columnDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table,
                           std::uint8_t flag, const szbufSQLCat& column, std::uint32_t bitmap,
                           std::uint16_t shortValue);
unsigned int statDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table, std::uint8_t flag,
                         std::uint16_t selection, std::uint32_t bitmap);
unsigned int speclDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table,
                          std::uint8_t flag, std::uint8_t nullable, std::uint32_t bitmap);
unsigned int statDescSQL(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                         unsigned short unique);
unsigned int odbcColumnsExtended(STATEMENT_INFO& s);
unsigned int odbcSpecColumnsExt(STATEMENT_INFO& s);
unsigned int odbcStatsExt(STATEMENT_INFO& s);

// Keys and procedures (odbckeys.cpp, odbcproc*.cpp).
unsigned int primaryKeys(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table);
unsigned int foreignKeys(STATEMENT_INFO& s, const szbufSQLCat& pkSchema, const szbufSQLCat& pkTable,
                         const szbufSQLCat& fkSchema, const szbufSQLCat& fkTable);
unsigned int primaryDescROI(STATEMENT_INFO& s, const szbufSQLCat& library, const szbufSQLCat& table);
unsigned int foreignDescROI(STATEMENT_INFO& s, const szbufSQLCat& pkLibrary, const szbufSQLCat& pkTable,
                            const szbufSQLCat& fkLibrary, const szbufSQLCat& fkTable);
unsigned int buildPrimaryKeys(STATEMENT_INFO& s);
unsigned int buildForeignKeys(STATEMENT_INFO& s);
unsigned int proceduresROI(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure);
unsigned int procedureColumnsProc(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                  const szbufSQLCat& column, bool columnWasNull);
unsigned int procedureColumnsSQL(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                 const szbufSQLCat& column, bool columnWasNull);
unsigned int procedureColumnsROI(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                 const szbufSQLCat& column, bool columnWasNull);
// The road of SQLProcedureColumns by server level and CATALOGOPTIONS.
unsigned int procedureColumns(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                              const szbufSQLCat& column, bool columnWasNull);
// Rewrites the raw procedure-parameter rows of the current block into the
// ODBC columns.
unsigned int odbcProcColUpdateData(STATEMENT_INFO& s);

// SQLTables and the privilege functions (odbccat_tables*.cpp, odbccat_privi.cpp).
unsigned int tables(STATEMENT_INFO& s, const wchar_t* catalog, long catalogLength, const wchar_t* schema,
                    long schemaLength, const wchar_t* table, long tableLength, const wchar_t* types,
                    long typesLength);
unsigned int schemaDescROI(STATEMENT_INFO& s);
unsigned int schemaDescSQL(STATEMENT_INFO& s);
unsigned int catalogDescSQL(STATEMENT_INFO& s, unsigned int specialBits);
unsigned int typeDescROI(STATEMENT_INFO& s);
unsigned int typeDescSQL(STATEMENT_INFO& s);
unsigned int tableDescROI(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table, unsigned int mask,
                          std::uint16_t selection);
unsigned int tableDescSQL(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table, unsigned int mask,
                          std::uint16_t selection);
unsigned int addExtraSchemaColumns(STATEMENT_INFO& s);
unsigned int addExtraSQLTablesColumns(STATEMENT_INFO& s, unsigned int mask);
// While the statement's delimitedNames is on, copies each block's
// TABLE_SCHEM and TABLE_NAME into delimited form (odbccat_rebuild.cpp).
unsigned int updateCatalogResultDataForSelectCasesForDelimiters(STATEMENT_INFO& s);
bool isUserLibraryListAvailable(const STATEMENT_INFO& s);
unsigned int requestUserLibraryList(STATEMENT_INFO& s);
unsigned int cacheUserLibraryList(STATEMENT_INFO& s);
unsigned int tablePriviDesc(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table);
unsigned int columnPriviDesc(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                             const szbufSQLCat& column);

}  // namespace odbccat

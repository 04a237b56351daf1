// The catalog entry points SQLColumns, SQLStatistics and SQLSpecialColumns
// in their three text forms: the statement checked, each name prepared by
// the catalog frame, then the catalog method.
#include <initializer_list>
#include <string>

#include "catalog/odbccat_stmt.hpp"
#include "frame/odbc_entry.hpp"
#include "api/odbcapi_catalog.hpp"
#include "frame/odbcapi.hpp"
#include "api/odbcapi_forms.hpp"
#include "catalog/odbccat.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {
namespace {

using odbcforms::Form;
using catframe::Name;
using catframe::takeName;
using catframe::catalogCall;

// The text arrives as untyped pointers, so `form` alone says which character type they point to. A
// form that doesn't match the caller's pointer type still compiles, and the names would be read at
// the wrong character width.
SQLRETURN columns(const char* entry, Form form, SQLHSTMT stmt, const void* schema, SQLSMALLINT schemaLength,
                  const void* table, SQLSMALLINT tableLength, const void* column, SQLSMALLINT columnLength) noexcept {
  // Lengths go to takeName as the program gave them, so a negative one such as SQL_NTS (-3)
  // arrives there unchanged. This runs before catalogCall is given the statement handle, so
  // nothing here may rely on a valid statement.
  const Name s = takeName(form, schema, schemaLength), t = takeName(form, table, tableLength),
             c = takeName(form, column, columnLength);
  // The list holds the addresses of these locals, so catalogCall must be done with them by the
  // time it returns. Each name is paired with the identifier of its argument; the order of the
  // pairs matters too, since the lambda picks the prepared names by position.
  return catalogCall(entry, stmt, odbccat::kColumns,
                     {{odbccat::kSchema, &s}, {odbccat::kTable, &t}, {odbccat::kColumn, &c}},
                     [](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       // p follows the list above: 0 is the schema, 1 the table, 2 the column. A
                       // name added or moved there needs its index changed here.
                       return odbccat::columns(st, p[0], p[1], p[2]);
                     });
}

// `unique` is passed on without a range check here: SQL_INDEX_UNIQUE (0), SQL_INDEX_ALL (1) and
// any other value alike reach odbccat::statistics.
SQLRETURN statistics(const char* entry, Form form, SQLHSTMT stmt, const void* schema, SQLSMALLINT schemaLength,
                     const void* table, SQLSMALLINT tableLength, SQLUSMALLINT unique) noexcept {
  const Name s = takeName(form, schema, schemaLength), t = takeName(form, table, tableLength);
  // The lambda captures `unique` by reference, which holds only while this frame lives: it must
  // run inside catalogCall and not be kept for later.
  return catalogCall(entry, stmt, odbccat::kStatistics, {{odbccat::kSchema, &s}, {odbccat::kTable, &t}},
                     [&](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       // Only two names were listed, so p[0] and p[1] are the indexes this call
                       // may use.
                       return odbccat::statistics(st, p[0], p[1], unique);
                     });
}

// identifierType, scope and nullable share one integer type, so swapping two of them compiles
// without a warning. The parameters keep the order of the ODBC call to make the forwarding below
// easy to check.
SQLRETURN specialColumns(const char* entry, Form form, SQLHSTMT stmt, SQLUSMALLINT identifierType,
                         const void* schema, SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength,
                         SQLUSMALLINT scope, SQLUSMALLINT nullable) noexcept {
  const Name s = takeName(form, schema, schemaLength), t = takeName(form, table, tableLength);
  return catalogCall(entry, stmt, odbccat::kSpecialColumns, {{odbccat::kSchema, &s}, {odbccat::kTable, &t}},
                     [&](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       // The names go between the numbers here. A call with SQL_BEST_ROWID (1),
                       // SQL_SCOPE_SESSION (2) and SQL_NO_NULLS (0) becomes specialColumns(st, 1,
                       // schema, table, 2, 0).
                       return odbccat::specialColumns(st, identifierType, p[0], p[1], scope, nullable);
                     });
}

}  // namespace

// The catalog name and its length are unnamed because they are dropped: whatever a program passes
// there neither narrows the result nor causes an error. This form hands on the same entry name as
// the narrow one, so only Form::Wide tells the two apart further down.
SQLRETURN cow_SQLColumns(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength,
                         wchar_t* table, SQLSMALLINT tableLength, wchar_t* column, SQLSMALLINT columnLength) noexcept {
  return columns("odbcapi.SQLColumns", Form::Wide, stmt, schema, schemaLength, table, tableLength, column,
                 columnLength);
}
SQLRETURN SQLColumns(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                     SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) noexcept {
  return columns("odbcapi.SQLColumns", Form::Narrow, stmt, schema, schemaLength, table, tableLength, column,
                 columnLength);
}
// SQLWCHAR text is taken as UTF-16, a form separate from wchar_t, which is four bytes wide on
// Linux.
SQLRETURN SQLColumnsW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                      SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) noexcept {
  return columns("odbcapi.SQLColumnsW", Form::Utf16, stmt, schema, schemaLength, table, tableLength, column,
                 columnLength);
}

// The last argument, ODBC's choice between SQL_QUICK and SQL_ENSURE, is dropped along with the
// catalog name, so both values give the same call.
SQLRETURN cow_SQLStatistics(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength,
                            wchar_t* table, SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) noexcept {
  return statistics("odbcapi.SQLStatistics", Form::Wide, stmt, schema, schemaLength, table, tableLength, unique);
}
SQLRETURN SQLStatistics(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength,
                        SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) noexcept {
  return statistics("odbcapi.SQLStatistics", Form::Narrow, stmt, schema, schemaLength, table, tableLength, unique);
}
SQLRETURN SQLStatisticsW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                         SQLWCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) noexcept {
  return statistics("odbcapi.SQLStatisticsW", Form::Utf16, stmt, schema, schemaLength, table, tableLength, unique);
}

// Only the catalog name and its length are dropped here; identifierType, scope and nullable all go
// through unchanged.
SQLRETURN cow_SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, wchar_t*, SQLSMALLINT, wchar_t* schema,
                                SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                                SQLUSMALLINT nullable) noexcept {
  return specialColumns("odbcapi.SQLSpecialColumns", Form::Wide, stmt, identifierType, schema, schemaLength, table,
                        tableLength, scope, nullable);
}
SQLRETURN SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema,
                            SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                            SQLUSMALLINT nullable) noexcept {
  return specialColumns("odbcapi.SQLSpecialColumns", Form::Narrow, stmt, identifierType, schema, schemaLength, table,
                        tableLength, scope, nullable);
}
// The entry name carries the W suffix, unlike that of the wchar_t form, which shares the narrow
// form's name.
SQLRETURN SQLSpecialColumnsW(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema,
                             SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                             SQLUSMALLINT nullable) noexcept {
  return specialColumns("odbcapi.SQLSpecialColumnsW", Form::Utf16, stmt, identifierType, schema, schemaLength, table,
                        tableLength, scope, nullable);
}

}  // namespace odbcapi

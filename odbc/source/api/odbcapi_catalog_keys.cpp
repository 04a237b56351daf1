// The catalog entry points SQLPrimaryKeys, SQLForeignKeys, SQLProcedures and
// SQLProcedureColumns in their three text forms, on the shared catalog frame.
#include <string>
#include <vector>

#include "catalog/odbccat_stmt.hpp"
#include "frame/odbcapi.hpp"
#include "api/odbcapi_catalog.hpp"
#include "api/odbcapi_forms.hpp"
#include "catalog/odbccat.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {
namespace {

using odbcforms::Form;
using catframe::Name;
using catframe::takeName;
using catframe::catalogCall;

// Routes the key and procedure catalog functions from their ODBC entry points to the odbccat
// methods that answer them. An entry point only picks the text form and the entry name; the helper
// for its function wraps each pointer and length in a Name, still unread, and gives catalogCall a
// list of (kind, name) pairs and a lambda. The frame prepares the names in list order, so index i
// in the lambda is pair i, and list and indexes must change together. The lambda runs only once
// the frame has accepted the names. Catalog-name arguments are left unnamed and never looked at.
SQLRETURN primaryKeys(const char* entry, Form form, SQLHSTMT stmt, const void* schema, SQLSMALLINT schemaLength,
                      const void* table, SQLSMALLINT tableLength) noexcept {
  // A length of -5 with a non-null schema is not refused here: take() marks that name bad inside
  // the frame, the table name is still prepared, and only then does the call fail with
  // kInvalidBufferLength, without reaching the lambda.
  const Name s = takeName(form, schema, schemaLength), t = takeName(form, table, tableLength);
  // The kind sets the buffer size as well as the checks: the frame makes a schema buffer with 260
  // and any other kind with 256. The list holds addresses of locals, which is enough because the
  // frame is done with them before this function returns.
  return catalogCall(entry, stmt, odbccat::kPrimaryKeys, {{odbccat::kSchema, &s}, {odbccat::kTable, &t}},
                     [](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       return odbccat::primaryKeys(st, p[0], p[1]);
                     });
}

SQLRETURN foreignKeys(const char* entry, Form form, SQLHSTMT stmt, const void* pkSchema, SQLSMALLINT pkSchemaLength,
                      const void* pkTable, SQLSMALLINT pkTableLength, const void* fkSchema,
                      SQLSMALLINT fkSchemaLength, const void* fkTable, SQLSMALLINT fkTableLength) noexcept {
  // Any of the four may be null. The frame then hands verifyCatAPIParam a null text with length 0,
  // so whether a missing name is acceptable is decided there for kForeignKeys and not in this
  // helper.
  const Name ps = takeName(form, pkSchema, pkSchemaLength), pt = takeName(form, pkTable, pkTableLength),
             fs = takeName(form, fkSchema, fkSchemaLength), ft = takeName(form, fkTable, fkTableLength);
  // The kinds repeat, so position alone separates the two sides: p[0] and p[1] are the primary
  // key's schema and table, p[2] and p[3] the foreign key's. Swapping the pairs would still
  // compile and would ask the reverse question.
  return catalogCall(entry, stmt, odbccat::kForeignKeys,
                     {{odbccat::kSchema, &ps}, {odbccat::kTable, &pt}, {odbccat::kSchema, &fs}, {odbccat::kTable, &ft}},
                     [](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       return odbccat::foreignKeys(st, p[0], p[1], p[2], p[3]);
                     });
}

SQLRETURN procedures(const char* entry, Form form, SQLHSTMT stmt, const void* schema, SQLSMALLINT schemaLength,
                     const void* procedure, SQLSMALLINT procedureLength) noexcept {
  const Name s = takeName(form, schema, schemaLength), p = takeName(form, procedure, procedureLength);
  // The function code also decides what an empty, non-null name means. Where isPatternArgument
  // holds for kProcedures and the kind, the frame answers through noNameMatches and proceduresROI
  // is not called.
  return catalogCall(entry, stmt, odbccat::kProcedures, {{odbccat::kSchema, &s}, {odbccat::kProcedure, &p}},
                     [](STATEMENT_INFO& st, std::vector<szbufSQLCat>& a) {
                       // A warning returned here becomes 0 in the frame; any other nonzero code is
                       // passed on as the failure.
                       return odbccat::proceduresROI(st, a[0], a[1]);
                     });
}

SQLRETURN procedureColumns(const char* entry, Form form, SQLHSTMT stmt, const void* schema,
                           SQLSMALLINT schemaLength, const void* procedure, SQLSMALLINT procedureLength,
                           const void* column, SQLSMALLINT columnLength) noexcept {
  const Name s = takeName(form, schema, schemaLength), p = takeName(form, procedure, procedureLength),
             c = takeName(form, column, columnLength);
  // Taken from the raw pointer because the lambda sees only prepared buffers, not whether the
  // application passed a column name. Null gives true; an empty string gives false.
  const bool columnWasNull = column == nullptr;
  return catalogCall(entry, stmt, odbccat::kProcedureColumns,
                     {{odbccat::kSchema, &s}, {odbccat::kProcedure, &p}, {odbccat::kColumn, &c}},
                     [columnWasNull](STATEMENT_INFO& st, std::vector<szbufSQLCat>& a) {
                       // The flag is captured by value and travels beside a[2], the buffer
                       // prepared for that same column argument.
                       return odbccat::procedureColumns(st, a[0], a[1], a[2], columnWasNull);
                     });
}

}  // namespace

// The helper takes const void*, so the compiler cannot check that the form fits the pointer:
// wchar_t must go with Form::Wide, SQLCHAR with Form::Narrow and SQLWCHAR with Form::Utf16.
SQLRETURN cow_SQLPrimaryKeys(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength,
                             wchar_t* table, SQLSMALLINT tableLength) noexcept {
  return primaryKeys("odbcapi.SQLPrimaryKeys", Form::Wide, stmt, schema, schemaLength, table, tableLength);
}
// Uses the same entry name as the wchar_t twin. Only the narrow form can be refused for a byte
// outside the client's code set.
SQLRETURN SQLPrimaryKeys(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength,
                         SQLCHAR* table, SQLSMALLINT tableLength) noexcept {
  return primaryKeys("odbcapi.SQLPrimaryKeys", Form::Narrow, stmt, schema, schemaLength, table, tableLength);
}
SQLRETURN SQLPrimaryKeysW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                          SQLWCHAR* table, SQLSMALLINT tableLength) noexcept {
  return primaryKeys("odbcapi.SQLPrimaryKeysW", Form::Utf16, stmt, schema, schemaLength, table, tableLength);
}

// Two catalog pairs are skipped here, one before each schema; the second sits between the primary
// key table and the foreign key schema.
SQLRETURN cow_SQLForeignKeys(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* pkSchema, SQLSMALLINT pkSchemaLength,
                             wchar_t* pkTable, SQLSMALLINT pkTableLength, wchar_t*, SQLSMALLINT, wchar_t* fkSchema,
                             SQLSMALLINT fkSchemaLength, wchar_t* fkTable, SQLSMALLINT fkTableLength) noexcept {
  return foreignKeys("odbcapi.SQLForeignKeys", Form::Wide, stmt, pkSchema, pkSchemaLength, pkTable, pkTableLength,
                     fkSchema, fkSchemaLength, fkTable, fkTableLength);
}
SQLRETURN SQLForeignKeys(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* pkSchema, SQLSMALLINT pkSchemaLength,
                         SQLCHAR* pkTable, SQLSMALLINT pkTableLength, SQLCHAR*, SQLSMALLINT, SQLCHAR* fkSchema,
                         SQLSMALLINT fkSchemaLength, SQLCHAR* fkTable, SQLSMALLINT fkTableLength) noexcept {
  return foreignKeys("odbcapi.SQLForeignKeys", Form::Narrow, stmt, pkSchema, pkSchemaLength, pkTable, pkTableLength,
                     fkSchema, fkSchemaLength, fkTable, fkTableLength);
}
SQLRETURN SQLForeignKeysW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* pkSchema, SQLSMALLINT pkSchemaLength,
                          SQLWCHAR* pkTable, SQLSMALLINT pkTableLength, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* fkSchema,
                          SQLSMALLINT fkSchemaLength, SQLWCHAR* fkTable, SQLSMALLINT fkTableLength) noexcept {
  return foreignKeys("odbcapi.SQLForeignKeysW", Form::Utf16, stmt, pkSchema, pkSchemaLength, pkTable, pkTableLength,
                     fkSchema, fkSchemaLength, fkTable, fkTableLength);
}

SQLRETURN cow_SQLProcedures(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength,
                            wchar_t* procedure, SQLSMALLINT procedureLength) noexcept {
  return procedures("odbcapi.SQLProcedures", Form::Wide, stmt, schema, schemaLength, procedure, procedureLength);
}
SQLRETURN SQLProcedures(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength,
                        SQLCHAR* procedure, SQLSMALLINT procedureLength) noexcept {
  return procedures("odbcapi.SQLProcedures", Form::Narrow, stmt, schema, schemaLength, procedure, procedureLength);
}
SQLRETURN SQLProceduresW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                         SQLWCHAR* procedure, SQLSMALLINT procedureLength) noexcept {
  return procedures("odbcapi.SQLProceduresW", Form::Utf16, stmt, schema, schemaLength, procedure, procedureLength);
}

// The column pointer must arrive unchanged, since the helper tells a null column from an empty
// one.
SQLRETURN cow_SQLProcedureColumns(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength,
                                  wchar_t* procedure, SQLSMALLINT procedureLength, wchar_t* column,
                                  SQLSMALLINT columnLength) noexcept {
  return procedureColumns("odbcapi.SQLProcedureColumns", Form::Wide, stmt, schema, schemaLength, procedure,
                          procedureLength, column, columnLength);
}
SQLRETURN SQLProcedureColumns(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength,
                              SQLCHAR* procedure, SQLSMALLINT procedureLength, SQLCHAR* column,
                              SQLSMALLINT columnLength) noexcept {
  return procedureColumns("odbcapi.SQLProcedureColumns", Form::Narrow, stmt, schema, schemaLength, procedure,
                          procedureLength, column, columnLength);
}
SQLRETURN SQLProcedureColumnsW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                               SQLWCHAR* procedure, SQLSMALLINT procedureLength, SQLWCHAR* column,
                               SQLSMALLINT columnLength) noexcept {
  return procedureColumns("odbcapi.SQLProcedureColumnsW", Form::Utf16, stmt, schema, schemaLength, procedure,
                          procedureLength, column, columnLength);
}

}  // namespace odbcapi

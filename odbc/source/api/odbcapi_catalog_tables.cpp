// The catalog entry points SQLTables, SQLTablePrivileges and
// SQLColumnPrivileges in their three text forms, on the shared catalog
// frame. SQLTables prepares its own arguments; the privilege functions
// answer with an empty result while CATALOGOPTIONS bit 0x02 is clear.
#include <vector>

#include "catalog/odbccat_stmt.hpp"
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "api/odbcapi_catalog.hpp"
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

// Serves the table listing and the two privilege functions, which use the shared frame in
// different ways. The privilege helpers list their names for the frame to prepare, then test this
// mask against the connection's CATALOGOPTIONS: a value of 0x03 runs the catalog method, while
// 0x01 gives the empty result. The table helper gives the frame no names, so it gets only the
// state check, the reset and the result handling, and must itself read its four arguments, refuse
// unusable ones and pass on text and length. The entry points below only choose the text form and
// the entry name.
constexpr std::uint32_t kPrivilegesAnswered = 0x02;

// Valid only after take(), which sets given. An absent name gives null and an empty one a pointer
// to an empty string; as both have length 0, the pointer is the only difference. The pointer
// refers to the Name's own text, so the Name must outlive its use.
const wchar_t* textOf(const Name& n) { return n.given ? n.text.c_str() : nullptr; }
long lengthOf(const Name& n) { return static_cast<long>(n.text.size()); }

SQLRETURN tables(const char* entry, Form form, SQLHSTMT stmt, const void* catalog, SQLSMALLINT catalogLength,
                 const void* schema, SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength,
                 const void* types, SQLSMALLINT typesLength) noexcept {
  const Name c = takeName(form, catalog, catalogLength), s = takeName(form, schema, schemaLength),
             t = takeName(form, table, tableLength), y = takeName(form, types, typesLength);
  // With an empty list the frame's loop does nothing: no buffer is prepared, and its shortcut for
  // empty pattern names never applies, so empty names go on to odbccat::tables. The lambda ignores
  // the vector and captures the four Names by reference, which works because it runs before this
  // function returns.
  return catalogCall(entry, stmt, odbccat::kTables, {}, [&](STATEMENT_INFO& st, std::vector<szbufSQLCat>&) {
    // The names are read here, inside the call, in argument order, and the first one with an
    // invalid byte ends the call.
    for (const Name* n : {&c, &s, &t, &y}) {
      n->take();
      if (n->invalid) return catframe::refuseInvalid(st.errList, *n);
    }
    // Checked only after all four are read, so an invalid byte in the types argument is reported
    // ahead of a bad length in the catalog argument.
    if (c.bad || s.bad || t.bad || y.bad) return catframe::store(st.errList, odbcmsg::kInvalidBufferLength);
    return odbccat::tables(st, textOf(c), lengthOf(c), textOf(s), lengthOf(s), textOf(t), lengthOf(t), textOf(y),
                           lengthOf(y));
  });
}

SQLRETURN tablePrivileges(const char* entry, Form form, SQLHSTMT stmt, const void* schema, SQLSMALLINT schemaLength,
                          const void* table, SQLSMALLINT tableLength) noexcept {
  const Name s = takeName(form, schema, schemaLength), t = takeName(form, table, tableLength);
  return catalogCall(entry, stmt, odbccat::kTablePrivileges, {{odbccat::kSchema, &s}, {odbccat::kTable, &t}},
                     [](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       // The names are already prepared at this point, so a wrong name is refused
                       // even when the option bit is clear and the answer would have been empty.
                       if ((st.settings().opt.CATALOGOPTIONS & kPrivilegesAnswered) == 0) {
                         // The empty result still describes its columns. The 7 goes with
                         // kTablePrivilegesColumns and agrees with the seven columns ODBC defines
                         // for this function.
                         return odbccat::initDescAndFetchForNoData(st, odbccat::kKindTablePrivileges,
                                                                   odbccat::kTablePrivilegesColumns, 7);
                       }
                       return odbccat::tablePriviDesc(st, p[0], p[1]);
                     });
}

SQLRETURN columnPrivileges(const char* entry, Form form, SQLHSTMT stmt, const void* schema,
                           SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, const void* column,
                           SQLSMALLINT columnLength) noexcept {
  const Name s = takeName(form, schema, schemaLength), t = takeName(form, table, tableLength),
             c = takeName(form, column, columnLength);
  // The list order fixes p[0] as schema, p[1] as table and p[2] as column.
  return catalogCall(entry, stmt, odbccat::kColumnPrivileges,
                     {{odbccat::kSchema, &s}, {odbccat::kTable, &t}, {odbccat::kColumn, &c}},
                     [](STATEMENT_INFO& st, std::vector<szbufSQLCat>& p) {
                       if ((st.settings().opt.CATALOGOPTIONS & kPrivilegesAnswered) == 0) {
                         // Same rule as for table privileges, but with its own kind and column
                         // array and a count of 8; the three must be changed together.
                         return odbccat::initDescAndFetchForNoData(st, odbccat::kKindColumnPrivileges,
                                                                   odbccat::kColumnPrivilegesColumns, 8);
                       }
                       return odbccat::columnPriviDesc(st, p[0], p[1], p[2]);
                     });
}

}  // namespace


// This is the one group here that passes the catalog argument on; the privilege entry points leave
// theirs unnamed and unread.
SQLRETURN cow_SQLTables(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* types, SQLSMALLINT typesLength) noexcept {
  return tables("odbcapi.SQLTables", Form::Wide, stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types, typesLength);
}

SQLRETURN SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types, SQLSMALLINT typesLength) noexcept {
  return tables("odbcapi.SQLTables", Form::Narrow, stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types, typesLength);
}

SQLRETURN SQLTablesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types, SQLSMALLINT typesLength) noexcept {
  return tables("odbcapi.SQLTablesW", Form::Utf16, stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types, typesLength);
}

SQLRETURN cow_SQLTablePrivileges(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength) noexcept {
  return tablePrivileges("odbcapi.SQLTablePrivileges", Form::Wide, stmt, schema, schemaLength, table, tableLength);
}

SQLRETURN SQLTablePrivileges(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) noexcept {
  return tablePrivileges("odbcapi.SQLTablePrivileges", Form::Narrow, stmt, schema, schemaLength, table, tableLength);
}

SQLRETURN SQLTablePrivilegesW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) noexcept {
  return tablePrivileges("odbcapi.SQLTablePrivilegesW", Form::Utf16, stmt, schema, schemaLength, table, tableLength);
}

// The form must match the pointer type, because columnPrivileges receives const void* and cannot
// notice a mismatch.
SQLRETURN cow_SQLColumnPrivileges(SQLHSTMT stmt, wchar_t*, SQLSMALLINT, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* column, SQLSMALLINT columnLength) noexcept {
  return columnPrivileges("odbcapi.SQLColumnPrivileges", Form::Wide, stmt, schema, schemaLength, table, tableLength, column, columnLength);
}

SQLRETURN SQLColumnPrivileges(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) noexcept {
  return columnPrivileges("odbcapi.SQLColumnPrivileges", Form::Narrow, stmt, schema, schemaLength, table, tableLength, column, columnLength);
}

SQLRETURN SQLColumnPrivilegesW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) noexcept {
  return columnPrivileges("odbcapi.SQLColumnPrivilegesW", Form::Utf16, stmt, schema, schemaLength, table, tableLength, column, columnLength);
}


}  // namespace odbcapi

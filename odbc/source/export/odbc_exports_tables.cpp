// The exported SQLTables, SQLTablePrivileges and SQLColumnPrivileges: the
// ODBC names, their W forms and the wide twins, forwarders into the
// driver's static library.
#include "frame/odbcapi.hpp"
#include "export/odbc_wideunit.hpp"
#include "frame/odbc_inside.hpp"

namespace {
// A W entry point's text as its wide twin takes it (see odbc_wideunit.hpp).
wchar_t* w(SQLWCHAR* text) { return reinterpret_cast<wchar_t*>(text); }
}  // namespace

#pragma GCC visibility push(default)
extern "C" {

// SQLCHAR text has one width under every driver manager, so this form forwards at once and never
// asks for the handle's unit.
SQLRETURN SQL_API SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types, SQLSMALLINT typesLength) {
  // Named so that it lives until the forwarded call has returned; an unnamed temporary would be
  // destroyed at the end of this line.
  const odbcinside::Mark inside;
  return odbcapi::SQLTables(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types, typesLength);
}

// SQLWCHAR text can arrive in 2-byte or 4-byte units, so the unit is settled per call from the
// statement before any argument is read as text.
SQLRETURN SQL_API SQLTablesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types, SQLSMALLINT typesLength) {
  const odbcinside::Mark inside;
  // The return address has to be taken in the exported function itself, where it lies in the
  // calling library; taken in a helper, it could point back into the driver. It matters only for a
  // statement the handle table does not hold.
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    // The casts convert no text and keep a null pointer null. Lengths pass unchanged because ODBC
    // counts them in characters: "TABLE" is 5 in either unit, though it fills 20 bytes here and 10
    // on the other path.
    return odbcapi::cow_SQLTables(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength, w(types), typesLength);
  }
  return odbcapi::SQLTablesW(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types, typesLength);
}

// The signature already fixes the unit as wchar_t, so the handle table is not consulted.
SQLRETURN SQL_API cow_SQLTables(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* types, SQLSMALLINT typesLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLTables(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types, typesLength);
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLTablePrivileges(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}

SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) {
  const odbcinside::Mark inside;
  // A statement's own entry outranks the caller's address. With no 4-byte handle in the table, the
  // answer is false without taking the lock.
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLTablePrivileges(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength);
  }
  return odbcapi::SQLTablePrivilegesW(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}

SQLRETURN SQL_API cow_SQLTablePrivileges(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLTablePrivileges(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLColumnPrivileges(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column, columnLength);
}

SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  // A statement copies its unit from its connection, which copied it from its environment: an
  // environment allocated by iODBC's library makes this true for the statements below it.
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLColumnPrivileges(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength, w(column), columnLength);
  }
  return odbcapi::SQLColumnPrivilegesW(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column, columnLength);
}

// Callers must pass real wchar_t text, since nothing here checks the unit against the one noted
// for the statement.
SQLRETURN SQL_API cow_SQLColumnPrivileges(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* column, SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLColumnPrivileges(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column, columnLength);
}

}  // extern "C"
#pragma GCC visibility pop

// The functions libtqzodbc.so exports: the ODBC names, their W forms and the
// wide twins, each a forwarder into the driver's static library, where every
// one runs inside the call boundary. The version script (tqzodbc.map) keeps
// everything else local.
#include "odbcapi.hpp"

#pragma GCC visibility push(default)
extern "C" {

// Every function from here on hands its arguments over unchanged and in order, and returns the
// inner function's code as it is. No state is kept and nothing is checked here, so null pointers,
// bad handles and short buffers reach the odbcapi function exactly as the application passed them.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle, SQLHANDLE* outputHandle) {
  // The odbcapi:: qualifier is what makes this a forward: an unqualified name would find the
  // exported function itself and recurse until the stack ran out.
  return odbcapi::SQLAllocHandle(handleType, inputHandle, outputHandle);
}

// The handle comes by value, so the application's own variable still holds the old value after a
// successful free.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
  return odbcapi::SQLFreeHandle(handleType, handle);
}

// By ODBC convention the value pointer may carry an integer instead of an address, as with
// SQL_ATTR_ODBC_VERSION and SQL_OV_ODBC3, so it must not be dereferenced here.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  return odbcapi::SQLSetEnvAttr(env, attribute, value, length);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                SQLINTEGER* length) {
  return odbcapi::SQLGetEnvAttr(env, attribute, value, bufferLength, length);
}

// Names with C linkage cannot be overloaded, so the three character types need three names:
// SQLCHAR here, SQLWCHAR in the W form and wchar_t in the cow_ form.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* sqlState,
                                SQLINTEGER* nativeError, SQLCHAR* text, SQLSMALLINT bufferLength,
                                SQLSMALLINT* textLength) {
  return odbcapi::SQLGetDiagRec(handleType, handle, record, sqlState, nativeError, text, bufferLength, textLength);
}

// By ODBC convention bufferLength counts characters here but bytes in SQLGetDiagFieldW: a buffer
// of 512 two-byte characters is 512 to this function and 1024 to that one.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                                 SQLINTEGER* nativeError, SQLWCHAR* text, SQLSMALLINT bufferLength,
                                 SQLSMALLINT* textLength) {
  return odbcapi::SQLGetDiagRecW(handleType, handle, record, sqlState, nativeError, text, bufferLength, textLength);
}

// wchar_t is four bytes wide on Linux whatever the width of SQLWCHAR, so this buffer cannot simply
// be cast and sent through the W form.
SQLRETURN SQL_API cow_SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, wchar_t* sqlState,
                                    SQLINTEGER* nativeError, wchar_t* text, SQLSMALLINT bufferLength,
                                    SQLSMALLINT* textLength) {
  return odbcapi::cow_SQLGetDiagRec(handleType, handle, record, sqlState, nativeError, text, bufferLength,
                                    textLength);
}

// The value is untyped because the identifier decides whether a number or a string is written;
// record 0 addresses the header fields in ODBC.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* length) {
  return odbcapi::SQLGetDiagField(handleType, handle, record, identifier, value, bufferLength, length);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                   SQLSMALLINT* length) {
  // The field functions' narrow, W and cow_ forms have identical parameter lists, so a forward to
  // the wrong one would still compile and only show up as text of the wrong width.
  return odbcapi::SQLGetDiagFieldW(handleType, handle, record, identifier, value, bufferLength, length);
}

SQLRETURN SQL_API cow_SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                      SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                      SQLSMALLINT* length) {
  return odbcapi::cow_SQLGetDiagField(handleType, handle, record, identifier, value, bufferLength, length);
}

// Both arguments have the same type, so swapping them would compile and copy in the opposite
// direction. No text passes through, hence one form serves all character widths.
SQLRETURN SQL_API SQLCopyDesc(SQLHDESC source, SQLHDESC target) {
  return odbcapi::SQLCopyDesc(source, target);
}

// The lengths are SQLINTEGER here but SQLSMALLINT in the diagnostic field functions; narrowing
// them to match would cut a length above 32767 and write only two bytes of the caller's four.
SQLRETURN SQL_API cow_SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  return odbcapi::cow_SQLGetDescField(desc, record, field, value, bufferLength, length);
}

SQLRETURN SQL_API SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  return odbcapi::SQLGetDescField(desc, record, field, value, bufferLength, length);
}

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  return odbcapi::SQLGetDescFieldW(desc, record, field, value, bufferLength, length);
}

// Here length is an input passed by value, unlike the pointer that the get forms fill, and ODBC
// allows negative codes such as SQL_NTS in it.
SQLRETURN SQL_API cow_SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length) {
  return odbcapi::cow_SQLSetDescField(desc, record, field, value, length);
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length) {
  return odbcapi::SQLSetDescField(desc, record, field, value, length);
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length) {
  return odbcapi::SQLSetDescFieldW(desc, record, field, value, length);
}

SQLRETURN SQL_API cow_SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, wchar_t* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  // Type, subType, precision, scale and nullable are all SQLSMALLINT pointers, so the compiler
  // would accept them in a wrong order; only length is an SQLLEN pointer.
  return odbcapi::cow_SQLGetDescRec(desc, record, name, bufferLength, nameLength, type, subType, length, precision, scale, nullable);
}

SQLRETURN SQL_API SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  return odbcapi::SQLGetDescRec(desc, record, name, bufferLength, nameLength, type, subType, length, precision, scale, nullable);
}

SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC desc, SQLSMALLINT record, SQLWCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  return odbcapi::SQLGetDescRecW(desc, record, name, bufferLength, nameLength, type, subType, length, precision, scale, nullable);
}

// There is no name parameter, so no wide form is needed. By ODBC convention data, octetLength and
// indicator are deferred addresses: the application must keep them valid after this call returns,
// for as long as the descriptor may use them.
SQLRETURN SQL_API SQLSetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT type, SQLSMALLINT subType, SQLLEN length, SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octetLength, SQLLEN* indicator) {
  return odbcapi::SQLSetDescRec(desc, record, type, subType, length, precision, scale, data, octetLength, indicator);
}

}  // extern "C"
#pragma GCC visibility pop

// The functions libtqzodbc.so exports: the ODBC names, their W forms (in the
// loading driver manager's SQLWCHAR, odbc_wideunit.hpp) and the
// wide twins, each a forwarder into the driver's static library, where every
// one runs inside the call boundary. The version script (tqzodbc.map) keeps
// everything else local. Each counts itself inside the driver first (its
// own work before and after the boundary included), so that a signal
// handler's SQLCancel that interrupts it takes none of the locks it may
// hold; SQLCancel itself looks first (odbcapi_cancel.cpp).
#include "frame/odbcapi.hpp"
#include "api/odbc_cancel.hpp"
#include "api/odbcapi_fetch.hpp"
#include "api/odbc_load.hpp"
#include "export/odbc_wideunit.hpp"
#include "frame/odbc_inside.hpp"
#include "frame/odbc_entry.hpp"
#include "frame/odbcmsgids.hpp"

namespace {
// A W entry point's text as its wide twin takes it, where the manager's
// SQLWCHAR is the 4-byte wchar_t (see odbc_wideunit.hpp).
wchar_t* w(SQLWCHAR* text) { return reinterpret_cast<wchar_t*>(text); }

// SQL_C_WCHAR data buffers hold UTF-16 whatever the manager. An application
// of a manager whose SQLWCHAR is wchar_t would have its parameters read short
// (stored cut at the first character's upper half, with success) and its
// results in a unit it does not read: such a buffer is refused with HY003.
bool wideBufferRefused(SQLHSTMT stmt, SQLSMALLINT cType, const void* caller) {
  // The type is tested first, and the && stops there for any other type, so a SQL_C_CHAR buffer
  // passes without wcharUnit being asked. A SQL_C_WCHAR buffer is refused under a manager whose
  // SQLWCHAR is wchar_t and accepted under one that uses UTF-16. The caller's address comes in as
  // an argument because __builtin_return_address(0) taken in this helper could give a place inside
  // this library instead.
  return cType == SQL_C_WCHAR && odbcexport::wcharUnit(stmt, caller);
}
// Turns a refusal into an ordinary failed call on the statement. The raw handle is not cast here:
// odbcentry::call is given it together with kKindStmt and hands the lambda a reference to the
// object. The name is that of the entry point that refused, so each of the three callers passes
// its own.
SQLRETURN refuseWideBuffer(const char* name, SQLHSTMT stmt) {
  return odbcentry::call(name, stmt, kKindStmt, [](odbcObject& object) {
    // What fail returns becomes the lambda's result, then that of odbcentry::call, then the return
    // code the application sees. The diagnostic belongs to the statement, so the application asks
    // for it on the same handle it passed in.
    return object.diagnostics->fail(odbcmsg::kInvalidCType);
  });
}
}  // namespace

#pragma GCC visibility push(default)
extern "C" {

// Besides forwarding, this entry point keeps two records that later calls lean on: which caller
// made the handle, for the W functions' choice of character unit, and that an application
// environment exists, for the end of the driver's threads. Both are made after the allocation has
// succeeded, so a failed one leaves nothing to undo.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle, SQLHANDLE* outputHandle) {
  // Being the first local, it is built before any other work and destroyed after the return value
  // has been computed, so the whole body lies within its lifetime. It needs its name: an unnamed
  // temporary would be destroyed at the end of this statement, and the rest of the function would
  // run uncounted. The same holds for the mark in the other entry points.
  const odbcinside::Mark inside;
  // A driver this process finds half built or freed (api/odbc_load.hpp)
  // makes no environment, and so nothing else.
  if (handleType == SQL_HANDLE_ENV && !odbcload::whole()) {
    // The caller's variable is cleared so that a program that ignores the return code holds a null
    // handle and not an uninitialised one. The pointer itself may be null, so it is tested before
    // the write.
    if (outputHandle != nullptr) *outputHandle = SQL_NULL_HANDLE;
    // Leaves before odbcapi::SQLAllocHandle and before the notes below, so a driver that is not
    // whole gains neither an environment nor a record of one. With no handle made, there is also
    // no object on which to leave a diagnostic.
    return SQL_ERROR;
  }
  // The odbcapi:: qualifier matters here and in every forwarder. Without it the name would mean
  // the exported function itself, and the call would recurse; since exported names can also be
  // bound by the dynamic linker to another library's definition, it might even land in a driver
  // manager's function of the same name.
  const SQLRETURN rc = odbcapi::SQLAllocHandle(handleType, inputHandle, outputHandle);
  // SQL_SUCCEEDED accepts SQL_SUCCESS (0) and SQL_SUCCESS_WITH_INFO (1), as it masks off the
  // lowest bit and compares with zero: 1 gives 0 and passes, while SQL_ERROR (-1) gives -2 and
  // does not. A handle returned with a warning is therefore recorded like any other. The null test
  // guards the dereference on the next line.
  if (SQL_SUCCEEDED(rc) && outputHandle != nullptr) {
    // Records the new handle with its parent (the null handle for an environment) and the address
    // this call returns to, which lies in the code that called the driver. The address has to be
    // taken in this function, whose direct caller is the one of interest. The W entry points later
    // pass a handle and such an address to wcharUnit.
    odbcexport::noteAllocated(handleType, inputHandle, *outputHandle, __builtin_return_address(0));
    // Counterpart of applicationEnvironmentFreed in SQLFreeHandle. Both sit behind the same two
    // conditions, success and SQL_HANDLE_ENV, so a change to one has to be made to the other or
    // the two calls no longer pair up.
    if (handleType == SQL_HANDLE_ENV) odbcnoted::applicationEnvironmentMade();
  }
  return rc;
}

// The reverse of SQLAllocHandle, with the bookkeeping again after the forwarded call. A free can
// be refused, for instance for an environment that still has connections, and the handle then
// stays in use; dropping its record beforehand would lose what the next W call on it needs.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
  const odbcinside::Mark inside;
  // The result is kept in a variable instead of returned at once because the steps below depend on
  // it and must come after the object is gone.
  const SQLRETURN rc = odbcapi::SQLFreeHandle(handleType, handle);
  if (SQL_SUCCEEDED(rc)) {
    // The handle is already freed here, so this function passes on its value and touches nothing
    // behind it. Handles of each type are recorded on allocation, so this is called for each type
    // too, and not for environments alone.
    odbcexport::noteFreed(handle);
    // The application's last environment: the driver's threads stop here,
    // outside every lock, before a driver manager may unload the driver.
    if (handleType == SQL_HANDLE_ENV) odbcnoted::applicationEnvironmentFreed();
  }
  // Returns the code of the free itself. Neither of the notes above can change it, so the
  // application learns about its handle and nothing about the driver's own bookkeeping.
  return rc;
}

// Environment attributes have no W form here, so the character unit is not asked for and value
// goes on as an untyped pointer. How it is read, as a number or as an address, depends on the
// attribute and is decided behind this call.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetEnvAttr(env, attribute, value, length);
}

// Like SQLSetEnvAttr, this has a single form for every manager. The buffer, its capacity and the
// length pointer go on untouched, null pointers included, so what is accepted is settled by the
// called function alone.
SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetEnvAttr(env, attribute, value, bufferLength, length);
}

// The narrow form: its text is SQLCHAR, whose size does not vary with the driver manager, so there
// is no unit to choose and the caller's address is not needed. The same is true of the other
// narrow functions below.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* sqlState,
                                SQLINTEGER* nativeError, SQLCHAR* text, SQLSMALLINT bufferLength,
                                SQLSMALLINT* textLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetDiagRec(handleType, handle, record, sqlState, nativeError, text, bufferLength, textLength);
}

// The pattern of the W entry points: ask wcharUnit once, then take one of two complete paths, the
// wide twin for a 4-byte wchar_t or the W implementation for UTF-16. Mixing them up would misread
// the text: "HY" is 4 bytes in UTF-16 and 8 as 4-byte wchar_t, so a state written in one unit
// would not be found in the other.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                                 SQLINTEGER* nativeError, SQLWCHAR* text, SQLSMALLINT bufferLength,
                                 SQLSMALLINT* textLength) {
  const odbcinside::Mark inside;
  // The handle here may be an environment, a connection, a statement or a descriptor, and
  // wcharUnit is given no handle type. The return address is taken in this function on purpose, as
  // it then belongs to whoever called the W function.
  if (odbcexport::wcharUnit(handle, __builtin_return_address(0))) {
    // Calls the twin inside the driver's library and not the exported cow_SQLGetDiagRec below,
    // which would add a second mark for the same call. The casts change the pointer type and no
    // characters, and a null pointer stays null. They hold good only on this branch, where
    // wcharUnit has said that the manager's unit is wchar_t.
    return odbcapi::cow_SQLGetDiagRec(handleType, handle, record, w(sqlState), nativeError, w(text), bufferLength, textLength);
  }
  return odbcapi::SQLGetDiagRecW(handleType, handle, record, sqlState, nativeError, text, bufferLength, textLength);
}

// An exported twin never asks for the unit: its signature already says wchar_t, whoever calls.
// That is why it takes neither a caller's address nor a cast and passes its pointers straight on.
SQLRETURN SQL_API cow_SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, wchar_t* sqlState,
                                    SQLINTEGER* nativeError, wchar_t* text, SQLSMALLINT bufferLength,
                                    SQLSMALLINT* textLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetDiagRec(handleType, handle, record, sqlState, nativeError, text, bufferLength,
                                    textLength);
}

// The identifier decides what value points to, a string or a number, so the pointer is untyped and
// is passed on without being looked at here.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetDiagField(handleType, handle, record, identifier, value, bufferLength, length);
}

// Since value is a void pointer, no w() cast appears on either path, and the compiler cannot
// notice if the two calls are swapped. The wcharUnit test is the one thing that ties the text's
// unit to the function that writes it.
SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                   SQLSMALLINT* length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(handle, __builtin_return_address(0))) {
    // bufferLength is passed on as it came in, with no scaling between the units. Any change to
    // how lengths are counted therefore belongs in the implementations, and for both of them, not
    // in this choice.
    return odbcapi::cow_SQLGetDiagField(handleType, handle, record, identifier, value, bufferLength, length);
  }
  return odbcapi::SQLGetDiagFieldW(handleType, handle, record, identifier, value, bufferLength, length);
}

SQLRETURN SQL_API cow_SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                      SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                      SQLSMALLINT* length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetDiagField(handleType, handle, record, identifier, value, bufferLength, length);
}

// Takes two handles and no text, so one form serves every manager. Source comes first and target
// second; as both are SQLHDESC, exchanging them would still compile and would copy in the wrong
// direction.
SQLRETURN SQL_API SQLCopyDesc(SQLHDESC source, SQLHDESC target) {
  const odbcinside::Mark inside;
  return odbcapi::SQLCopyDesc(source, target);
}

// The wide twin of the pair below. It has a C name like the ODBC functions, since it stands inside
// the extern "C" block, so a caller can look it up by exactly this spelling.
SQLRETURN SQL_API cow_SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetDescField(desc, record, field, value, bufferLength, length);
}

SQLRETURN SQL_API SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetDescField(desc, record, field, value, bufferLength, length);
}

// The field number decides whether value receives text or a number. The unit is asked for in both
// cases, because this function does not look at the field; for a numeric field the answer just
// selects which implementation handles it.
SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(desc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetDescField(desc, record, field, value, bufferLength, length);
  }
  return odbcapi::SQLGetDescFieldW(desc, record, field, value, bufferLength, length);
}

// length has no star here, unlike in the Get functions: the caller says how long its value is and
// nothing is written back through it.
SQLRETURN SQL_API cow_SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLSetDescField(desc, record, field, value, length);
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetDescField(desc, record, field, value, length);
}

// The descriptor handle, not the statement it may belong to, is what wcharUnit gets. The text
// behind value is read in the unit chosen here, so a wrong choice would store a wrong name without
// any type error to warn of it.
SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(desc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLSetDescField(desc, record, field, value, length);
  }
  return odbcapi::SQLSetDescFieldW(desc, record, field, value, length);
}

// Several of the parameters share the type SQLSMALLINT*, from nameLength to nullable, so the
// compiler does not catch two of them changing places. Keep their order the same in the signature
// and in the forwarded call.
SQLRETURN SQL_API cow_SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, wchar_t* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetDescRec(desc, record, name, bufferLength, nameLength, type, subType, length, precision, scale, nullable);
}

SQLRETURN SQL_API SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetDescRec(desc, record, name, bufferLength, nameLength, type, subType, length, precision, scale, nullable);
}

// Of all these outputs only name depends on the manager's unit, which is why it alone is wrapped
// in w() on the wchar_t path. The numeric outputs have the same layout on both paths.
SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC desc, SQLSMALLINT record, SQLWCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(desc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetDescRec(desc, record, w(name), bufferLength, nameLength, type, subType, length, precision, scale, nullable);
  }
  return odbcapi::SQLGetDescRecW(desc, record, name, bufferLength, nameLength, type, subType, length, precision, scale, nullable);
}

// Carries no name or other text, so there is no W form and no twin. data, octetLength and
// indicator are addresses handed over as they are; this function neither reads nor writes through
// them.
SQLRETURN SQL_API SQLSetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT type, SQLSMALLINT subType, SQLLEN length, SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octetLength, SQLLEN* indicator) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetDescRec(desc, record, type, subType, length, precision, scale, data, octetLength, indicator);
}

// Three texts, each followed by its own length. The lengths are passed on unexamined, so a special
// value such as SQL_NTS (-3), meaning that the text ends at its terminator, reaches the
// implementation intact.
SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid, SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLConnect(dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}
// All three texts come from the same manager and so share one unit, which makes a single question
// enough for the call. The connection handle exists since SQLAllocHandle, where its caller was
// recorded, so there is something to ask about even before the connection is open.
SQLRETURN SQL_API SQLConnectW(SQLHDBC dbc, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* uid, SQLSMALLINT uidLength, SQLWCHAR* pwd, SQLSMALLINT pwdLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    // The lengths need no conversion beside the casts, as they count characters: a dsn of "sales"
    // has length 5 whether it takes 10 bytes in UTF-16 or 20 as 4-byte wchar_t.
    return odbcapi::cow_SQLConnect(dbc, w(dsn), dsnLength, w(uid), uidLength, w(pwd), pwdLength);
  }
  return odbcapi::SQLConnectW(dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}
SQLRETURN SQL_API cow_SQLConnect(SQLHDBC dbc, wchar_t* dsn, SQLSMALLINT dsnLength, wchar_t* uid, SQLSMALLINT uidLength, wchar_t* pwd, SQLSMALLINT pwdLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLConnect(dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  const odbcinside::Mark inside;
  return odbcapi::SQLDriverConnect(dbc, window, in, inLength, out, outCapacity, outLength, completion);
}
// Text goes both ways here: in is read and out is written. Both have to be in the unit the manager
// uses, so the one answer from wcharUnit governs the two of them, and the twin gets both pointers
// cast.
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLDriverConnect(dbc, window, w(in), inLength, w(out), outCapacity, outLength, completion);
  }
  return odbcapi::SQLDriverConnectW(dbc, window, in, inLength, out, outCapacity, outLength, completion);
}
SQLRETURN SQL_API cow_SQLDriverConnect(SQLHDBC dbc, SQLHWND window, wchar_t* in, SQLSMALLINT inLength, wchar_t* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLDriverConnect(dbc, window, in, inLength, out, outCapacity, outLength, completion);
}
// Browsing is done in rounds, and SQL_NEED_DATA is a normal answer between them. The return code
// is passed on as it is, so that answer is not mistaken for a failure here.
SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC dbc, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLBrowseConnect(dbc, in, inLength, out, outCapacity, outLength);
}
// The unit is asked for again in every round of a browse, as each round is a call of its own.
// Nothing about the choice is kept in this function from one call to the next.
SQLRETURN SQL_API SQLBrowseConnectW(SQLHDBC dbc, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLBrowseConnect(dbc, w(in), inLength, w(out), outCapacity, outLength);
  }
  return odbcapi::SQLBrowseConnectW(dbc, in, inLength, out, outCapacity, outLength);
}
SQLRETURN SQL_API cow_SQLBrowseConnect(SQLHDBC dbc, wchar_t* in, SQLSMALLINT inLength, wchar_t* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLBrowseConnect(dbc, in, inLength, out, outCapacity, outLength);
}
// The connection handle itself outlives a disconnect and can be connected again; what goes is what
// hangs below it. So the note made here is noteDisconnected and not noteFreed, which follows when
// SQLFreeHandle frees the connection.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
  const odbcinside::Mark inside;
  // Kept in a variable because the note below must wait for the outcome: made first, it would drop
  // the records of statements that a refused disconnect leaves in use.
  const SQLRETURN rc = odbcapi::SQLDisconnect(dbc);
  // A disconnect that succeeds, with 01002 too, has freed the connection's
  // statements and descriptors; one that fails (25000) has freed none.
  if (SQL_SUCCEEDED(rc)) odbcexport::noteDisconnected(dbc);
  // A success with a warning is returned as such and not smoothed to SQL_SUCCESS, so the
  // application still knows to ask for the diagnostic.
  return rc;
}
// The handle may be an environment or a connection, as handleType says, so both go on together. No
// handle is made or freed by ending a transaction, and there is nothing to record afterwards.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType) {
  const odbcinside::Mark inside;
  return odbcapi::SQLEndTran(handleType, handle, completionType);
}
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetConnectAttr(dbc, attribute, value, length);
}
// An attribute may be a string, a number or a pointer, all passed through the same untyped value.
// The choice of path is made for each of them alike, without looking at the attribute.
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLSetConnectAttr(dbc, attribute, value, length);
  }
  return odbcapi::SQLSetConnectAttrW(dbc, attribute, value, length);
}
SQLRETURN SQL_API cow_SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLSetConnectAttr(dbc, attribute, value, length);
}
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetConnectAttr(dbc, attribute, value, bufferLength, length);
}
// On the way out the unit matters as much as on the way in: text written as UTF-16 into the buffer
// of a manager that reads 4-byte units would show two characters as one, so the twin has to fill
// the buffer for such a manager.
SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetConnectAttr(dbc, attribute, value, bufferLength, length);
  }
  return odbcapi::SQLGetConnectAttrW(dbc, attribute, value, bufferLength, length);
}
SQLRETURN SQL_API cow_SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetConnectAttr(dbc, attribute, value, bufferLength, length);
}
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetStmtAttr(stmt, attribute, value, length);
}
// For an integer attribute, value is the number itself in a pointer's clothes and not an address.
// That is one reason it is neither dereferenced nor tested for null in this function.
SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLSetStmtAttr(stmt, attribute, value, length);
  }
  return odbcapi::SQLSetStmtAttrW(stmt, attribute, value, length);
}
SQLRETURN SQL_API cow_SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLSetStmtAttr(stmt, attribute, value, length);
}
SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetStmtAttr(stmt, attribute, value, bufferLength, length);
}
// Can also hand out descriptor handles, which the application then passes to the descriptor
// functions. Those were not made through SQLAllocHandle, and this function adds no record of its
// own for them.
SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetStmtAttr(stmt, attribute, value, bufferLength, length);
  }
  return odbcapi::SQLGetStmtAttrW(stmt, attribute, value, bufferLength, length);
}
SQLRETURN SQL_API cow_SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetStmtAttr(stmt, attribute, value, bufferLength, length);
}
SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetInfo(dbc, type, value, bufferLength, length);
}
// type decides whether the answer is text or a number, and value is untyped for that reason. The
// length parameters are SQLSMALLINT here, while the attribute functions above use SQLINTEGER, so a
// forwarder copied from those needs its types changed.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetInfo(dbc, type, value, bufferLength, length);
  }
  return odbcapi::SQLGetInfoW(dbc, type, value, bufferLength, length);
}
SQLRETURN SQL_API cow_SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetInfo(dbc, type, value, bufferLength, length);
}
SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetTypeInfo(stmt, dataType);
}
// Has no text argument at all, yet it still makes the choice, so that the twin's path is taken for
// this call as for the other W functions on the same statement.
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT stmt, SQLSMALLINT dataType) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetTypeInfo(stmt, dataType);
  }
  return odbcapi::SQLGetTypeInfoW(stmt, dataType);
}
SQLRETURN SQL_API cow_SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetTypeInfo(stmt, dataType);
}
// Gives back through token the value that the application bound for the parameter that wants data
// next. SQL_NEED_DATA is the expected result while any are left, so it passes through unchanged.
SQLRETURN SQL_API SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) {
  const odbcinside::Mark inside;
  return odbcapi::SQLParamData(stmt, token);
}
// This twin has no W function that leads to it, so it is reached by its own name alone. The
// wcharUnit test therefore does not appear for this call.
SQLRETURN SQL_API cow_SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLParamData(stmt, token);
}
// No C type is given here, so there is nothing for wideBufferRefused to test. A type named in
// SQLBindParameter was tested there, before any data could be sent for it.
SQLRETURN SQL_API SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLPutData(stmt, data, length);
}
SQLRETURN SQL_API cow_SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLPutData(stmt, data, length);
}
// There is no W form of this function, so a wide buffer is not sent down another path but refused.
// The test looks at cType, the type of the application's memory, and not at sqlType: a wide column
// fed from a SQL_C_CHAR buffer is let through.
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                                   SQLPOINTER data, SQLLEN bufferLength, SQLLEN* strLenOrInd) {
  const odbcinside::Mark inside;
  // Stands before the forwarded call, so a refused binding never reaches the implementation. The
  // return address is taken here, in the exported function, and handed to the helper.
  if (wideBufferRefused(stmt, cType, __builtin_return_address(0))) {
    // The string is the name under which odbcentry::call runs the refusal. It is spelt out, not
    // derived, so renaming this function or copying these lines to another one means changing it
    // by hand.
    return refuseWideBuffer("odbcapi.SQLBindParameter", stmt);
  }
  return odbcapi::SQLBindParameter(stmt, parameter, ioType, cType, sqlType, columnSize, decimalDigits, data,
                                   bufferLength, strLenOrInd);
}
// Takes only the statement: the text came with an earlier prepare and the parameters with their
// bindings, each of which has already had its unit settled. So no question about the manager is
// left to ask here.
SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt) {
  const odbcinside::Mark inside;
  return odbcapi::SQLExecute(stmt);
}
SQLRETURN SQL_API SQLNumParams(SQLHSTMT stmt, SQLSMALLINT* count) {
  const odbcinside::Mark inside;
  return odbcapi::SQLNumParams(stmt, count);
}
SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLGetCursorName(stmt, name, bufferLength, nameLength);
}
// A cursor name is an output, so the cast pointer is written through and not just read. With a
// 4-byte wchar_t a buffer of 8 characters is 32 bytes, against 16 in UTF-16; taking the twin for a
// UTF-16 caller could write past its end.
SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLGetCursorName(stmt, w(name), bufferLength, nameLength);
  }
  return odbcapi::SQLGetCursorNameW(stmt, name, bufferLength, nameLength);
}
SQLRETURN SQL_API cow_SQLGetCursorName(SQLHSTMT stmt, wchar_t* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLGetCursorName(stmt, name, bufferLength, nameLength);
}
SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT nameLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetCursorName(stmt, name, nameLength);
}
// The mirror of SQLGetCursorNameW, with the name read and not written. Both ask about the same
// statement, so a name set by a caller in one unit is given back to that caller in the same unit.
SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT nameLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLSetCursorName(stmt, w(name), nameLength);
  }
  return odbcapi::SQLSetCursorNameW(stmt, name, nameLength);
}
SQLRETURN SQL_API cow_SQLSetCursorName(SQLHSTMT stmt, wchar_t* name, SQLSMALLINT nameLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLSetCursorName(stmt, name, nameLength);
}
// The one forwarder without a mark. A mark of its own would make this call count as being inside
// the driver before it looks whether the thread was already there, and every cancel would then
// seem to have interrupted another call.
SQLRETURN SQL_API SQLCancel(SQLHSTMT stmt) { return odbcapi::SQLCancel(stmt); }
// Moves to the statement's next result. SQL_NO_DATA (100) means there is none, which SQL_SUCCEEDED
// would not count as success, so the code goes back to the caller untested.
SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt) {
  const odbcinside::Mark inside;
  return odbcapi::SQLMoreResults(stmt);
}
// row is a SQLSETPOSIROW and not a plain SQLUSMALLINT like its neighbours, so it keeps its full
// width on the way to the implementation. No text is involved, and one form is enough.
SQLRETURN SQL_API SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lockType) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSetPos(stmt, row, operation, lockType);
}
SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT stmt, SQLSMALLINT operation) {
  const odbcinside::Mark inside;
  return odbcapi::SQLBulkOperations(stmt, operation);
}
SQLRETURN SQL_API SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLPrepare(stmt, text, length);
}
// The statement text is where the unit matters most visibly: ASCII text in 4-byte units, read as
// UTF-16, has a zero after its first character and would end there. "SELECT" would arrive as "S"
// if its end were sought by the terminator.
SQLRETURN SQL_API SQLPrepareW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLPrepare(stmt, w(text), length);
  }
  return odbcapi::SQLPrepareW(stmt, text, length);
}
SQLRETURN SQL_API cow_SQLPrepare(SQLHSTMT stmt, wchar_t* text, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLPrepare(stmt, text, length);
}
// Prepares nothing for later use by a separate call: text and execution come in one, so this
// forwarder needs both the text handling of SQLPrepare and the untouched return code of
// SQLExecute.
SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::SQLExecDirect(stmt, text, length);
}
// Any wide parameters of the statement were tested when they were bound; what is left to settle
// here is the unit of the text itself.
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLExecDirect(stmt, w(text), length);
  }
  return odbcapi::SQLExecDirectW(stmt, text, length);
}
SQLRETURN SQL_API cow_SQLExecDirect(SQLHSTMT stmt, wchar_t* text, SQLINTEGER length) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLExecDirect(stmt, text, length);
}
SQLRETURN SQL_API SQLNativeSql(SQLHDBC dbc, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER bufferLength, SQLINTEGER* outLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLNativeSql(dbc, in, inLength, out, bufferLength, outLength);
}
// Works on a connection and not on a statement, so dbc is what wcharUnit is asked about. The input
// and the translated output share the unit found, and both are cast on the wchar_t path.
SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC dbc, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out, SQLINTEGER bufferLength, SQLINTEGER* outLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(dbc, __builtin_return_address(0))) {
    return odbcapi::cow_SQLNativeSql(dbc, w(in), inLength, w(out), bufferLength, outLength);
  }
  return odbcapi::SQLNativeSqlW(dbc, in, inLength, out, bufferLength, outLength);
}
SQLRETURN SQL_API cow_SQLNativeSql(SQLHDBC dbc, wchar_t* in, SQLINTEGER inLength, wchar_t* out, SQLINTEGER bufferLength, SQLINTEGER* outLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLNativeSql(dbc, in, inLength, out, bufferLength, outLength);
}
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
  const odbcinside::Mark inside;
  return odbcapi::SQLNumResultCols(stmt, count);
}
// The answers are numbers alone, with no name among them, in contrast to SQLDescribeCol. That is
// why this function has neither a W form nor a twin.
SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  return odbcapi::SQLDescribeParam(stmt, number, type, size, digits, nullable);
}
SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* count) {
  const odbcinside::Mark inside;
  return odbcapi::SQLRowCount(stmt, count);
}
// One function with several meanings, of which just one ends the handle's life. The record made at
// allocation has to follow that one and survive the others.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
  const odbcinside::Mark inside;
  const SQLRETURN rc = odbcapi::SQLFreeStmt(stmt, option);
  // Only SQL_DROP frees the statement, as SQLFreeHandle would. After SQL_CLOSE, SQL_UNBIND or
  // SQL_RESET_PARAMS the handle stays valid, and forgetting it would take away what the next W
  // call asks for. A drop that fails leaves the record alone as well.
  if (SQL_SUCCEEDED(rc) && option == SQL_DROP) odbcexport::noteFreed(stmt);
  return rc;
}
// Closes the cursor and keeps the statement, so unlike a successful SQL_DROP it makes no note.
SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT stmt) {
  const odbcinside::Mark inside;
  return odbcapi::SQLCloseCursor(stmt);
}

// Binding, fetching and describing result columns.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN* indicator) {
  const odbcinside::Mark inside;
  // Tested when the column is bound, because the fetches that fill the buffer later are not given
  // its type. Without this the error would show up as unreadable text in a fetched row, far from
  // the call that caused it.
  if (wideBufferRefused(stmt, targetType, __builtin_return_address(0))) {
    return refuseWideBuffer("odbcapi.SQLBindCol", stmt);
  }
  return odbcapi::SQLBindCol(stmt, column, targetType, target, bufferLength, indicator);
}
// Writes into buffers named earlier through SQLBindCol, where a SQL_C_WCHAR target was tested.
// SQL_NO_DATA at the end of the rows is returned as it is.
SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt) {
  const odbcinside::Mark inside;
  return odbcapi::SQLFetch(stmt);
}
SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) {
  const odbcinside::Mark inside;
  return odbcapi::SQLFetchScroll(stmt, orientation, offset);
}
// Reports the row count and the row states through arguments of its own, where SQLFetchScroll has
// none for them. Both pointers go on unexamined, so this function does not write to them.
SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT stmt, SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rowCount,
                                   SQLUSMALLINT* rowStatus) {
  const odbcinside::Mark inside;
  return odbcapi::SQLExtendedFetch(stmt, orientation, offset, rowCount, rowStatus);
}
SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN* indicator) {
  const odbcinside::Mark inside;
  // SQLGetData names its target type in the call itself, without a binding, so the test made in
  // SQLBindCol does not cover it and has to be repeated. It comes before the forwarded call, so a
  // refusal consumes none of the column's data.
  if (wideBufferRefused(stmt, targetType, __builtin_return_address(0))) {
    return refuseWideBuffer("odbcapi.SQLGetData", stmt);
  }
  return odbcapi::SQLGetData(stmt, column, targetType, target, bufferLength, indicator);
}
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT bufferLength,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  return odbcapi::SQLDescribeCol(stmt, column, name, bufferLength, nameLength, type, size, digits, nullable);
}
// The column's name is the one output that depends on the manager's unit. size stands as SQLULEN
// between SQLSMALLINT pointers, and the order of the other pointers is not protected by their
// types.
SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLDescribeCol(stmt, column, w(name), bufferLength, nameLength, type, size, digits, nullable);
  }
  return odbcapi::SQLDescribeColW(stmt, column, name, bufferLength, nameLength, type, size, digits, nullable);
}
SQLRETURN SQL_API cow_SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, wchar_t* name, SQLSMALLINT bufferLength,
                                     SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                     SQLSMALLINT* nullable) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLDescribeCol(stmt, column, name, bufferLength, nameLength, type, size, digits, nullable);
}
SQLRETURN SQL_API SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) {
  const odbcinside::Mark inside;
  return odbcapi::SQLColAttribute(stmt, column, field, text, bufferLength, stringLength, number);
}
// The result goes to one of two places, text for a string field and number for a numeric one. Both
// pointers are passed on either path, as the field is not examined here.
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLColAttribute(stmt, column, field, text, bufferLength, stringLength, number);
  }
  return odbcapi::SQLColAttributeW(stmt, column, field, text, bufferLength, stringLength, number);
}
SQLRETURN SQL_API cow_SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                      SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLColAttribute(stmt, column, field, text, bufferLength, stringLength, number);
}

// Catalog functions.
SQLRETURN SQL_API SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                             SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLColumns(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                             columnLength);
}
// Four names, each with its length, and one answer from wcharUnit for all of them. A name may be
// null to leave that part of the search open, and w() keeps it null, so the meaning survives the
// cast.
SQLRETURN SQL_API SQLColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                              SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                              SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLColumns(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength, w(column), columnLength);
  }
  // The UTF-16 path needs no casts, because SQLWCHAR is already the type that the W implementation
  // takes.
  return odbcapi::SQLColumnsW(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                              columnLength);
}
SQLRETURN SQL_API cow_SQLColumns(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                                 SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* column,
                                 SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLColumns(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                                 columnLength);
}
SQLRETURN SQL_API SQLStatistics(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                                SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  const odbcinside::Mark inside;
  return odbcapi::SQLStatistics(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, unique,
                                reserved);
}
// unique and reserved are plain numbers and pass alike on both paths; only the three names before
// them are cast.
SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                                 SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                                 SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLStatistics(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength, unique, reserved);
  }
  return odbcapi::SQLStatisticsW(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, unique,
                                 reserved);
}
SQLRETURN SQL_API cow_SQLStatistics(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                                    SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength,
                                    SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLStatistics(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, unique,
                                    reserved);
}
SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLCHAR* catalog,
                                    SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength,
                                    SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                                    SQLUSMALLINT nullable) {
  const odbcinside::Mark inside;
  return odbcapi::SQLSpecialColumns(stmt, identifierType, catalog, catalogLength, schema, schemaLength, table,
                                    tableLength, scope, nullable);
}
// identifierType stands before the names here, whereas SQLStatisticsW has its numbers after them.
// It has the same type as scope and nullable, so a misplaced one among the three would go
// unnoticed by the compiler.
SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLWCHAR* catalog,
                                     SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength,
                                     SQLWCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                                     SQLUSMALLINT nullable) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLSpecialColumns(stmt, identifierType, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength, scope, nullable);
  }
  return odbcapi::SQLSpecialColumnsW(stmt, identifierType, catalog, catalogLength, schema, schemaLength, table,
                                     tableLength, scope, nullable);
}
SQLRETURN SQL_API cow_SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, wchar_t* catalog,
                                        SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength,
                                        wchar_t* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                                        SQLUSMALLINT nullable) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLSpecialColumns(stmt, identifierType, catalog, catalogLength, schema, schemaLength, table,
                                        tableLength, scope, nullable);
}

}  // extern "C"
#pragma GCC visibility pop

// Keys and procedures.
#pragma GCC visibility push(default)
extern "C" {

// In this last group each twin stands ahead of its narrow and W forms. The order has no effect on
// the calls, since each forwards into odbcapi and none of them uses another exported function.
SQLRETURN SQL_API cow_SQLPrimaryKeys(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                                     SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLPrimaryKeys(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}
SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                 SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLPrimaryKeys(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}
// Takes the same seven arguments as the other two forms, differing from them in the text type
// alone. The table asked about may have a key of several columns; the rows are fetched afterwards
// through the statement, not returned here.
SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                                  SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLPrimaryKeys(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(table), tableLength);
  }
  return odbcapi::SQLPrimaryKeysW(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}
SQLRETURN SQL_API cow_SQLForeignKeys(SQLHSTMT stmt, wchar_t* pkCatalog, SQLSMALLINT pkCatalogLength,
                                     wchar_t* pkSchema, SQLSMALLINT pkSchemaLength, wchar_t* pkTable,
                                     SQLSMALLINT pkTableLength, wchar_t* fkCatalog, SQLSMALLINT fkCatalogLength,
                                     wchar_t* fkSchema, SQLSMALLINT fkSchemaLength, wchar_t* fkTable,
                                     SQLSMALLINT fkTableLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLForeignKeys(stmt, pkCatalog, pkCatalogLength, pkSchema, pkSchemaLength, pkTable,
                                     pkTableLength, fkCatalog, fkCatalogLength, fkSchema, fkSchemaLength, fkTable,
                                     fkTableLength);
}
// Two sets of catalog, schema and table, the one with the primary key first and the one with the
// foreign key second. Their types are identical, so passing them in exchanged order would compile
// and ask the question the wrong way round.
SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT stmt, SQLCHAR* pkCatalog, SQLSMALLINT pkCatalogLength, SQLCHAR* pkSchema,
                                 SQLSMALLINT pkSchemaLength, SQLCHAR* pkTable, SQLSMALLINT pkTableLength,
                                 SQLCHAR* fkCatalog, SQLSMALLINT fkCatalogLength, SQLCHAR* fkSchema,
                                 SQLSMALLINT fkSchemaLength, SQLCHAR* fkTable, SQLSMALLINT fkTableLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLForeignKeys(stmt, pkCatalog, pkCatalogLength, pkSchema, pkSchemaLength, pkTable, pkTableLength,
                                 fkCatalog, fkCatalogLength, fkSchema, fkSchemaLength, fkTable, fkTableLength);
}
SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT stmt, SQLWCHAR* pkCatalog, SQLSMALLINT pkCatalogLength, SQLWCHAR* pkSchema,
                                  SQLSMALLINT pkSchemaLength, SQLWCHAR* pkTable, SQLSMALLINT pkTableLength,
                                  SQLWCHAR* fkCatalog, SQLSMALLINT fkCatalogLength, SQLWCHAR* fkSchema,
                                  SQLSMALLINT fkSchemaLength, SQLWCHAR* fkTable, SQLSMALLINT fkTableLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    // All six names are cast and the six lengths are not. Leaving out one cast cannot slip
    // through, since SQLWCHAR* does not convert to wchar_t* by itself where the two types differ.
    return odbcapi::cow_SQLForeignKeys(stmt, w(pkCatalog), pkCatalogLength, w(pkSchema), pkSchemaLength, w(pkTable), pkTableLength, w(fkCatalog), fkCatalogLength, w(fkSchema), fkSchemaLength, w(fkTable), fkTableLength);
  }
  return odbcapi::SQLForeignKeysW(stmt, pkCatalog, pkCatalogLength, pkSchema, pkSchemaLength, pkTable, pkTableLength,
                                  fkCatalog, fkCatalogLength, fkSchema, fkSchemaLength, fkTable, fkTableLength);
}
SQLRETURN SQL_API cow_SQLProcedures(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                                    SQLSMALLINT schemaLength, wchar_t* procedure, SQLSMALLINT procedureLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLProcedures(stmt, catalog, catalogLength, schema, schemaLength, procedure, procedureLength);
}
SQLRETURN SQL_API SQLProcedures(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                SQLSMALLINT schemaLength, SQLCHAR* procedure, SQLSMALLINT procedureLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLProcedures(stmt, catalog, catalogLength, schema, schemaLength, procedure, procedureLength);
}
// Has the same shape as SQLPrimaryKeysW, with a procedure in the table's place. Nothing in the
// types tells the two apart, so the function name in each of the two branches is what to check
// when one is copied from the other.
SQLRETURN SQL_API SQLProceduresW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                                 SQLSMALLINT schemaLength, SQLWCHAR* procedure, SQLSMALLINT procedureLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLProcedures(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(procedure), procedureLength);
  }
  return odbcapi::SQLProceduresW(stmt, catalog, catalogLength, schema, schemaLength, procedure, procedureLength);
}
SQLRETURN SQL_API cow_SQLProcedureColumns(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                                          SQLSMALLINT schemaLength, wchar_t* procedure, SQLSMALLINT procedureLength,
                                          wchar_t* column, SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  return odbcapi::cow_SQLProcedureColumns(stmt, catalog, catalogLength, schema, schemaLength, procedure,
                                          procedureLength, column, columnLength);
}
SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                      SQLSMALLINT schemaLength, SQLCHAR* procedure, SQLSMALLINT procedureLength,
                                      SQLCHAR* column, SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  return odbcapi::SQLProcedureColumns(stmt, catalog, catalogLength, schema, schemaLength, procedure, procedureLength,
                                      column, columnLength);
}
// Adds a column name to the arguments of SQLProceduresW, and it has to be cast along with the
// other three: the unit belongs to the caller and not to the single argument.
SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                                       SQLSMALLINT schemaLength, SQLWCHAR* procedure, SQLSMALLINT procedureLength,
                                       SQLWCHAR* column, SQLSMALLINT columnLength) {
  const odbcinside::Mark inside;
  if (odbcexport::wcharUnit(stmt, __builtin_return_address(0))) {
    return odbcapi::cow_SQLProcedureColumns(stmt, w(catalog), catalogLength, w(schema), schemaLength, w(procedure), procedureLength, w(column), columnLength);
  }
  return odbcapi::SQLProcedureColumnsW(stmt, catalog, catalogLength, schema, schemaLength, procedure, procedureLength,
                                       column, columnLength);
}

}  // extern "C"
#pragma GCC visibility pop

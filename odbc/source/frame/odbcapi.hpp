/*
 * Declares the driver's calls as plain functions in a namespace, so that they can be called
 * without going through the exported names. A caller moves down the handles: an environment, a
 * connection made on it, then statements and descriptors on the connection. Text and its length
 * are read in the unit of the form called, so mixing one form's buffer with another's length
 * misreads memory. The functions are noexcept, which means an exception that got out would end the
 * process; the call boundary turns it into SQL_ERROR first. kindOfHandleType links ODBC's handle
 * type numbers to the driver's object kinds.
 */
#pragma once
// The driver's entry points. libtqzodbc.so exports each of them under its
// ODBC name (see odbc/export); the unit tests call them here. A function with
// text has three forms: the wide twin cow_… on 4-byte wchar_t text, which
// holds the logic, the narrow form on text in the process code set and the
// W form on the driver manager's UTF-16, both thin layers over the twin.
// Text lengths are in the form's unit.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace odbcapi {

// The parent goes in inputHandle: SQL_NULL_HANDLE for an environment, the environment for a
// connection, the connection for a statement or a descriptor. The new handle comes back through
// outputHandle; the return value tells how the call went.
SQLRETURN SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle, SQLHANDLE* outputHandle) noexcept;
// After a success the handle value is dead, while the object behind it may live on until calls in
// progress in other threads drop their references.
SQLRETURN SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) noexcept;

// An integer attribute travels in the pointer itself, not behind it: SQL_OV_ODBC3 arrives as a
// pointer whose value is 3, and dereferencing it would crash.
SQLRETURN SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// Here value is the address the answer is written to, the reverse of the setter's use of the same
// parameter.
SQLRETURN SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                        SQLINTEGER* length) noexcept;

// Records count from 1, and ODBC answers SQL_NO_DATA past the last one, which is how a caller's
// loop ends. Reading must not clear the list, or record 2 would be gone once record 1 was read.
SQLRETURN cow_SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, wchar_t* sqlState,
                            SQLINTEGER* nativeError, wchar_t* text, SQLSMALLINT bufferLength,
                            SQLSMALLINT* textLength) noexcept;
// sqlState has no length parameter: the caller must supply six units, five characters and the
// terminating zero, which is 6 bytes in this form.
SQLRETURN SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* sqlState,
                        SQLINTEGER* nativeError, SQLCHAR* text, SQLSMALLINT bufferLength,
                        SQLSMALLINT* textLength) noexcept;
// The six units of sqlState take 12 bytes here. bufferLength counts units as well, unlike the byte
// counts of SQLGetDiagFieldW.
SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* sqlState,
                         SQLINTEGER* nativeError, SQLWCHAR* text, SQLSMALLINT bufferLength,
                         SQLSMALLINT* textLength) noexcept;

// Buffer lengths and returned lengths of text fields are in bytes.
SQLRETURN cow_SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT identifier,
                              SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* length) noexcept;
// The identifier decides what value points to: SQL_DIAG_NUMBER writes an integer,
// SQL_DIAG_SQLSTATE text. Header fields belong to the whole list, so the record number has no
// meaning for them.
SQLRETURN SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT identifier,
                          SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* length) noexcept;
// With lengths in bytes, the five characters of an SQLSTATE are reported as 10 here, as 5 by the
// narrow form and as 20 by the wide twin.
SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT identifier,
                           SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* length) noexcept;

// Descriptors. Buffer lengths and returned lengths of SQLGetDescField and
// SQLSetDescField are in bytes; names of SQLGetDescRec in the form's unit.
SQLRETURN SQLCopyDesc(SQLHDESC source, SQLHDESC target) noexcept;
// The field decides whether value receives a number, an address or text, so a caller must supply
// storage of that field's own size; nothing in the signature checks it.
SQLRETURN cow_SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                              SQLINTEGER bufferLength, SQLINTEGER* length) noexcept;
// The forms can differ only for text fields such as SQL_DESC_NAME; a number or an address has no
// character unit.
SQLRETURN SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                          SQLINTEGER bufferLength, SQLINTEGER* length) noexcept;
// A 20-byte buffer holds ten 2-byte units here, nine characters and the terminator; in the wide
// twin the same 20 bytes hold four characters and the terminator.
SQLRETURN SQLGetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                           SQLINTEGER bufferLength, SQLINTEGER* length) noexcept;
// Integer fields carry their number in the pointer itself, and for SQL_DESC_DATA_PTR the pointer
// is the value to keep; only for text is it an address to read characters from.
SQLRETURN cow_SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                              SQLINTEGER length) noexcept;
// For text, length is a byte count or SQL_NTS, which means that the text runs to its terminating
// zero.
SQLRETURN SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                          SQLINTEGER length) noexcept;
// A name of three characters has length 6 here, since the count is in bytes although the text is
// in 2-byte units.
SQLRETURN SQLSetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                           SQLINTEGER length) noexcept;
// Reads the commonly used fields of one record in a single call. The name's lengths count
// characters, so a length taken from SQLGetDescField cannot be passed on unchanged.
SQLRETURN cow_SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, wchar_t* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                            SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) noexcept;
// Two lengths come back: nameLength belongs to the name, while length is the octet length of the
// column's or parameter's data.
SQLRETURN SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLCHAR* name, SQLSMALLINT bufferLength,
                        SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                        SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) noexcept;
// A bufferLength of 10 means 20 bytes of storage here, but would mean 10 bytes in
// SQLGetDescFieldW.
SQLRETURN SQLGetDescRecW(SQLHDESC desc, SQLSMALLINT record, SQLWCHAR* name, SQLSMALLINT bufferLength,
                         SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                         SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) noexcept;
// data, octetLength and indicator are addresses that ODBC lets the driver use later, at a fetch or
// an execute, so the caller's variables must outlive this call. subType matters for datetime and
// interval types.
SQLRETURN SQLSetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT type, SQLSMALLINT subType, SQLLEN length,
                        SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octetLength,
                        SQLLEN* indicator) noexcept;

// Connecting, disconnecting, ending transactions. Text lengths in the
// form's unit (characters).
SQLRETURN cow_SQLConnect(SQLHDBC dbc, wchar_t* dsn, SQLSMALLINT dsnLength, wchar_t* uid, SQLSMALLINT uidLength,
                         wchar_t* pwd, SQLSMALLINT pwdLength) noexcept;
// Every text has its own length beside it; with an explicit length the text need not end in a
// zero, with SQL_NTS it must.
SQLRETURN SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid, SQLSMALLINT uidLength,
                     SQLCHAR* pwd, SQLSMALLINT pwdLength) noexcept;
// The length counts units, not bytes: a five-character name is 5, though it fills 10 bytes.
// Passing 10 would read past its end.
SQLRETURN SQLConnectW(SQLHDBC dbc, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* uid, SQLSMALLINT uidLength,
                      SQLWCHAR* pwd, SQLSMALLINT pwdLength) noexcept;
// out receives the completed connection string. ODBC has outLength report the full length even
// when the string was cut, so a caller detects truncation by comparing it with outCapacity.
SQLRETURN cow_SQLDriverConnect(SQLHDBC dbc, SQLHWND window, wchar_t* in, SQLSMALLINT inLength, wchar_t* out,
                               SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) noexcept;
// completion says whether the user may be prompted for what the string lacks, with window as the
// parent of a dialog; SQL_DRIVER_NOPROMPT rules a prompt out.
SQLRETURN SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                           SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) noexcept;
// outCapacity is in units: 1024 stands for a buffer of 2048 bytes in this form.
SQLRETURN SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                            SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion) noexcept;
// ODBC connects here in rounds: SQL_NEED_DATA means that out names the attributes still wanted,
// and the caller calls again on the same connection with them filled in.
SQLRETURN cow_SQLBrowseConnect(SQLHDBC dbc, wchar_t* in, SQLSMALLINT inLength, wchar_t* out, SQLSMALLINT outCapacity,
                               SQLSMALLINT* outLength) noexcept;
// Between two rounds the connection is neither open nor idle; a caller that gives up ends the
// browse with SQLDisconnect.
SQLRETURN SQLBrowseConnect(SQLHDBC dbc, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outCapacity,
                           SQLSMALLINT* outLength) noexcept;
SQLRETURN SQLBrowseConnectW(SQLHDBC dbc, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out, SQLSMALLINT outCapacity,
                            SQLSMALLINT* outLength) noexcept;
// On success the statements and descriptors made on the connection are freed with it, so their
// handles must not be used again. The connection handle itself stays and can be connected anew.
SQLRETURN SQLDisconnect(SQLHDBC dbc) noexcept;
// Works on a connection, or on an environment to cover the connections made on it; handleType
// tells which of the two handle is. completionType is SQL_COMMIT or SQL_ROLLBACK.
SQLRETURN SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType) noexcept;

// SQLGetInfo: buffer lengths and returned lengths in bytes.
SQLRETURN cow_SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                         SQLSMALLINT* length) noexcept;
// The type decides the shape of the answer: text, a 16-bit or a 32-bit number. bufferLength
// protects text answers only, so a number needs storage of the right size.
SQLRETURN SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                     SQLSMALLINT* length) noexcept;
// length is an SQLSMALLINT and counts bytes, so the largest value, 32767, covers 16383 characters
// in this form and 8191 in the wide twin.
SQLRETURN SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                      SQLSMALLINT* length) noexcept;
// SQLGetTypeInfo (odbcapi_typeinfo.cpp): no text to widen, so the three
// forms are one.
SQLRETURN cow_SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) noexcept;
// The answer is a result set on the statement, read by fetching, and not something written to
// arguments. SQL_ALL_TYPES asks for all types, another code for one.
SQLRETURN SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) noexcept;
SQLRETURN SQLGetTypeInfoW(SQLHSTMT stmt, SQLSMALLINT dataType) noexcept;

// Connection attributes: text attributes in the form's unit, lengths in bytes.
SQLRETURN cow_SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// The attribute decides whether value is a number held in the pointer or the address of text, and
// so whether length has a meaning.
SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// A text of four characters has length 8 here, or SQL_NTS when it ends in a zero.
SQLRETURN SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// For text, ODBC reports the length without the terminator and in full even if the buffer was too
// small; a length not below bufferLength therefore means the text was cut.
SQLRETURN cow_SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                SQLINTEGER* length) noexcept;
SQLRETURN SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                            SQLINTEGER* length) noexcept;
// A four-character text reports 8 bytes and needs a buffer of 10 with its terminator; the narrow
// form needs 5.
SQLRETURN SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                             SQLINTEGER* length) noexcept;

// Statement attributes: no text, the three forms behave alike.
SQLRETURN cow_SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// For the descriptor attributes value is a descriptor handle, and the work goes to
// attachStatementDescriptor, declared further down.
SQLRETURN SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// Some attributes hand over an address that is written later, such as SQL_ATTR_ROWS_FETCHED_PTR at
// a fetch; that variable must live as long as the setting.
SQLRETURN SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept;
// Numeric attributes such as SQL_ATTR_ROW_ARRAY_SIZE are SQLULEN, 8 bytes on a 64-bit build, so
// passing the address of a 4-byte variable would overwrite what lies beside it.
SQLRETURN cow_SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                             SQLINTEGER* length) noexcept;
SQLRETURN SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                         SQLINTEGER* length) noexcept;
SQLRETURN SQLGetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                          SQLINTEGER* length) noexcept;

// Data at execution (odbcapi_dae.cpp): no text, the forms behave alike.
SQLRETURN SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) noexcept;
// After an execute answered SQL_NEED_DATA, a call here names the next parameter through token,
// SQLPutData sends its value, and the next call moves on. The call after the last value lets the
// statement run.
SQLRETURN cow_SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) noexcept;
// Pieces for one parameter are appended in call order: 10000 bytes may come as 4096, 4096 and
// 1808. length is in bytes whatever the text unit, and may be SQL_NULL_DATA or SQL_NTS.
SQLRETURN SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) noexcept;
SQLRETURN cow_SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) noexcept;
// Parameters and execute (odbcapi_exec.cpp): no text, one form each.
SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER data,
                           SQLLEN bufferLength, SQLLEN* strLenOrInd) noexcept;
// The buffers named in SQLBindParameter are read now, not when they were bound, so they must still
// exist. SQL_NEED_DATA means that the SQLParamData and SQLPutData exchange has to follow.
SQLRETURN SQLExecute(SQLHSTMT stmt) noexcept;
// Counts the parameter markers of the statement; the numbers used to bind them run from 1 to this
// count.
SQLRETURN SQLNumParams(SQLHSTMT stmt, SQLSMALLINT* count) noexcept;

// Prepare and direct execution; text lengths in the form's unit.
SQLRETURN cow_SQLPrepare(SQLHSTMT stmt, wchar_t* text, SQLINTEGER length) noexcept;
// Readies the text for repeated SQLExecute calls, and parameter bindings on the statement stay
// valid across a new prepare.
SQLRETURN SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) noexcept;
// The text SELECT 1 has length 8 in all three forms, although it fills 8, 16 or 32 bytes.
SQLRETURN SQLPrepareW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) noexcept;
// Prepares and runs in one step, so parameters must be bound beforehand; it can answer
// SQL_NEED_DATA just as SQLExecute can.
SQLRETURN cow_SQLExecDirect(SQLHSTMT stmt, wchar_t* text, SQLINTEGER length) noexcept;
// length counts bytes of the process code set: in UTF-8 an accented letter can count 2 here while
// it counts 1 in the W form.
SQLRETURN SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) noexcept;
// A character outside the basic plane is a surrogate pair and counts 2 here, but 1 in the wide
// twin, so lengths cannot be copied between forms.
SQLRETURN SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) noexcept;
// SQLNativeSql: lengths and the buffer length in the form's unit.
SQLRETURN cow_SQLNativeSql(SQLHDBC dbc, wchar_t* in, SQLINTEGER inLength, wchar_t* out, SQLINTEGER bufferLength,
                           SQLINTEGER* outLength) noexcept;
// Returns the text as the data source would receive it, without running it, which is why it takes
// a connection and no statement.
SQLRETURN SQLNativeSql(SQLHDBC dbc, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER bufferLength,
                       SQLINTEGER* outLength) noexcept;
// Rewriting escape sequences can change the length, so the output buffer cannot be sized from
// inLength; outLength tells what the full result needs.
SQLRETURN SQLNativeSqlW(SQLHDBC dbc, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out, SQLINTEGER bufferLength,
                        SQLINTEGER* outLength) noexcept;
// A count of 0 marks a statement without a result set, which a caller uses to tell a query from an
// update.
SQLRETURN SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) noexcept;
// number counts from 1. The values describe the marker in the statement's text, not the buffer the
// application bound to it.
SQLRETURN SQLDescribeParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                           SQLSMALLINT* digits, SQLSMALLINT* nullable) noexcept;
// ODBC uses -1 for a count that is not known, so the value must be tested before it is used as a
// size.
SQLRETURN SQLRowCount(SQLHSTMT stmt, SQLLEN* count) noexcept;
// The option picks what goes: SQL_CLOSE the cursor, SQL_UNBIND the column bindings,
// SQL_RESET_PARAMS the parameter bindings. The statement handle survives these three.
SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) noexcept;
// Unlike SQLFreeStmt with SQL_CLOSE, which accepts a statement without an open cursor, ODBC makes
// this call fail with 24000 there.
SQLRETURN SQLCloseCursor(SQLHSTMT stmt) noexcept;

// Not exported: what the statement-attribute entry point calls for
// SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC and SQL_ATTR_IMP_PARAM_DESC
// (a null descriptor handle goes back to the implicit descriptor).
SQLRETURN attachStatementDescriptor(SQLHSTMT statement, SQLINTEGER attribute, SQLHDESC descriptor) noexcept;

}  // namespace odbcapi

// The kind of handle an ODBC handle type names, or kKindNone.
#include "frame/odbcObject.hpp"
namespace odbcapi {
// The cast holds because odbcKind numbers its members 1 to 4 just as ODBC numbers its handle
// types; renumbering the enum would silently mix up kinds. For example, 3 gives kKindStmt, while
// 0, 5 and negative values give kKindNone.
inline odbcKind kindOfHandleType(SQLSMALLINT handleType) {
  return handleType >= SQL_HANDLE_ENV && handleType <= SQL_HANDLE_DESC ? static_cast<odbcKind>(handleType)
                                                                       : kKindNone;
}
// Cursor names (lengths in the form's unit), cancel, more results, set position.
SQLRETURN cow_SQLGetCursorName(SQLHSTMT stmt, wchar_t* name, SQLSMALLINT bufferLength,
                               SQLSMALLINT* nameLength) noexcept;
// A statement has a name even if none was set, since ODBC makes the driver generate one.
SQLRETURN SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT bufferLength, SQLSMALLINT* nameLength) noexcept;
SQLRETURN SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength) noexcept;
// The name has to be unique among the connection's statements, because a positioned update or
// delete finds the cursor by it.
SQLRETURN cow_SQLSetCursorName(SQLHSTMT stmt, wchar_t* name, SQLSMALLINT nameLength) noexcept;
SQLRETURN SQLSetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT nameLength) noexcept;
SQLRETURN SQLSetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT nameLength) noexcept;
// Made to arrive while another call holds the statement, from a second thread or from a signal
// handler. In a handler that interrupted the driver it may take no lock, as the interrupted thread
// may own it.
SQLRETURN SQLCancel(SQLHSTMT stmt) noexcept;
// Moves on to the next result and discards what was left of the current one; SQL_NO_DATA tells
// that there is none.
SQLRETURN SQLMoreResults(SQLHSTMT stmt) noexcept;
// row counts from 1 within the current rowset, not the whole result; 0 addresses all rows of the
// rowset.
SQLRETURN SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lockType) noexcept;
// Bulk operations are not offered: HYC00 (odbcapi_bulk.cpp).
SQLRETURN SQLBulkOperations(SQLHSTMT stmt, SQLSMALLINT operation) noexcept;
// Catalog functions (odbcapi_catalog.cpp); the catalog name is ignored.
SQLRETURN cow_SQLColumns(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                         SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* column,
                         SQLSMALLINT columnLength) noexcept;
// Schema, table and column are search patterns by default: an underscore in a real name matches
// any one character unless it is escaped.
SQLRETURN SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                     SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                     SQLSMALLINT columnLength) noexcept;
SQLRETURN SQLColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                      SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                      SQLSMALLINT columnLength) noexcept;
// The table is a plain name here, not a pattern. unique chooses between unique indexes and all of
// them; reserved says whether costly statistics may be skipped.
SQLRETURN cow_SQLStatistics(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                            SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, SQLUSMALLINT unique,
                            SQLUSMALLINT reserved) noexcept;
SQLRETURN SQLStatistics(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                        SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT unique,
                        SQLUSMALLINT reserved) noexcept;
SQLRETURN SQLStatisticsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                         SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT unique,
                         SQLUSMALLINT reserved) noexcept;
// identifierType asks either for the columns that best identify a row or for those changed by any
// update; scope is the shortest time the row identifier must stay valid.
SQLRETURN cow_SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, wchar_t* catalog,
                                SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table,
                                SQLSMALLINT tableLength, SQLUSMALLINT scope, SQLUSMALLINT nullable) noexcept;
SQLRETURN SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                            SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                            SQLUSMALLINT scope, SQLUSMALLINT nullable) noexcept;
SQLRETURN SQLSpecialColumnsW(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLWCHAR* catalog,
                             SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                             SQLSMALLINT tableLength, SQLUSMALLINT scope, SQLUSMALLINT nullable) noexcept;

// Keys and procedures (odbcapi_catalog_keys.cpp); the catalog names are ignored.
SQLRETURN cow_SQLPrimaryKeys(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                             SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength) noexcept;
// One row comes back for each column of the key, so a key over two columns gives two rows.
SQLRETURN SQLPrimaryKeys(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                         SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) noexcept;
SQLRETURN SQLPrimaryKeysW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                          SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) noexcept;
// The side that is named sets the question: a primary-key table alone finds the keys that refer to
// it, a foreign-key table alone finds its own references, and both find the keys between the two.
SQLRETURN cow_SQLForeignKeys(SQLHSTMT stmt, wchar_t* pkCatalog, SQLSMALLINT pkCatalogLength, wchar_t* pkSchema,
                             SQLSMALLINT pkSchemaLength, wchar_t* pkTable, SQLSMALLINT pkTableLength,
                             wchar_t* fkCatalog, SQLSMALLINT fkCatalogLength, wchar_t* fkSchema,
                             SQLSMALLINT fkSchemaLength, wchar_t* fkTable, SQLSMALLINT fkTableLength) noexcept;
// Six name and length pairs follow the statement, the primary-key side first. Swapped sides still
// compile and quietly answer the opposite question.
SQLRETURN SQLForeignKeys(SQLHSTMT stmt, SQLCHAR* pkCatalog, SQLSMALLINT pkCatalogLength, SQLCHAR* pkSchema,
                         SQLSMALLINT pkSchemaLength, SQLCHAR* pkTable, SQLSMALLINT pkTableLength, SQLCHAR* fkCatalog,
                         SQLSMALLINT fkCatalogLength, SQLCHAR* fkSchema, SQLSMALLINT fkSchemaLength, SQLCHAR* fkTable,
                         SQLSMALLINT fkTableLength) noexcept;
SQLRETURN SQLForeignKeysW(SQLHSTMT stmt, SQLWCHAR* pkCatalog, SQLSMALLINT pkCatalogLength, SQLWCHAR* pkSchema,
                          SQLSMALLINT pkSchemaLength, SQLWCHAR* pkTable, SQLSMALLINT pkTableLength,
                          SQLWCHAR* fkCatalog, SQLSMALLINT fkCatalogLength, SQLWCHAR* fkSchema,
                          SQLSMALLINT fkSchemaLength, SQLWCHAR* fkTable, SQLSMALLINT fkTableLength) noexcept;
// Schema and procedure are patterns, so the result may list several procedures, overloaded ones
// included.
SQLRETURN cow_SQLProcedures(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                            SQLSMALLINT schemaLength, wchar_t* procedure, SQLSMALLINT procedureLength) noexcept;
SQLRETURN SQLProcedures(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                        SQLSMALLINT schemaLength, SQLCHAR* procedure, SQLSMALLINT procedureLength) noexcept;
SQLRETURN SQLProceduresW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                         SQLSMALLINT schemaLength, SQLWCHAR* procedure, SQLSMALLINT procedureLength) noexcept;
SQLRETURN cow_SQLProcedureColumns(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema,
                                  SQLSMALLINT schemaLength, wchar_t* procedure, SQLSMALLINT procedureLength,
                                  wchar_t* column, SQLSMALLINT columnLength) noexcept;
// The rows cover parameters as well as result columns and a return value; the column type in each
// row tells them apart.
SQLRETURN SQLProcedureColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                              SQLSMALLINT schemaLength, SQLCHAR* procedure, SQLSMALLINT procedureLength,
                              SQLCHAR* column, SQLSMALLINT columnLength) noexcept;
SQLRETURN SQLProcedureColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                               SQLSMALLINT schemaLength, SQLWCHAR* procedure, SQLSMALLINT procedureLength,
                               SQLWCHAR* column, SQLSMALLINT columnLength) noexcept;
// SQLTables, SQLTablePrivileges and SQLColumnPrivileges (odbcapi_catalog_tables.cpp).
SQLRETURN cow_SQLTables(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* types, SQLSMALLINT typesLength) noexcept;
// types is a comma-separated list such as TABLE,VIEW, with or without single quotes around its
// items, and typesLength covers the whole list.
SQLRETURN SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types, SQLSMALLINT typesLength) noexcept;
SQLRETURN SQLTablesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types, SQLSMALLINT typesLength) noexcept;
// The table is a pattern here, while SQLColumnPrivileges takes it as a plain name.
SQLRETURN cow_SQLTablePrivileges(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength) noexcept;
SQLRETURN SQLTablePrivileges(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) noexcept;
SQLRETURN SQLTablePrivilegesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) noexcept;
SQLRETURN cow_SQLColumnPrivileges(SQLHSTMT stmt, wchar_t* catalog, SQLSMALLINT catalogLength, wchar_t* schema, SQLSMALLINT schemaLength, wchar_t* table, SQLSMALLINT tableLength, wchar_t* column, SQLSMALLINT columnLength) noexcept;
// Only the column is a pattern; the result has a row per column, grantor, grantee and privilege.
SQLRETURN SQLColumnPrivileges(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) noexcept;
SQLRETURN SQLColumnPrivilegesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) noexcept;

}  // namespace odbcapi

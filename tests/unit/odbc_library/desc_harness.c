/* The descriptor functions of libtqzodbc.so called from C, the way a
   driver manager calls them: the library loaded with dlopen and every
   function looked up by its exported name. A descriptor is made only on an
   open connection (08003 before), so the harness connects with the
   connection string it is given (desc_harness_test.py starts the simulated
   host). Two descriptors of the application's own on the connection are
   written with SQLSetDescRec and SQLSetDescField (narrow and W), read back
   with SQLGetDescField and SQLGetDescRec (narrow and W) and copied with
   SQLCopyDesc; the disconnect frees them. Prints what failed and exits
   non-zero on any failure. */
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <stdio.h>
#include <stdlib.h>

typedef SQLRETURN (*AllocFn)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
typedef SQLRETURN (*FreeFn)(SQLSMALLINT, SQLHANDLE);
typedef SQLRETURN (*SetEnvFn)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
typedef SQLRETURN (*CopyFn)(SQLHDESC, SQLHDESC);
typedef SQLRETURN (*GetFieldFn)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
typedef SQLRETURN (*SetFieldFn)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER);
typedef SQLRETURN (*GetRecFn)(SQLHDESC, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*,
                              SQLSMALLINT*, SQLLEN*, SQLSMALLINT*, SQLSMALLINT*, SQLSMALLINT*);
typedef SQLRETURN (*GetRecWFn)(SQLHDESC, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*,
                               SQLSMALLINT*, SQLLEN*, SQLSMALLINT*, SQLSMALLINT*, SQLSMALLINT*);
typedef SQLRETURN (*SetRecFn)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLLEN, SQLSMALLINT, SQLSMALLINT,
                              SQLPOINTER, SQLLEN*, SQLLEN*);
typedef SQLRETURN (*ConnectFn)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                               SQLUSMALLINT);
typedef SQLRETURN (*DisconnectFn)(SQLHDBC);
typedef SQLRETURN (*DiagFn)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                            SQLSMALLINT*);

static void* lib;
static int failures;

static void* need(const char* name) {
  void* f = dlsym(lib, name);
  if (f == NULL) {
    fprintf(stderr, "missing export %s\n", name);
    exit(2);
  }
  return f;
}

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

int main(int argc, char** argv) {
  AllocFn alloc;
  FreeFn freeHandle;
  SetEnvFn setEnv;
  CopyFn copy;
  GetFieldFn getField, getFieldW;
  SetFieldFn setField, setFieldW;
  GetRecFn getRec;
  GetRecWFn getRecW;
  SetRecFn setRec;
  ConnectFn connect;
  DisconnectFn disconnect;
  DiagFn diag;
  SQLHANDLE env = SQL_NULL_HANDLE, dbc = SQL_NULL_HANDLE, ard = SQL_NULL_HANDLE, apd = SQL_NULL_HANDLE;
  SQLHANDLE early = (SQLHANDLE)1;
  SQLCHAR state[6] = "";
  SQLINTEGER native = 0;
  SQLCHAR text[256] = "";
  SQLSMALLINT textLength = 0;
  char data[16];
  SQLLEN indicator = 0, length = 0;
  SQLSMALLINT type = 0, sub = 0, precision = 0, scale = 0, nullable = 9, nameLength = 7, count = 0;
  SQLINTEGER outLength = 0;
  SQLULEN arraySize = 0;
  SQLCHAR name[8] = "x";
  SQLWCHAR wname[8] = {'x'};
  SQLPOINTER pointer = NULL;

  if (argc != 3) return 2;
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  alloc = (AllocFn)need("SQLAllocHandle");
  freeHandle = (FreeFn)need("SQLFreeHandle");
  setEnv = (SetEnvFn)need("SQLSetEnvAttr");
  copy = (CopyFn)need("SQLCopyDesc");
  getField = (GetFieldFn)need("SQLGetDescField");
  getFieldW = (GetFieldFn)need("SQLGetDescFieldW");
  setField = (SetFieldFn)need("SQLSetDescField");
  setFieldW = (SetFieldFn)need("SQLSetDescFieldW");
  getRec = (GetRecFn)need("SQLGetDescRec");
  getRecW = (GetRecWFn)need("SQLGetDescRecW");
  setRec = (SetRecFn)need("SQLSetDescRec");
  connect = (ConnectFn)need("SQLDriverConnect");
  disconnect = (DisconnectFn)need("SQLDisconnect");
  diag = (DiagFn)need("SQLGetDiagRec");

  CHECK(alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_SUCCESS);
  CHECK(setEnv(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0) == SQL_SUCCESS);
  CHECK(alloc(SQL_HANDLE_DBC, env, &dbc) == SQL_SUCCESS);
  /* Nothing is made on a connection that is not open. */
  CHECK(alloc(SQL_HANDLE_DESC, dbc, &early) == SQL_ERROR && early == SQL_NULL_HANDLE);
  CHECK(diag(SQL_HANDLE_DBC, dbc, 1, state, &native, text, sizeof text, &textLength) == SQL_SUCCESS);
  CHECK(state[0] == '0' && state[1] == '8' && state[2] == '0' && state[3] == '0' && state[4] == '3');
  if (connect(dbc, NULL, (SQLCHAR*)argv[2], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT) != SQL_SUCCESS) {
    fprintf(stderr, "no connection to the simulated host\n");
    return 2;
  }
  CHECK(alloc(SQL_HANDLE_DESC, dbc, &ard) == SQL_SUCCESS);
  CHECK(alloc(SQL_HANDLE_DESC, dbc, &apd) == SQL_SUCCESS);

  /* Record 2 of the row descriptor: a 16-byte character buffer. */
  CHECK(setRec(ard, 2, SQL_C_CHAR, 0, sizeof data, 0, 0, data, &indicator, &indicator) == SQL_SUCCESS);
  CHECK(setField(ard, 0, SQL_DESC_ARRAY_SIZE, (SQLPOINTER)10, 0) == SQL_SUCCESS);
  CHECK(setFieldW(ard, 1, SQL_DESC_TYPE, (SQLPOINTER)SQL_C_SLONG, 0) == SQL_SUCCESS);
  CHECK(setField(ard, 0, SQL_DESC_ALLOC_TYPE, (SQLPOINTER)1, 0) == SQL_ERROR);

  CHECK(getField(ard, 0, SQL_DESC_COUNT, &count, 0, &outLength) == SQL_SUCCESS && count == 2 && outLength == 2);
  CHECK(getFieldW(ard, 0, SQL_DESC_ARRAY_SIZE, &arraySize, 0, NULL) == SQL_SUCCESS && arraySize == 10);
  CHECK(getField(ard, 2, SQL_DESC_DATA_PTR, &pointer, 0, NULL) == SQL_SUCCESS && pointer == data);
  CHECK(getFieldW(ard, 1, SQL_DESC_TYPE, &type, 0, NULL) == SQL_SUCCESS && type == SQL_C_SLONG);
  CHECK(getField(ard, 3, SQL_DESC_TYPE, &type, 0, NULL) == SQL_NO_DATA);
  CHECK(getField(ard, 2, SQL_DESC_NAME, name, sizeof name, NULL) == SQL_ERROR);

  CHECK(getRec(ard, 2, name, sizeof name, &nameLength, &type, &sub, &length, &precision, &scale, &nullable) ==
        SQL_SUCCESS);
  CHECK(name[0] == 0 && nameLength == 0 && type == SQL_C_CHAR && length == (SQLLEN)sizeof data && nullable == 9);
  CHECK(getRecW(ard, 2, wname, 8, &nameLength, &type, &sub, &length, &precision, &scale, &nullable) == SQL_SUCCESS);
  CHECK(wname[0] == 0 && nameLength == 0);

  /* Bound columns copied into parameters. */
  CHECK(copy(ard, apd) == SQL_SUCCESS);
  pointer = NULL;
  CHECK(getField(apd, 2, SQL_DESC_DATA_PTR, &pointer, 0, NULL) == SQL_SUCCESS && pointer == data);
  CHECK(getField(apd, 0, SQL_DESC_COUNT, &count, 0, NULL) == SQL_SUCCESS && count == 2);
  CHECK(copy(ard, (SQLHDESC)dbc) == SQL_INVALID_HANDLE);

  CHECK(freeHandle(SQL_HANDLE_DESC, apd) == SQL_SUCCESS);
  /* The disconnect frees the other; the connection then goes at once. */
  CHECK(disconnect(dbc) == SQL_SUCCESS);
  CHECK(getField(ard, 0, SQL_DESC_COUNT, &count, 0, NULL) == SQL_INVALID_HANDLE);
  CHECK(freeHandle(SQL_HANDLE_DESC, ard) == SQL_INVALID_HANDLE);
  CHECK(freeHandle(SQL_HANDLE_DBC, dbc) == SQL_SUCCESS);
  CHECK(freeHandle(SQL_HANDLE_ENV, env) == SQL_SUCCESS);
  if (failures == 0) printf("descriptor functions from C: all passed\n");
  return failures == 0 ? 0 : 1;
}

/* SQLCancel as an application reaches it through unixODBC's driver manager:
   connects with the connection string of argv[1] and runs three fixed
   scenes, printing "rc <step> <SQLRETURN>" and each diagnostic record as
   "diag <step> <SQLSTATE>" for cancel_clients_test.py:

     dae     a prepared INSERT waiting for data at execution is cancelled
             after one part; SQLParamData is then out of sequence and the
             statement executes again with its value bound whole
     cursor  an open cursor is cancelled between fetches; the same SELECT
             then runs again on the statement
     freed   SQLCancel on a statement handle that was freed

   Every cancel here runs on the statement's own thread, and every record is
   read after SQLCancel returned: in unixODBC 2.3.11 a cancel from another
   thread that meets the statement's own thread reading or clearing its
   records double-frees the driver manager's records (docs/driver.md,
   Cancel). */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

static void report(const char* step, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  printf("rc %s %d\n", step, (int)rc);
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE || rc == SQL_NEED_DATA) return;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
    printf("diag %s %s\n", step, (char*)state);
  }
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setlocale(LC_ALL, "");
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  report("connect", rc, SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return 1;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);

  /* dae */
  char value[32] = "token";
  SQLLEN indicator = SQL_DATA_AT_EXEC;
  report("dae.prepare", SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO C (V) VALUES (?)", SQL_NTS), SQL_HANDLE_STMT, stmt);
  report("dae.bind",
         SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, value, sizeof value, &indicator),
         SQL_HANDLE_STMT, stmt);
  report("dae.execute", SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
  SQLPOINTER token = NULL;
  report("dae.paramdata", SQLParamData(stmt, &token), SQL_HANDLE_STMT, stmt);
  report("dae.putdata", SQLPutData(stmt, (SQLPOINTER) "part", SQL_NTS), SQL_HANDLE_STMT, stmt);
  report("dae.cancel", SQLCancel(stmt), SQL_HANDLE_STMT, stmt);
  report("dae.paramdata_after", SQLParamData(stmt, &token), SQL_HANDLE_STMT, stmt);
  strcpy(value, "whole");
  indicator = SQL_NTS;
  report("dae.execute_again", SQLExecute(stmt), SQL_HANDLE_STMT, stmt);

  /* cursor */
  char v[32];
  SQLLEN vi = 0;
  report("cursor.exec", SQLExecDirect(stmt, (SQLCHAR*)"SELECT V FROM C", SQL_NTS), SQL_HANDLE_STMT, stmt);
  report("cursor.fetch", SQLFetch(stmt), SQL_HANDLE_STMT, stmt);
  report("cursor.cancel", SQLCancel(stmt), SQL_HANDLE_STMT, stmt);
  report("cursor.exec_again", SQLExecDirect(stmt, (SQLCHAR*)"SELECT V FROM C", SQL_NTS), SQL_HANDLE_STMT, stmt);
  report("cursor.fetch_again", SQLFetch(stmt), SQL_HANDLE_STMT, stmt);
  v[0] = '\0';
  report("cursor.getdata", SQLGetData(stmt, 1, SQL_C_CHAR, v, sizeof v, &vi), SQL_HANDLE_STMT, stmt);
  printf("value %s\n", v);

  /* freed */
  report("freed.free", SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_HANDLE_DBC, dbc);
  report("freed.cancel", SQLCancel(stmt), SQL_HANDLE_STMT, stmt);

  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

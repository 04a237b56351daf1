/* SQLCancel as an application reaches it through unixODBC's driver manager:
   connects with the connection string of argv[1] and runs three fixed
   scenes, printing "rc <step> <SQLRETURN>" and each diagnostic record as
   "diag <step> <SQLSTATE>" for cancel_clients_test.py:

     dae     a prepared INSERT waiting for data at execution is cancelled
             after one part; SQLParamData is then out of sequence and the
             statement executes again with its value bound whole
     cursor  an open cursor is cancelled between fetches; the same SELECT
             then runs again on the statement
     busy    an open cursor is cancelled while another thread calls
             SQLNumResultCols on the statement over and over, in rounds:
             the same SELECT then runs again, and at the end a query on a
             second statement of the connection; printed as one line,
             "busy <rounds> <cancels failed> <executes failed> <other
             statement's rc>", each failure's records as "diag busy ..."
     freed   SQLCancel on a statement handle that was freed

   The cancels of the dae and cursor scenes run on the statement's own
   thread. Every record is read after SQLCancel returned, and none is there
   while the busy scene's threads meet: in unixODBC 2.3.11 a cancel from
   another thread that meets the statement's own thread reading or clearing
   its records double-frees the driver manager's records (docs/driver.md,
   Cancel). */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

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

/* The other thread of the busy scene: short calls that send nothing to the
   host, until told to stop. */
struct Spinner {
  SQLHSTMT stmt;
  int stop;
  int calls;
};

static void* spin(void* arg) {
  struct Spinner* s = (struct Spinner*)arg;
  while (!__atomic_load_n(&s->stop, __ATOMIC_ACQUIRE)) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(s->stmt, &columns);
    __atomic_add_fetch(&s->calls, 1, __ATOMIC_RELEASE);
  }
  return NULL;
}

static void busy(SQLHDBC dbc, SQLHSTMT stmt) {
  enum { kRounds = 30 };
  SQLCHAR* select = (SQLCHAR*)"SELECT V FROM C";
  int cancelsFailed = 0, executesFailed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SQLRETURN rc = SQLExecDirect(stmt, select, SQL_NTS);
    if (rc != SQL_SUCCESS) {
      ++executesFailed;
      report("busy.exec", rc, SQL_HANDLE_STMT, stmt);
      SQLFreeStmt(stmt, SQL_CLOSE);
      continue;
    }
    struct Spinner spinner = {stmt, 0, 0};
    pthread_t thread;
    if (pthread_create(&thread, NULL, spin, &spinner) != 0) return;
    while (__atomic_load_n(&spinner.calls, __ATOMIC_ACQUIRE) == 0) {
    }
    const struct timespec pause = {0, 100000L * (round % 5)};
    nanosleep(&pause, NULL);
    rc = SQLCancel(stmt);
    __atomic_store_n(&spinner.stop, 1, __ATOMIC_RELEASE);
    pthread_join(thread, NULL);
    if (rc != SQL_SUCCESS) {
      ++cancelsFailed;
      report("busy.cancel", rc, SQL_HANDLE_STMT, stmt);
      SQLFreeStmt(stmt, SQL_CLOSE);
    }
  }
  SQLRETURN rc = SQLExecDirect(stmt, select, SQL_NTS);
  if (rc != SQL_SUCCESS) {
    ++executesFailed;
    report("busy.exec", rc, SQL_HANDLE_STMT, stmt);
  }
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLHSTMT other;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other);
  SQLRETURN otherRc = SQLExecDirect(other, select, SQL_NTS);
  if (SQL_SUCCEEDED(otherRc)) {
    while (SQL_SUCCEEDED(otherRc = SQLFetch(other))) {
    }
    if (otherRc == SQL_NO_DATA) otherRc = SQL_SUCCESS;
  }
  if (otherRc != SQL_SUCCESS) report("busy.other", otherRc, SQL_HANDLE_STMT, other);
  SQLFreeHandle(SQL_HANDLE_STMT, other);
  printf("busy %d %d %d %d\n", kRounds, cancelsFailed, executesFailed, (int)otherRc);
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
  SQLFreeStmt(stmt, SQL_CLOSE);

  busy(dbc, stmt);

  /* freed */
  report("freed.free", SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_HANDLE_DBC, dbc);
  report("freed.cancel", SQLCancel(stmt), SQL_HANDLE_STMT, stmt);

  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

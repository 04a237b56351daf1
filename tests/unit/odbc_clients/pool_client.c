/* An ODBC 3.80 application on unixODBC's connection pool, for
   pool_clients_test.py. It prints "rc <step> <SQLRETURN>", each diagnostic
   record as "diag <step> <SQLSTATE>" and "<name> <number or text>" for what
   it reads. Modes (argv[1]):

     reset CS
             borrower A: connect, read autocommit and isolation, turn
             autocommit off, isolation 8 (serializable), INSERT INTO T
             VALUES (1), give the connection back without ending the work.
             Borrower B: connect (the pooled connection), read autocommit,
             isolation and its own count of T, INSERT INTO T VALUES (2),
             commit, give it back. Both print the host job they reached.
     count CS
             without the pool: the values of T, one line "row <value>" each.
     dead CS
             a checkout that reads T and gives the connection back, "ready",
             then waits for a line on standard input (the host was stopped
             and started again meanwhile) and checks out again. */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void report(const char* step, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  printf("rc %s %d\n", step, (int)rc);
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) return;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
    printf("diag %s %s %ld %s\n", step, (char*)state, (long)native, (char*)text);
  }
}

static SQLHENV newEnvironment(int pooled) {
  SQLHENV env = SQL_NULL_HANDLE;
  if (pooled) SQLSetEnvAttr(SQL_NULL_HANDLE, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)SQL_CP_ONE_PER_DRIVER, 0);
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3_80, 0);
  return env;
}

static SQLHDBC checkout(const char* step, SQLHENV env, const char* cs) {
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)cs, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  report(step, rc, SQL_HANDLE_DBC, dbc);
  return dbc;
}

static void giveBack(const char* step, SQLHDBC dbc) {
  report(step, SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

static void printNumberAttr(const char* name, SQLHDBC dbc, SQLINTEGER attribute) {
  SQLUINTEGER value = 0;
  SQLRETURN rc = SQLGetConnectAttr(dbc, attribute, &value, sizeof value, NULL);
  report(name, rc, SQL_HANDLE_DBC, dbc);
  printf("%s %lu\n", name, (unsigned long)value);
}

/* The host job's identifier: the same job is the same pooled connection. */
static void printJob(const char* name, SQLHDBC dbc) {
  SQLCHAR job[64] = {0};
  SQLINTEGER length = 0;
  report(name, SQLGetConnectAttr(dbc, 2110, job, sizeof job, &length), SQL_HANDLE_DBC, dbc);
  printf("%s %s\n", name, (char*)job);
}

static void run(const char* step, SQLHDBC dbc, const char* sql) {
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  report(step, SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

/* Every value of T as "<prefix> <value>" lines, and "<prefix>_count n". */
static void rowsOfT(const char* prefix, SQLHDBC dbc) {
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  long count = 0;
  char step[64];
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)"SELECT A FROM T ORDER BY A", SQL_NTS);
  snprintf(step, sizeof step, "%s_select", prefix);
  report(step, rc, SQL_HANDLE_STMT, stmt);
  SQLBindCol(stmt, 1, SQL_C_SLONG, &value, sizeof value, &indicator);
  while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
    printf("%s %ld\n", prefix, (long)value);
    ++count;
  }
  snprintf(step, sizeof step, "%s_fetch", prefix);
  report(step, rc, SQL_HANDLE_STMT, stmt);
  printf("%s_count %ld\n", prefix, count);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

static int reset(const char* cs) {
  SQLHENV env = newEnvironment(1);
  SQLHDBC a = checkout("a_connect", env, cs);
  printJob("a_job", a);
  printNumberAttr("a_autocommit", a, SQL_ATTR_AUTOCOMMIT);
  printNumberAttr("a_isolation", a, SQL_ATTR_TXN_ISOLATION);
  report("a_autocommit_off", SQLSetConnectAttr(a, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0),
         SQL_HANDLE_DBC, a);
  report("a_isolation_8", SQLSetConnectAttr(a, SQL_ATTR_TXN_ISOLATION, (SQLPOINTER)SQL_TXN_SERIALIZABLE, 0),
         SQL_HANDLE_DBC, a);
  run("a_insert", a, "INSERT INTO T VALUES (1)");
  giveBack("a_disconnect", a);

  SQLHDBC b = checkout("b_connect", env, cs);
  printJob("b_job", b);
  printNumberAttr("b_autocommit", b, SQL_ATTR_AUTOCOMMIT);
  printNumberAttr("b_isolation", b, SQL_ATTR_TXN_ISOLATION);
  rowsOfT("b_sees", b);
  report("b_autocommit_off", SQLSetConnectAttr(b, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0),
         SQL_HANDLE_DBC, b);
  run("b_insert", b, "INSERT INTO T VALUES (2)");
  report("b_commit", SQLEndTran(SQL_HANDLE_DBC, b, SQL_COMMIT), SQL_HANDLE_DBC, b);
  giveBack("b_disconnect", b);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

static int count(const char* cs) {
  SQLHENV env = newEnvironment(0);
  SQLHDBC dbc = checkout("connect", env, cs);
  rowsOfT("row", dbc);
  giveBack("disconnect", dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

static int dead(const char* cs) {
  SQLHENV env = newEnvironment(1);
  SQLHDBC first = checkout("first_connect", env, cs);
  rowsOfT("first", first);
  giveBack("first_disconnect", first);
  printf("ready\n");
  fflush(stdout);
  char line[64];
  if (fgets(line, sizeof line, stdin) == NULL) return 2;
  SQLHDBC second = checkout("second_connect", env, cs);
  rowsOfT("second", second);
  giveBack("second_disconnect", second);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc >= 3 && strcmp(argv[1], "reset") == 0) return reset(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "count") == 0) return count(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "dead") == 0) return dead(argv[2]);
  fprintf(stderr, "usage: pool_client reset|count|dead CONNECTION-STRING\n");
  return 2;
}

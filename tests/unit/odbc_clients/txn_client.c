/* Transactions and disconnect as an application reaches them through
   unixODBC's driver manager, printing "rc <step> <SQLRETURN>", each
   diagnostic record as "diag <step> <SQLSTATE>" and "<name> <number>" for
   what it reads, for txn_clients_test.py. Modes (argv[1]):

     table CS WHEN ISOLATION END
             autocommit off before the connect (WHEN "connect") or after it
             ("after"); ISOLATION, when not -1, set before the connect; one
             INSERT INTO T, then SQLEndTran with END ("commit" or
             "rollback"). A second connection counts the rows of T before
             and after the end ("seen_before", "seen_after").
     disconnect CS
             autocommit off, SQLExecDirect of an INSERT, SQLDisconnect
             (refused: the work is not ended), a SELECT on the same
             connection, SQLEndTran commit, SQLDisconnect.
     broken CS
             a SELECT of many rows, one fetch, "ready" on standard output;
             then waits for a line on standard input (the connection string
             of a host started after this one was stopped), fetches again,
             closes the cursor, frees the statement, disconnects, frees the
             connection and the environment, and connects anew with the
             string read. */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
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

static SQLHENV newEnvironment(void) {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  return env;
}

static SQLRETURN connectTo(const char* step, SQLHDBC dbc, const char* cs) {
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)cs, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  report(step, rc, SQL_HANDLE_DBC, dbc);
  return rc;
}

/* The first column of the first row of a query, or -1. */
static long queryNumber(const char* step, SQLHDBC dbc, const char* sql) {
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLINTEGER n = -1;
  SQLLEN indicator = 0;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
  if (SQL_SUCCEEDED(rc)) rc = SQLFetch(stmt);
  if (SQL_SUCCEEDED(rc)) rc = SQLGetData(stmt, 1, SQL_C_SLONG, &n, sizeof n, &indicator);
  report(step, rc, SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return SQL_SUCCEEDED(rc) ? (long)n : -1;
}

static int table(const char* cs, const char* when, long isolation, const char* end) {
  SQLHENV env = newEnvironment();
  SQLHDBC dbc = SQL_NULL_HANDLE, reader = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (isolation >= 0)
    report("isolation", SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, (SQLPOINTER)(SQLLEN)isolation, 0),
           SQL_HANDLE_DBC, dbc);
  if (strcmp(when, "connect") == 0)
    report("autocommit_off", SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0),
           SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(connectTo("connect", dbc, cs))) return 1;
  if (strcmp(when, "after") == 0)
    report("autocommit_off", SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0),
           SQL_HANDLE_DBC, dbc);
  SQLUINTEGER read = 0;
  SQLGetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, &read, sizeof read, NULL);
  printf("isolation %u\n", (unsigned)read);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &reader);
  if (!SQL_SUCCEEDED(connectTo("reader", reader, cs))) return 1;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  report("insert", SQLExecDirect(stmt, (SQLCHAR*)"INSERT INTO T VALUES (1)", SQL_NTS), SQL_HANDLE_STMT, stmt);
  printf("seen_before %ld\n", queryNumber("count_before", reader, "SELECT COUNT(*) FROM T"));
  printf("own_before %ld\n", queryNumber("own_before", dbc, "SELECT COUNT(*) FROM T"));
  report("end", SQLEndTran(SQL_HANDLE_DBC, dbc, strcmp(end, "commit") == 0 ? SQL_COMMIT : SQL_ROLLBACK),
         SQL_HANDLE_DBC, dbc);
  printf("seen_after %ld\n", queryNumber("count_after", reader, "SELECT COUNT(*) FROM T"));
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  report("disconnect", SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  SQLDisconnect(reader);
  SQLFreeHandle(SQL_HANDLE_DBC, reader);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

static int disconnectWithWork(const char* cs) {
  SQLHENV env = newEnvironment();
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(connectTo("connect", dbc, cs))) return 1;
  report("autocommit_off", SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0),
         SQL_HANDLE_DBC, dbc);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  report("insert", SQLExecDirect(stmt, (SQLCHAR*)"INSERT INTO T VALUES (7)", SQL_NTS), SQL_HANDLE_STMT, stmt);
  report("disconnect_refused", SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  printf("own_count %ld\n", queryNumber("own_count", dbc, "SELECT COUNT(*) FROM T"));
  report("commit", SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc);
  report("disconnect", SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  report("free_dbc", SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_HANDLE_ENV, env);
  report("free_env", SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  return 0;
}

static int broken(const char* cs) {
  SQLHENV env = newEnvironment();
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(connectTo("connect", dbc, cs))) return 1;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  report("select", SQLExecDirect(stmt, (SQLCHAR*)"SELECT A FROM T ORDER BY A", SQL_NTS), SQL_HANDLE_STMT, stmt);
  SQLBindCol(stmt, 1, SQL_C_SLONG, &value, sizeof value, &indicator);
  report("fetch", SQLFetch(stmt), SQL_HANDLE_STMT, stmt);
  printf("ready\n");
  fflush(stdout);
  char next[1024] = {0};
  if (fgets(next, sizeof next, stdin) == NULL) return 1;
  next[strcspn(next, "\r\n")] = '\0';
  SQLRETURN rc = SQL_SUCCESS;
  for (int i = 0; i < 100 && SQL_SUCCEEDED(rc); ++i) rc = SQLFetch(stmt);
  report("fetch_lost", rc, SQL_HANDLE_STMT, stmt);
  report("close_cursor", SQLCloseCursor(stmt), SQL_HANDLE_STMT, stmt);
  report("free_stmt", SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_HANDLE_DBC, dbc);
  report("disconnect", SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  report("free_dbc", SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_HANDLE_ENV, env);
  report("free_env", SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  env = newEnvironment();
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(connectTo("reconnect", dbc, next))) return 1;
  printf("rows_again %ld\n", queryNumber("select_again", dbc, "SELECT COUNT(*) FROM T"));
  report("disconnect_again", SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  if (argc >= 6 && strcmp(argv[1], "table") == 0) return table(argv[2], argv[3], atol(argv[4]), argv[5]);
  if (argc >= 3 && strcmp(argv[1], "disconnect") == 0) return disconnectWithWork(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "broken") == 0) return broken(argv[2]);
  return 2;
}

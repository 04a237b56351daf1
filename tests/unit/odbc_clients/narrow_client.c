/* Narrow text as an application in the process's locale gives it, through
   unixODBC's driver manager, for narrow_clients_test.py. The locale is taken
   from the environment (setlocale(LC_ALL, "")), as applications do. One
   connection (argv[1] the connection string); commands on standard input,
   one a line, tab-separated, every text in hexadecimal so that any byte
   goes through unchanged:

     exec SQL            SQLExecDirect of the narrow text
     param SQL VALUE     SQLPrepare, VALUE bound as an SQL_C_CHAR input
                         parameter (SQL_VARCHAR), SQLExecute
     fetch SQL           SQLExecDirect, SQLFetch, SQLGetData of column 1 as
                         SQL_C_CHAR: "value <hex>" of what came back
     fetchw SQL          the same as SQL_C_WCHAR ("value" in UTF-16LE)
     tables NAME         SQLTables with NAME as the table name

   Each prints "rc <command> <SQLRETURN>" and each diagnostic record as
   "diag <SQLSTATE> <native> <hex of the message text>". */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void printHex(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) printf("%02x", p[i]);
}

static void report(const char* step, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  printf("rc %s %d\n", step, (int)rc);
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) return;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[2048] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
    printf("diag %s %d ", (char*)state, (int)native);
    printHex(text, strlen((char*)text));
    printf("\n");
  }
}

/* Hexadecimal text into bytes (in place); the byte count. */
static size_t unhex(char* text) {
  size_t n = 0;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) {
    unsigned int b = 0;
    sscanf(text + i, "%2x", &b);
    text[n++] = (char)b;
  }
  text[n] = '\0';
  return n;
}

static void getData(SQLHSTMT stmt, SQLSMALLINT cType) {
  SQLRETURN rc = SQLFetch(stmt);
  report("fetch1", rc, SQL_HANDLE_STMT, stmt);
  if (!SQL_SUCCEEDED(rc)) return;
  unsigned char buffer[256];
  memset(buffer, 0, sizeof buffer);
  SQLLEN indicator = 0;
  rc = SQLGetData(stmt, 1, cType, buffer, sizeof buffer, &indicator);
  report("getdata", rc, SQL_HANDLE_STMT, stmt);
  if (!SQL_SUCCEEDED(rc)) return;
  printf("value ");
  if (indicator >= 0) printHex(buffer, (size_t)indicator < sizeof buffer ? (size_t)indicator : sizeof buffer);
  printf("\n");
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setlocale(LC_ALL, "");
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  report("connect", rc, SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return 1;
  static char line[65536];
  while (fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    char* command = strtok(line, "\t");
    char* first = strtok(NULL, "\t");
    char* second = strtok(NULL, "\t");
    if (command == NULL || first == NULL) continue;
    size_t firstBytes = unhex(first);
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (strcmp(command, "exec") == 0) {
      rc = SQLExecDirect(stmt, (SQLCHAR*)first, (SQLINTEGER)firstBytes);
      report("exec", rc, SQL_HANDLE_STMT, stmt);
    } else if (strcmp(command, "param") == 0 && second != NULL) {
      SQLLEN valueBytes = (SQLLEN)unhex(second);
      rc = SQLPrepare(stmt, (SQLCHAR*)first, (SQLINTEGER)firstBytes);
      report("prepare", rc, SQL_HANDLE_STMT, stmt);
      if (SQL_SUCCEEDED(rc)) {
        rc = SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, second, valueBytes,
                              &valueBytes);
        report("bind", rc, SQL_HANDLE_STMT, stmt);
        rc = SQLExecute(stmt);
        report("param", rc, SQL_HANDLE_STMT, stmt);
      }
    } else if (strcmp(command, "fetch") == 0 || strcmp(command, "fetchw") == 0) {
      rc = SQLExecDirect(stmt, (SQLCHAR*)first, (SQLINTEGER)firstBytes);
      report(command, rc, SQL_HANDLE_STMT, stmt);
      if (SQL_SUCCEEDED(rc)) getData(stmt, strcmp(command, "fetch") == 0 ? SQL_C_CHAR : SQL_C_WCHAR);
    } else if (strcmp(command, "tables") == 0) {
      rc = SQLTables(stmt, NULL, 0, NULL, 0, (SQLCHAR*)first, (SQLSMALLINT)firstBytes, NULL, 0);
      report("tables", rc, SQL_HANDLE_STMT, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    fflush(stdout);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

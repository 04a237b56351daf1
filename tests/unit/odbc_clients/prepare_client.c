/* A small ODBC application on unixODBC's driver manager: connects with the
   connection string of argv[1] and runs one command per line of standard
   input, "command<TAB>text", printing what the driver answered, one fact a
   line, for prepare_clients_test.py to check:

     describe  SQLPrepare, SQLNumResultCols, then each column of the
               implementation row descriptor through SQLGetDescRec:
               "col <n> <name> <type> <subtype> <length> <precision> <scale> <nullable>"
     params    SQLPrepare, then SQLDescribeParam from 1 to one past the
               count given after the text ("<text><TAB><count>"):
               "param <n> <rc> <type> <size> <digits> <nullable>"
     prepare   SQLPrepare
     exec      SQLExecDirect, then SQLRowCount: "rows <n>"
     close     SQLCloseCursor
     native    SQLNativeSql and SQLNativeSqlW into a buffer of the size
               given after the text (0: 4096): "native <rc> <len> <hex>"
               and "nativew <rc> <len> <hex of the UTF-16 units>"
     attr      SQLSetConnectAttr of the attribute number in the text to 1
     newstmt   frees the statement and allocates another

   Every call prints "rc <command> <SQLRETURN>" and each diagnostic record
   "diag <SQLSTATE> <native> <text>". */
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static SQLHENV env;
static SQLHDBC dbc;
static SQLHSTMT stmt;

static void diags(SQLSMALLINT type, SQLHANDLE h) {
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[2048] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
    for (char* p = (char*)text; *p; ++p) {
      if (*p == '\n' || *p == '\r') *p = ' ';
    }
    printf("diag %s %ld %s\n", (char*)state, (long)native, (char*)text);
  }
}

static void report(const char* what, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  printf("rc %s %d\n", what, (int)rc);
  if (rc != SQL_SUCCESS && rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE) diags(type, h);
}

static void hex(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) printf("%02x", p[i]);
  if (n == 0) printf("-");
}

static void describe(SQLCHAR* text) {
  SQLRETURN rc = SQLPrepare(stmt, text, SQL_NTS);
  report("prepare", rc, SQL_HANDLE_STMT, stmt);
  if (!SQL_SUCCEEDED(rc)) return;
  SQLSMALLINT columns = 0;
  rc = SQLNumResultCols(stmt, &columns);
  report("numresultcols", rc, SQL_HANDLE_STMT, stmt);
  printf("columns %d\n", (int)columns);
  SQLHDESC ird = SQL_NULL_HDESC;
  rc = SQLGetStmtAttr(stmt, SQL_ATTR_IMP_ROW_DESC, &ird, 0, NULL);
  report("getstmtattr", rc, SQL_HANDLE_STMT, stmt);
  for (SQLSMALLINT i = 1; i <= columns; ++i) {
    SQLCHAR name[256] = {0};
    SQLSMALLINT nameLength = 0, type = 0, subType = 0, precision = 0, scale = 0, nullable = 0;
    SQLLEN length = 0;
    rc = SQLGetDescRec(ird, i, name, sizeof name, &nameLength, &type, &subType, &length, &precision, &scale,
                       &nullable);
    if (!SQL_SUCCEEDED(rc)) {
      report("getdescrec", rc, SQL_HANDLE_DESC, ird);
      continue;
    }
    printf("col %d %s %d %d %ld %d %d %d\n", (int)i, (char*)name, (int)type, (int)subType, (long)length,
           (int)precision, (int)scale, (int)nullable);
  }
}

static void params(SQLCHAR* text, int count) {
  SQLRETURN rc = SQLPrepare(stmt, text, SQL_NTS);
  report("prepare", rc, SQL_HANDLE_STMT, stmt);
  if (!SQL_SUCCEEDED(rc)) return;
  for (int n = 1; n <= count + 1; ++n) {
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    rc = SQLDescribeParam(stmt, (SQLUSMALLINT)n, &type, &size, &digits, &nullable);
    printf("param %d %d %d %lu %d %d\n", n, (int)rc, (int)type, (unsigned long)size, (int)digits, (int)nullable);
    if (!SQL_SUCCEEDED(rc)) diags(SQL_HANDLE_STMT, stmt);
  }
}

static void native(SQLCHAR* text, int room) {
  if (room <= 0) room = 4096;
  SQLCHAR* out = calloc((size_t)room + 1, 1);
  SQLINTEGER length = -7;
  SQLRETURN rc = SQLNativeSql(dbc, text, SQL_NTS, out, room, &length);
  printf("native %d %ld ", (int)rc, (long)length);
  hex(out, SQL_SUCCEEDED(rc) ? strlen((char*)out) : 0);
  printf("\n");
  if (rc != SQL_SUCCESS) diags(SQL_HANDLE_DBC, dbc);
  free(out);
  /* The W form: the text as UTF-16 (the test gives ASCII and UTF-8; the
     UTF-8 is widened by hand to keep this client free of locale rules). */
  size_t n = strlen((char*)text);
  SQLWCHAR* in = calloc(n + 1, sizeof(SQLWCHAR));
  size_t units = 0;
  for (size_t i = 0; i < n;) {
    unsigned c = text[i];
    unsigned long cp = c;
    size_t k = 1;
    if (c >= 0xF0) { cp = c & 0x07; k = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; k = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; k = 2; }
    for (size_t j = 1; j < k && i + j < n; ++j) cp = (cp << 6) | (text[i + j] & 0x3F);
    i += k;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      in[units++] = (SQLWCHAR)(0xD800 + (cp >> 10));
      in[units++] = (SQLWCHAR)(0xDC00 + (cp & 0x3FF));
    } else {
      in[units++] = (SQLWCHAR)cp;
    }
  }
  SQLWCHAR* wout = calloc((size_t)room + 1, sizeof(SQLWCHAR));
  length = -7;
  rc = SQLNativeSqlW(dbc, in, SQL_NTS, wout, room, &length);
  size_t outUnits = 0;
  while (SQL_SUCCEEDED(rc) && wout[outUnits] != 0) ++outUnits;
  printf("nativew %d %ld ", (int)rc, (long)length);
  /* Big-endian units, whatever the machine. */
  for (size_t i = 0; i < outUnits; ++i) printf("%02x%02x", (unsigned)(wout[i] >> 8), (unsigned)(wout[i] & 0xFF));
  if (outUnits == 0) printf("-");
  printf("\n");
  if (rc != SQL_SUCCESS) diags(SQL_HANDLE_DBC, dbc);
  free(in);
  free(wout);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  /* Narrow text in the environment's code set (the tests run it under C.UTF-8). */
  setlocale(LC_ALL, "");
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  report("connect", rc, SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return 1;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  static char line[4 * 1024 * 1024];
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    char* text = strchr(line, '\t');
    if (text == NULL) continue;
    *text++ = '\0';
    char* extra = strchr(text, '\t');
    int number = 0;
    if (extra != NULL) {
      *extra++ = '\0';
      number = atoi(extra);
    }
    const char* command = line;
    if (strcmp(command, "describe") == 0) {
      describe((SQLCHAR*)text);
    } else if (strcmp(command, "params") == 0) {
      params((SQLCHAR*)text, number);
    } else if (strcmp(command, "prepare") == 0) {
      report("prepare", SQLPrepare(stmt, (SQLCHAR*)text, SQL_NTS), SQL_HANDLE_STMT, stmt);
    } else if (strcmp(command, "exec") == 0) {
      report("exec", SQLExecDirect(stmt, (SQLCHAR*)text, SQL_NTS), SQL_HANDLE_STMT, stmt);
      SQLLEN rows = -7;
      rc = SQLRowCount(stmt, &rows);
      printf("rows %ld\n", (long)(SQL_SUCCEEDED(rc) ? rows : -99));
    } else if (strcmp(command, "close") == 0) {
      report("close", SQLCloseCursor(stmt), SQL_HANDLE_STMT, stmt);
    } else if (strcmp(command, "native") == 0) {
      native((SQLCHAR*)text, number);
    } else if (strcmp(command, "attr") == 0) {
      report("attr", SQLSetConnectAttr(dbc, atoi(text), (SQLPOINTER)1, 0), SQL_HANDLE_DBC, dbc);
    } else if (strcmp(command, "newstmt") == 0) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    }
    fflush(stdout);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  report("disconnect", SQLDisconnect(dbc), SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

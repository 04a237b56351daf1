/* One connection and one query as an application of either driver manager
   makes them, for iodbc_clients_test.py. Built twice from this source: on
   unixODBC (SQLWCHAR of 2 bytes) and on iODBC (compiled with
   SQL_WCHART_CONVERT, so SQLWCHAR is the 4-byte wchar_t iODBC's
   applications use, and linked to libiodbc.so.2).

     wide_unit_client HOW FORM CONNECT UID PWD SQL VALUE

   HOW is "dsn" (SQLConnect: CONNECT names the data source, UID and PWD are
   given apart) or "cs" (SQLDriverConnect: CONNECT is the connection string,
   UID and PWD are unused). FORM is "narrow" (the ANSI functions) or "wide"
   (their W forms, the texts taken from the process's locale into SQLWCHAR).
   SQL is run with SQLExecDirect(W); column 1 of its first row is read with
   SQLGetData as SQL_C_CHAR and again (a second execution) as SQL_C_WCHAR.
   Then VALUE goes to the host as an SQL_C_WCHAR parameter of
   "INSERT INTO U VALUES (9, 'p', ?)" (steps "bind" and "insert").

   Prints "rc <step> <SQLRETURN>" for every step, each diagnostic record as
   "diag <SQLSTATE> <native> <hex of the text in the form's unit>", the
   DBMS name and column 1's name (SQLGetInfo(W), SQLDescribeCol(W)) as
   "info <hex>" and "name <hex>" (and "descname <hex>", SQLGetDescRec(W) on
   the statement's implicit row descriptor), and what came back as "char <hex>" and
   "wchar <hex>". Every text in hexadecimal: bytes go through unchanged. */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static int wide;

static void printHex(const void* p, size_t n) {
  const unsigned char* b = (const unsigned char*)p;
  for (size_t i = 0; i < n; ++i) printf("%02x", b[i]);
}

/* The process's text (its locale's code set) in SQLWCHAR units: UTF-16 with
   surrogate pairs where SQLWCHAR has 2 bytes, the wchar_t as they are where
   it has 4. Allocated; the unit count in *units. */
static SQLWCHAR* toSqlWchar(const char* text, SQLSMALLINT* units) {
  size_t n = mbstowcs(NULL, text, 0);
  if (n == (size_t)-1) {
    fprintf(stderr, "text not in the locale's code set: %s\n", text);
    exit(2);
  }
  wchar_t* w = calloc(n + 1, sizeof(wchar_t));
  mbstowcs(w, text, n + 1);
  SQLWCHAR* out = calloc(2 * n + 1, sizeof(SQLWCHAR));
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned long c = (unsigned long)w[i];
    if (sizeof(SQLWCHAR) == 2 && c > 0xFFFF) {
      c -= 0x10000;
      out[k++] = (SQLWCHAR)(0xD800 + (c >> 10));
      out[k++] = (SQLWCHAR)(0xDC00 + (c & 0x3FF));
    } else {
      out[k++] = (SQLWCHAR)c;
    }
  }
  free(w);
  *units = (SQLSMALLINT)k;
  return out;
}

static size_t sqlWcharLength(const SQLWCHAR* p) {
  size_t n = 0;
  while (p[n] != 0) ++n;
  return n;
}

static void report(const char* step, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  printf("rc %s %d\n", step, (int)rc);
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) return;
  for (SQLSMALLINT i = 1; i < 10; ++i) {
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (wide) {
      SQLWCHAR state[6] = {0};
      SQLWCHAR text[1024] = {0};
      if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, h, i, state, &native, text, 1024, &length))) break;
      printf("diag ");
      for (int k = 0; k < 5; ++k) putchar((int)state[k]);
      printf(" %d ", (int)native);
      printHex(text, sqlWcharLength(text) * sizeof(SQLWCHAR));
    } else {
      SQLCHAR state[6] = {0};
      SQLCHAR text[2048] = {0};
      if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
      printf("diag %s %d ", (char*)state, (int)native);
      printHex(text, strlen((char*)text));
    }
    printf("\n");
  }
}

static void run(SQLHDBC dbc, const char* sql, SQLSMALLINT cType) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  report("alloc", rc, SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return;
  if (wide) {
    SQLSMALLINT units = 0;
    SQLWCHAR* text = toSqlWchar(sql, &units);
    rc = SQLExecDirectW(stmt, text, units);
    free(text);
  } else {
    rc = SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
  }
  report("exec", rc, SQL_HANDLE_STMT, stmt);
  if (SQL_SUCCEEDED(rc) && cType == SQL_C_CHAR) {
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (wide) {
      SQLWCHAR name[64] = {0};
      rc = SQLDescribeColW(stmt, 1, name, 64, &length, &type, &size, &digits, &nullable);
      if (SQL_SUCCEEDED(rc)) printf("name "), printHex(name, (size_t)length * sizeof(SQLWCHAR)), printf("\n");
    } else {
      SQLCHAR name[64] = {0};
      rc = SQLDescribeCol(stmt, 1, name, sizeof name, &length, &type, &size, &digits, &nullable);
      if (SQL_SUCCEEDED(rc)) printf("name "), printHex(name, (size_t)length), printf("\n");
    }
    report("describe", rc, SQL_HANDLE_STMT, stmt);
    /* The same name through the statement's own row descriptor, a handle
       the application never allocated. */
    SQLHDESC ird = SQL_NULL_HDESC;
    rc = SQLGetStmtAttr(stmt, SQL_ATTR_IMP_ROW_DESC, &ird, 0, NULL);
    if (SQL_SUCCEEDED(rc)) {
      SQLLEN octets = 0;
      SQLSMALLINT subType = 0, precision = 0, scale = 0;
      if (wide) {
        SQLWCHAR name[64] = {0};
        rc = SQLGetDescRecW(ird, 1, name, 64, &length, &type, &subType, &octets, &precision, &scale, &nullable);
        if (SQL_SUCCEEDED(rc)) printf("descname "), printHex(name, (size_t)length * sizeof(SQLWCHAR)), printf("\n");
      } else {
        SQLCHAR name[64] = {0};
        rc = SQLGetDescRec(ird, 1, name, sizeof name, &length, &type, &subType, &octets, &precision, &scale,
                           &nullable);
        if (SQL_SUCCEEDED(rc)) printf("descname "), printHex(name, (size_t)length), printf("\n");
      }
    }
    report("descrec", rc, SQL_HANDLE_STMT, stmt);
  }
  if (SQL_SUCCEEDED(rc)) {
    rc = SQLFetch(stmt);
    report("fetch", rc, SQL_HANDLE_STMT, stmt);
  }
  if (SQL_SUCCEEDED(rc)) {
    unsigned char buffer[256];
    memset(buffer, 0, sizeof buffer);
    SQLLEN indicator = 0;
    rc = SQLGetData(stmt, 1, cType, buffer, sizeof buffer, &indicator);
    report("getdata", rc, SQL_HANDLE_STMT, stmt);
    if (SQL_SUCCEEDED(rc)) {
      printf("%s ", cType == SQL_C_CHAR ? "char" : "wchar");
      printHex(buffer, indicator >= 0 && (size_t)indicator < sizeof buffer ? (size_t)indicator : 0);
      printf("\n");
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

static void insertWide(SQLHDBC dbc, const char* value) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  report("alloc", rc, SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return;
  SQLSMALLINT units = 0;
  SQLWCHAR* text = toSqlWchar(value, &units);
  SQLLEN indicator = SQL_NTS;
  rc = SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 20, 0, text,
                        (SQLLEN)((units + 1) * sizeof(SQLWCHAR)), &indicator);
  report("bind", rc, SQL_HANDLE_STMT, stmt);
  if (SQL_SUCCEEDED(rc)) {
    rc = SQLExecDirect(stmt, (SQLCHAR*)"INSERT INTO U VALUES (9, 'p', ?)", SQL_NTS);
    report("insert", rc, SQL_HANDLE_STMT, stmt);
  }
  free(text);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

int main(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: %s dsn|cs narrow|wide CONNECT UID PWD SQL VALUE\n", argv[0]);
    return 2;
  }
  setlocale(LC_ALL, "");
  const int byDsn = strcmp(argv[1], "dsn") == 0;
  wide = strcmp(argv[2], "wide") == 0;
  printf("unit %d\n", (int)sizeof(SQLWCHAR));

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);

  SQLRETURN rc;
  if (wide) {
    SQLSMALLINT n1 = 0, n2 = 0, n3 = 0;
    SQLWCHAR* a = toSqlWchar(argv[3], &n1);
    SQLWCHAR* u = toSqlWchar(argv[4], &n2);
    SQLWCHAR* p = toSqlWchar(argv[5], &n3);
    if (byDsn) {
      rc = SQLConnectW(dbc, a, SQL_NTS, u, n2, p, SQL_NTS);
    } else {
      SQLWCHAR out[1024] = {0};
      SQLSMALLINT outLength = 0;
      rc = SQLDriverConnectW(dbc, NULL, a, n1, out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
    }
    free(a), free(u), free(p);
  } else if (byDsn) {
    rc = SQLConnect(dbc, (SQLCHAR*)argv[3], SQL_NTS, (SQLCHAR*)argv[4], SQL_NTS, (SQLCHAR*)argv[5], SQL_NTS);
  } else {
    SQLCHAR out[1024] = {0};
    SQLSMALLINT outLength = 0;
    rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[3], SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  }
  report("connect", rc, SQL_HANDLE_DBC, dbc);
  if (SQL_SUCCEEDED(rc)) {
    SQLSMALLINT length = 0;
    SQLWCHAR wideName[64] = {0};
    SQLCHAR name[64] = {0};
    if (wide) {
      rc = SQLGetInfoW(dbc, SQL_DBMS_NAME, wideName, sizeof wideName, &length);
    } else {
      rc = SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length);
    }
    if (SQL_SUCCEEDED(rc)) printf("info "), printHex(wide ? (void*)wideName : (void*)name, (size_t)length), printf("\n");
    report("info", rc, SQL_HANDLE_DBC, dbc);
    run(dbc, argv[6], SQL_C_CHAR);
    run(dbc, argv[6], SQL_C_WCHAR);
    insertWide(dbc, argv[7]);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

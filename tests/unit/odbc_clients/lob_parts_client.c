/* Reads one value in parts with SQLGetData through unixODBC's driver manager,
   for lob_parts_clients_test.py. argv[1] is the connection string; commands
   come on standard input, one a line, tab-separated:

     read CTYPE SQL FILE SIZE...

   CTYPE is char, wchar or binary. SQLExecDirect of SQL, SQLFetch, then
   SQLGetData of column 1 into buffers of the SIZEs in turn (the last one
   again and again) until SQL_NO_DATA, an error, or 20000 calls. Each buffer
   is new, filled with 0x7F, with 8 guard bytes behind it. Every call prints

     part SIZE RC INDICATOR HELD STATE GUARD

   HELD is what the buffer holds before its terminator (the first NUL byte,
   the first NUL 16-bit unit for wchar; for binary the smaller of SIZE and
   the indicator), or SIZE when there is no terminator; STATE the first
   SQLSTATE or "-"; GUARD 1 while the bytes behind the buffer are untouched.
   What every part held goes to FILE, one after the other. "end CALLS"
   closes the read. The locale comes from the environment, as applications
   take it: its code set is the one narrow text is converted into. */
#include <sql.h>
#include <sqlext.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kGuard = 8, kMaxCalls = 20000 };

// The first record's text, for the failure message of a query.
static SQLCHAR firstText[512];

static void firstState(SQLHSTMT stmt, SQLRETURN rc, char state[6]) {
  strcpy(state, "-");
  firstText[0] = 0;
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) return;
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, (SQLCHAR*)state, &native, firstText, sizeof firstText,
                                   &length)))
    strcpy(state, "?");
  for (SQLCHAR* c = firstText; *c != 0; ++c)
    if (*c == '\n') *c = ' ';
}

static size_t held(const unsigned char* buffer, size_t size, SQLSMALLINT cType, SQLLEN indicator) {
  if (cType == SQL_C_BINARY) {
    if (indicator == SQL_NO_TOTAL || indicator < 0) return size;
    return (size_t)indicator < size ? (size_t)indicator : size;
  }
  if (cType == SQL_C_WCHAR) {
    for (size_t i = 0; i + 1 < size; i += 2)
      if (buffer[i] == 0 && buffer[i + 1] == 0) return i;
    return size;
  }
  for (size_t i = 0; i < size; ++i)
    if (buffer[i] == 0) return i;
  return size;
}

static void readInParts(SQLHDBC dbc, SQLSMALLINT cType, const char* sql, FILE* out, size_t* sizes, int count) {
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  char state[6];
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
  firstState(stmt, rc, state);
  printf("exec %d %s %s\n", (int)rc, state, (const char*)firstText);
  if (SQL_SUCCEEDED(rc)) {
    rc = SQLFetch(stmt);
    firstState(stmt, rc, state);
    printf("fetch %d %s\n", (int)rc, state);
  }
  int calls = 0;
  while (SQL_SUCCEEDED(rc) && calls < kMaxCalls) {
    const size_t size = sizes[calls < count ? calls : count - 1];
    unsigned char* buffer = malloc(size + kGuard);
    memset(buffer, 0x7F, size + kGuard);
    SQLLEN indicator = 12345;
    rc = SQLGetData(stmt, 1, cType, buffer, (SQLLEN)size, &indicator);
    ++calls;
    firstState(stmt, rc, state);
    int guard = 1;
    for (size_t i = size; i < size + kGuard; ++i) guard = guard && buffer[i] == 0x7F;
    size_t n = SQL_SUCCEEDED(rc) ? held(buffer, size, cType, indicator) : 0;
    if (SQL_SUCCEEDED(rc)) fwrite(buffer, 1, n, out);
    printf("part %zu %d %ld %zu %s %d\n", size, (int)rc, (long)indicator, n, state, guard);
    free(buffer);
  }
  printf("end %d\n", calls);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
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
  printf("connect %d\n", (int)rc);
  if (!SQL_SUCCEEDED(rc)) return 1;
  static char line[65536];
  while (fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    char* command = strtok(line, "\t");
    char* type = strtok(NULL, "\t");
    char* sql = strtok(NULL, "\t");
    char* file = strtok(NULL, "\t");
    if (command == NULL || strcmp(command, "read") != 0 || type == NULL || sql == NULL || file == NULL) continue;
    size_t sizes[256];
    int count = 0;
    for (char* s = strtok(NULL, "\t"); s != NULL && count < 256; s = strtok(NULL, "\t")) sizes[count++] = strtoul(s, NULL, 10);
    if (count == 0) continue;
    const SQLSMALLINT cType = strcmp(type, "wchar") == 0 ? SQL_C_WCHAR : strcmp(type, "binary") == 0 ? SQL_C_BINARY
                                                                                                     : SQL_C_CHAR;
    FILE* out = fopen(file, "wb");
    if (out == NULL) return 3;
    readInParts(dbc, cType, sql, out, sizes, count);
    fclose(out);
    fflush(stdout);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

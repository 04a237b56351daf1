/* One run of one fetch or insert mode through unixODBC's driver manager, as an
 * application's process pays it: the whole process is what callgrind counts
 * (scripts/client_callgrind.sh). Table T (ID INTEGER, NAME VARCHAR(30),
 * AMOUNT DECIMAL(15,2), TS TIMESTAMP); every column of every row is read or
 * bound. The program never calls setlocale, so narrow text is in the C
 * locale's code set unless the connection string names a CCSID.
 *   odbc_client_rows MODE ROWS "CONNECTION STRING"
 * MODE: bound (one row a SQLFetch), arrays (1,000-row arrays), getdata (one
 * SQLGetData a column), insert (one row a SQLExecute), insert-arrays (1,000
 * rows a SQLExecute). Prints the rows done and a checksum. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* An enum constant, because C needs a constant expression for the sizes of the static arrays
   below. */
enum { kArray = 1000 };

/* Prints the first diagnostic record and ends the process without freeing anything. The buffers
   start out empty, so a handle without a record still prints cleanly. */
static void fail(SQLSMALLINT type, SQLHANDLE handle, const char *what) {
  SQLCHAR state[6] = "", text[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  fprintf(stderr, "%s failed: %s %ld %s\n", what, (char *)state, (long)native, (char *)text);
  exit(1);
}

/* Evaluates rc once, so a call can be passed directly. SQL_NO_DATA counts as a failure here, so
   code that expects it must test for it first. */
#define CHECK(rc, type, handle, what) \
  do {                                \
    if (!SQL_SUCCEEDED(rc)) fail(type, handle, what); \
  } while (0)

/* Column-wise buffers shared by fetching and inserting: row i is element i of every array, and the
   last four arrays hold its lengths or NULL marks. A name has room for 30 characters and a
   terminator. */
static struct {
  SQLINTEGER id[kArray];
  SQLCHAR name[kArray][31];
  SQLCHAR amount[kArray][20];
  SQL_TIMESTAMP_STRUCT ts[kArray];
  SQLLEN iid[kArray], iname[kArray], iamount[kArray], its[kArray];
} v;

/* Handles modes 0 to 2: bound, arrays and getdata. It returns the checksum and adds the row count
   to *rows. */
static double fetchAll(SQLHSTMT stmt, int mode, unsigned long *rows) {
  SQLULEN fetched = 0;
  double sum = 0;
  SQLRETURN rc;
  const SQLULEN size = mode == 1 ? kArray : 1;
  CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)size, 0), SQL_HANDLE_STMT, stmt, "array size");
  /* The driver stores the number of rows of each SQLFetch here, so the variable must outlive the
     fetch loop. */
  CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT, stmt, "rows fetched");
  rc = SQLExecDirect(stmt, (SQLCHAR *)"SELECT ID, NAME, AMOUNT, TS FROM T ORDER BY ID", SQL_NTS);
  CHECK(rc, SQL_HANDLE_STMT, stmt, "select");
  if (mode != 2) {
    /* The buffer length of the character columns is also the step from one row to the next. For
       the integer it is 0, because its C type fixes the size. */
    SQLBindCol(stmt, 1, SQL_C_SLONG, v.id, 0, v.iid);
    SQLBindCol(stmt, 2, SQL_C_CHAR, v.name, sizeof v.name[0], v.iname);
    SQLBindCol(stmt, 3, SQL_C_CHAR, v.amount, sizeof v.amount[0], v.iamount);
    SQLBindCol(stmt, 4, SQL_C_TYPE_TIMESTAMP, v.ts, sizeof v.ts[0], v.its);
  }
  for (;;) {
    SQLULEN i;
    rc = SQLFetch(stmt);
    /* Tested before CHECK, which would take the normal end of the rows for an error. */
    if (rc == SQL_NO_DATA) break;
    CHECK(rc, SQL_HANDLE_STMT, stmt, "fetch");
    if (mode == 2) {
      SQLGetData(stmt, 1, SQL_C_SLONG, v.id, 0, v.iid);
      SQLGetData(stmt, 2, SQL_C_CHAR, v.name[0], sizeof v.name[0], v.iname);
      SQLGetData(stmt, 3, SQL_C_CHAR, v.amount[0], sizeof v.amount[0], v.iamount);
      SQLGetData(stmt, 4, SQL_C_TYPE_TIMESTAMP, &v.ts[0], sizeof v.ts[0], v.its);
      fetched = 1;
    }
    /* Goes by the fetched count, since the last array may be short: 2,500 rows arrive as 1,000,
       1,000 and 500. */
    for (i = 0; i < fetched; ++i) {
      /* Adds the ID, the name's length (0 for NULL), the code of the amount's first character and
         the seconds. Row 1 as insertAll writes it gives 1 + 15 + 49 + 1 = 66. */
      sum += v.id[i] + (v.iname[i] == SQL_NULL_DATA ? 0 : (double)v.iname[i]) + (double)v.amount[i][0] +
             v.ts[i].second;
    }
    *rows += fetched;
  }
  SQLFreeStmt(stmt, SQL_CLOSE);
  return sum;
}

/* Digits of x at out, no terminator; their count. The values are made by
 * hand: printf would cost the application more than the driver's row. */
static int digits(unsigned long x, char *out) {
  char tmp[24];
  int n = 0, i;
  /* The test comes last so that 0 still gives one digit. Digits come out lowest first and are then
     copied backwards: 305 is collected as 5, 0, 3. */
  do {
    tmp[n++] = (char)('0' + x % 10);
    x /= 10;
  } while (x != 0);
  for (i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

/* Handles modes 3 and 4. The buffers are bound once and refilled before each SQLExecute, so they
   must stay in place until the parameters are reset. */
static double insertAll(SQLHDBC dbc, SQLHSTMT stmt, int mode, unsigned long total, unsigned long *rows) {
  const SQLULEN size = mode == 4 ? kArray : 1;
  SQLULEN processed = 0, r, first;
  CHECK(SQLExecDirect(stmt, (SQLCHAR *)"DELETE FROM T", SQL_NTS) == SQL_NO_DATA ? SQL_SUCCESS : SQL_SUCCESS,
        SQL_HANDLE_STMT, stmt, "delete");
  CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)size, 0), SQL_HANDLE_STMT, stmt, "paramset");
  CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_HANDLE_STMT, stmt, "processed");
  CHECK(SQLPrepare(stmt, (SQLCHAR *)"INSERT INTO T (ID, NAME, AMOUNT, TS) VALUES (?, ?, ?, ?)", SQL_NTS),
        SQL_HANDLE_STMT, stmt, "prepare");
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, v.id, 0, v.iid);
  SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, v.name, sizeof v.name[0], v.iname);
  SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 15, 2, v.amount, sizeof v.amount[0],
                   v.iamount);
  SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, 6, v.ts, sizeof v.ts[0],
                   v.its);
  /* Every execute sends a full set of size rows. This fits because main refuses a total that isn't
     a multiple of 1,000 for insert-arrays. */
  for (first = 0; first < total; first += size) {
    for (r = 0; r < size; ++r) {
      const unsigned long x = first + r + 1;
      v.id[r] = (SQLINTEGER)x;
      v.iid[r] = 0;
      /* Every fiftieth name is NULL. The buffer keeps its old bytes, which the indicator makes
         irrelevant. */
      if (x % 50 == 0) {
        v.iname[r] = SQL_NULL_DATA;
      } else {
        memcpy(v.name[r], "customer name ", 14);
        /* No terminator is written, so the length has to be given: row 7 is "customer name 7", 15
           bytes. */
        v.iname[r] = 14 + digits(x, (char *)v.name[r] + 14);
      }
      {
        char *a = (char *)v.amount[r];
        /* The amount is x times 1.25, in integer arithmetic: x + x / 4 before the point and x * 25
           modulo 100 after it. For x = 7 that is 8 and 75, so "8.75". */
        int n = digits(x + x / 4, a);
        a[n] = '.';
        a[n + 1] = (char)('0' + (x * 25) % 100 / 10);
        a[n + 2] = (char)('0' + (x * 25) % 10);
        v.iamount[r] = n + 3;
      }
      v.ts[r].year = 2024;
      v.ts[r].month = (SQLUSMALLINT)(x % 12 + 1);
      /* Days stay within 1 to 28, so every month gets a valid date. */
      v.ts[r].day = (SQLUSMALLINT)(x % 28 + 1);
      v.ts[r].hour = 10;
      v.ts[r].minute = 11;
      v.ts[r].second = (SQLUSMALLINT)(x % 60);
      /* The fraction is in nanoseconds. Multiplying whole microseconds by 1,000 keeps it within
         the six decimals of the bound parameter: x = 3 gives 21,000. */
      v.ts[r].fraction = (SQLUINTEGER)((x * 7 % 1000000) * 1000);
      v.its[r] = 0;
    }
    CHECK(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "execute");
    *rows += processed;
  }
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  SQLFreeStmt(stmt, SQL_CLOSE);
  /* Main has turned autocommit off, so the whole load is one transaction that ends here. */
  CHECK(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc, "commit");
  return (double)*rows;
}

int main(int argc, char **argv) {
  static const char *modes[] = {"bound", "arrays", "getdata", "insert", "insert-arrays"};
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  unsigned long total, rows = 0;
  double sum;
  int mode = -1, m;
  if (argc != 4) {
    fprintf(stderr, "usage: odbc_client_rows MODE ROWS CONNECTION-STRING\n");
    return 2;
  }
  /* The position in modes is the number the other functions test, so the order of the names
     matters. */
  for (m = 0; m < 5; ++m)
    if (strcmp(argv[1], modes[m]) == 0) mode = m;
  total = strtoul(argv[2], NULL, 10);
  /* strtoul gives 0 for text that isn't a number, so that is refused too. The fetch modes need a
     row count but read whatever the table holds. */
  if (mode < 0 || total == 0 || (mode == 4 && total % kArray != 0)) {
    fprintf(stderr, "odbc_client_rows: unknown mode, or rows not a multiple of %d for insert-arrays\n", kArray);
    return 2;
  }
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  CHECK(SQLDriverConnect(dbc, NULL, (SQLCHAR *)argv[3], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, dbc, "connect");
  CHECK(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "statement");
  if (mode <= 2) {
    sum = fetchAll(stmt, mode, &rows);
  } else {
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
    sum = insertAll(dbc, stmt, mode, total, &rows);
  }
  printf("rows %lu checksum %.0f\n", rows, sum);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  /* Only the insert modes compare the rows done with the rows asked for. */
  return (mode <= 2 || rows == total) ? 0 : 1;
}

/* An ODBC application that calls with wrong arguments, built twice: on
   unixODBC's driver manager and linked straight to the driver, which the
   driver manager shields from some of these calls. Connects with the
   connection string of argv[1] and runs one command per line of standard
   input, its fields separated by tabs, for sqlstate_clients_test.py:

     case NAME      one call of the table below on a statement of its own:
                    "case NAME <SQLRETURN> <SQLSTATE of the first record or ->"
     paramops OPS   a four-row INSERT INTO T VALUES (?) with the operation
                    array OPS ("P" proceed, "I" ignore, one letter a row):
                    "paramops <SQLRETURN> <processed> <status,...> <SQLSTATE>
                    <SQLRowCount>"
     info NUMBER    SQLGetInfo of a 32-bit answer: "info NUMBER <SQLRETURN> <value>"
     catalog FUNCTION ARG...
                    SQLTables (4 arguments), SQLColumns (3), SQLProcedures
                    (2), SQLProcedureColumns (3), SQLTablePrivileges (2) or
                    SQLColumnPrivileges (3), catalog argument null except for
                    SQLTables; the word NULL stands for a null pointer:
                    "catalog <SQLRETURN> <SQLSTATE or ->" and one line
                    "row <column>|<column>..." a row, <NULL> for NULL. */
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One connection serves the whole run: main opens it before the first command, and each command
   allocates and frees its own statement on it. */
static SQLHENV env;
static SQLHDBC dbc;

/* Only record 1 is read. The "-" written first stays when the handle has no record. The caller's
   buffer needs at least 6 bytes: five characters of SQLSTATE and the terminator. */
static void firstState(SQLSMALLINT type, SQLHANDLE h, char* state) {
  SQLCHAR text[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  strcpy(state, "-");
  SQLCHAR s[6] = {0};
  if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, s, &native, text, sizeof text, &length))) strcpy(state, (char*)s);
}

/* Call it right after the call it reports, since the next ODBC function on the same handle
   replaces the diagnostic records. */
static void print(const char* what, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  char state[8];
  firstState(type, h, state);
  printf("%s %d %s\n", what, (int)rc, state);
}

/* One wrong call; the statement is the case's own. */
static void runCase(const char* name) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  SQLCHAR buffer[256];
  SQLWCHAR wide[64];
  SQLSMALLINT shortLength = 0;
  SQLINTEGER intLength = 0;
  SQLLEN indicator = 0;
  SQLINTEGER value = 0;
  /* Diagnostics belong to the handle a call was made on, so the cases that call on the connection
     switch both variables to dbc; the others keep the statement. */
  SQLSMALLINT handleType = SQL_HANDLE_STMT;
  SQLHANDLE handle = stmt;
  SQLRETURN rc = SQL_SUCCESS;
  char line[300];
  snprintf(line, sizeof line, "case %s", name);
  if (strcmp(name, "getinfo_length_negative") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    rc = SQLGetInfo(dbc, SQL_DBMS_NAME, buffer, -1, &shortLength);
  } else if (strcmp(name, "getinfow_odd_length") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    /* SQLGetInfoW takes its buffer length in bytes, even for wide text, so 7 cannot be a whole
       number of 2-byte units. */
    rc = SQLGetInfoW(dbc, SQL_DBMS_NAME, wide, 7, &shortLength);
  } else if (strcmp(name, "getinfow_even_length") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    rc = SQLGetInfoW(dbc, SQL_DBMS_NAME, wide, sizeof wide, &shortLength);
  } else if (strcmp(name, "getconnectattr_length_negative") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    rc = SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, buffer, -1, &intLength);
  } else if (strcmp(name, "nativesql_length_negative") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    rc = SQLNativeSql(dbc, (SQLCHAR*)"SELECT A FROM T", SQL_NTS, buffer, -1, &intLength);
  } else if (strcmp(name, "getcursorname_length_negative") == 0) {
    rc = SQLGetCursorName(stmt, buffer, -1, &shortLength);
  } else if (strcmp(name, "describecol_length_negative") == 0) {
    /* Return codes of preparatory calls are dropped here and in the cases below; rc holds just the
       call under test. */
    SQLPrepare(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    rc = SQLDescribeCol(stmt, 1, buffer, -1, &shortLength, &type, &size, &digits, &nullable);
  } else if (strcmp(name, "colattribute_length_negative") == 0) {
    SQLPrepare(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    rc = SQLColAttribute(stmt, 1, SQL_DESC_NAME, buffer, -1, &shortLength, NULL);
  } else if (strcmp(name, "getdata_length_negative") == 0) {
    SQLExecDirect(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    SQLFetch(stmt);
    rc = SQLGetData(stmt, 1, SQL_C_CHAR, buffer, -1, &indicator);
  } else if (strcmp(name, "row_array_size_zero") == 0) {
    rc = SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)0, 0);
  } else if (strcmp(name, "bindcol_zero_without_bookmarks") == 0) {
    /* Column 0 is the bookmark column, and SQL_ATTR_USE_BOOKMARKS is still at its default, off. */
    rc = SQLBindCol(stmt, 0, SQL_C_LONG, &value, 0, &indicator);
  } else if (strcmp(name, "fetch_prior_forward_only") == 0) {
    SQLExecDirect(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    /* No cursor type was set, so the cursor is the default forward-only one, for which
       SQL_FETCH_NEXT is the one orientation allowed. */
    rc = SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0);
  } else if (strcmp(name, "fetch_orientation_42") == 0) {
    SQLExecDirect(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    rc = SQLFetchScroll(stmt, 42, 0);
  } else if (strcmp(name, "fetch_next_forward_only") == 0) {
    SQLExecDirect(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    /* The valid counterpart of the two cases above: same query and cursor, with an orientation
       that a forward-only cursor accepts. */
    rc = SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0);
  } else if (strcmp(name, "endtran_type_5") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    /* Neither SQL_COMMIT (0) nor SQL_ROLLBACK (1). */
    rc = SQLEndTran(SQL_HANDLE_DBC, dbc, 5);
  } else if (strcmp(name, "autocommit_5") == 0) {
    handleType = SQL_HANDLE_DBC, handle = dbc;
    rc = SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)5, 0);
  } else if (strcmp(name, "freestmt_option_77") == 0) {
    rc = SQLFreeStmt(stmt, 77);
  } else if (strcmp(name, "numresultcols_null") == 0) {
    SQLPrepare(stmt, (SQLCHAR*)"SELECT A FROM T", SQL_NTS);
    rc = SQLNumResultCols(stmt, NULL);
  } else if (strcmp(name, "update_with_array") == 0) {
    /* SQLBindParameter stores the address and the values are read at execution, so the array must
       live until SQLExecDirect, which runs in this same block. */
    SQLINTEGER values[2] = {8, 9};
    /* Two parameter sets, 8 and then 9, for one UPDATE. Taken in order, the first leaves no row
       with A = 7 for the second to find. */
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)2, 0);
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, values, 0, NULL);
    rc = SQLExecDirect(stmt, (SQLCHAR*)"UPDATE T SET A = ? WHERE A = 7", SQL_NTS);
  } else if (strncmp(name, "connectattr_", 12) == 0) {
    /* connectattr_<attribute>: the attribute set to 1 */
    handleType = SQL_HANDLE_DBC, handle = dbc;
    /* Skips the 12 characters of the prefix: "connectattr_113" sets attribute 113. What the
       connection accepts stays in force for later commands. */
    rc = SQLSetConnectAttr(dbc, atoi(name + 12), (SQLPOINTER)1, 0);
  } else {
    printf("%s unknown\n", line);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return;
  }
  /* Must come before the statement is freed, because its diagnostic records go with the handle. */
  print(line, rc, handleType, handle);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

static void paramOps(const char* ops) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  /* An enum constant, since C does not allow an initializer on an array whose size is a const
     variable. */
  enum { kRows = 4 };
  SQLINTEGER values[kRows] = {1, 2, 3, 4};
  SQLLEN indicators[kRows] = {0, 0, 0, 0};
  SQLUSMALLINT operations[kRows], statuses[kRows];
  /* 99 is a marker, here and in statuses: it is no SQL_PARAM_ status value, so a 99 in the output
     shows an entry that was never written. */
  SQLULEN processed = 99;
  for (int r = 0; r < kRows; ++r) {
    /* OPS must have four letters, as four are read whatever its length. Any letter but "I" counts
       as proceed. */
    operations[r] = ops[r] == 'I' ? SQL_PARAM_IGNORE : SQL_PARAM_PROCEED;
    statuses[r] = 99;
  }
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)kRows, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_OPERATION_PTR, operations, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
  /* Binding is by column, the default: row r takes values[r] and indicators[r]. These arrays and
     the ones set above are used during SQLExecute, so they must outlive it. */
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, values, 0, indicators);
  SQLRETURN rc = SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO T VALUES (?)", SQL_NTS);
  if (SQL_SUCCEEDED(rc)) rc = SQLExecute(stmt);
  char state[8];
  /* Read before SQLRowCount, which would replace the records left by the prepare or execute. */
  firstState(SQL_HANDLE_STMT, stmt, state);
  /* Stays -7 if SQLRowCount succeeds without writing a count and becomes -99 if it fails; both
     differ from the -1 that means an unknown count. */
  SQLLEN count = -7;
  if (!SQL_SUCCEEDED(SQLRowCount(stmt, &count))) count = -99;
  printf("paramops %d %lu", (int)rc, (unsigned long)processed);
  for (int r = 0; r < kRows; ++r) printf("%s%d", r == 0 ? " " : ",", (int)statuses[r]);
  printf(" %s %ld\n", state, (long)count);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

/* A null pointer and an empty string are different arguments to a catalog function; an empty field
   between two tabs stays an empty string. */
static SQLCHAR* arg(char* text) { return strcmp(text, "NULL") == 0 ? NULL : (SQLCHAR*)text; }

static void catalog(char** fields, int count) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  const char* function = fields[0];
  SQLCHAR* a[4] = {NULL, NULL, NULL, NULL};
  /* Arguments left out stay null and those past the fourth are ignored: the fields "columns",
     "NULL", "T" give a[0] null, a[1] "T" and a[2] null. */
  for (int i = 1; i < count && i <= 4; ++i) a[i - 1] = arg(fields[i]);
  /* Kept when no function name matches, so the answer shows -1 and the row loop is skipped. */
  SQLRETURN rc = SQL_ERROR;
#define LEN(p) ((p) == NULL ? 0 : SQL_NTS)
  if (strcmp(function, "tables") == 0) {
    rc = SQLTables(stmt, a[0], LEN(a[0]), a[1], LEN(a[1]), a[2], LEN(a[2]), a[3], LEN(a[3]));
  } else if (strcmp(function, "columns") == 0) {
    rc = SQLColumns(stmt, NULL, 0, a[0], LEN(a[0]), a[1], LEN(a[1]), a[2], LEN(a[2]));
  } else if (strcmp(function, "procedures") == 0) {
    rc = SQLProcedures(stmt, NULL, 0, a[0], LEN(a[0]), a[1], LEN(a[1]));
  } else if (strcmp(function, "procedurecolumns") == 0) {
    rc = SQLProcedureColumns(stmt, NULL, 0, a[0], LEN(a[0]), a[1], LEN(a[1]), a[2], LEN(a[2]));
  } else if (strcmp(function, "tableprivileges") == 0) {
    rc = SQLTablePrivileges(stmt, NULL, 0, a[0], LEN(a[0]), a[1], LEN(a[1]));
  } else if (strcmp(function, "columnprivileges") == 0) {
    rc = SQLColumnPrivileges(stmt, NULL, 0, a[0], LEN(a[0]), a[1], LEN(a[1]), a[2], LEN(a[2]));
  }
#undef LEN
  /* Comes before SQLNumResultCols, which would clear the catalog call's diagnostics. */
  print("catalog", rc, SQL_HANDLE_STMT, stmt);
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLFetch(stmt))) {
    printf("row ");
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      /* Zeroed for each column, so a read that writes nothing prints as empty. Text is cut at 511
         bytes to leave room for the terminator. */
      SQLCHAR cell[512] = {0};
      SQLLEN ind = 0;
      SQLGetData(stmt, (SQLUSMALLINT)c, SQL_C_CHAR, cell, sizeof cell, &ind);
      printf("%s%s", c == 1 ? "" : "|", ind == SQL_NULL_DATA ? "<NULL>" : (char*)cell);
    }
    printf("\n");
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  /* The version has to be set before a connection handle can be allocated on the environment. */
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  print("connect", rc, SQL_HANDLE_DBC, dbc);
  if (!SQL_SUCCEEDED(rc)) return 1;
  static char line[8192];
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    /* The fields point into line, which is split in place by overwriting tabs, so they are valid
       only until the next fgets. Text after an eighth field is dropped. */
    char* fields[8];
    int count = 0;
    for (char* p = line; count < 8;) {
      fields[count++] = p;
      char* tab = strchr(p, '\t');
      if (tab == NULL) break;
      *tab = '\0';
      p = tab + 1;
    }
    if (count >= 2 && strcmp(fields[0], "case") == 0) {
      runCase(fields[1]);
    } else if (count >= 2 && strcmp(fields[0], "info") == 0) {
      /* Holds 32 bits, so NUMBER must name an information type of that size or smaller, not a
         text. A failed call that writes nothing prints 0. */
      SQLUINTEGER value = 0;
      SQLRETURN r = SQLGetInfo(dbc, (SQLUSMALLINT)atoi(fields[1]), &value, sizeof value, NULL);
      printf("info %s %d %lu\n", fields[1], (int)r, (unsigned long)value);
    } else if (count >= 2 && strcmp(fields[0], "paramops") == 0) {
      paramOps(fields[1]);
    } else if (count >= 2 && strcmp(fields[0], "catalog") == 0) {
      /* Passes the fields without the command word, so the function name becomes fields[0]. */
      catalog(fields + 1, count - 1);
    }
    /* Output to a pipe is block buffered; without the flush, a caller waiting for each answer
       before sending the next command would hang. */
    fflush(stdout);
  }
  /* The order is fixed: a connection must be closed before its handle is freed, and the
     environment goes last. */
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

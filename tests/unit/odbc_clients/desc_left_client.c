/* An application that connects again and again through unixODBC's driver
   manager and each time leaves a descriptor of its own on the connection
   (attached to a statement, or not) when it disconnects and frees the
   connection. For each round it prints the driver's own handles of the
   connection and of the descriptor ("driver <dbc> <desc>", as the manager's
   SQLGetInfo gives them) and "rc <step> <SQLRETURN>" for any step that did
   not succeed; desc_left_clients_test.py reads them. argv: the connection
   string and the number of rounds. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>

static int failed(const char* step, SQLRETURN rc) {
  if (SQL_SUCCEEDED(rc)) return 0;
  printf("rc %s %d\n", step, (int)rc);
  return 1;
}

int main(int argc, char** argv) {
  SQLHENV env = SQL_NULL_HANDLE;
  int rounds;
  if (argc != 3) return 2;
  rounds = atoi(argv[2]);
  if (failed("env", SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return 1;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  for (int round = 0; round < rounds; ++round) {
    SQLHDBC dbc = SQL_NULL_HANDLE;
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    SQLHDESC desc = SQL_NULL_HANDLE;
    SQLHANDLE driverDbc = SQL_NULL_HANDLE, driverDesc = SQL_NULL_HANDLE;
    if (failed("dbc", SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) return 1;
    if (failed("connect", SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL,
                                           SQL_DRIVER_NOPROMPT))) {
      return 1;
    }
    if (failed("stmt", SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return 1;
    if (failed("desc", SQLAllocHandle(SQL_HANDLE_DESC, dbc, &desc))) return 1;
    if (round % 2 == 0 && failed("attach", SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, desc, 0))) return 1;
    if (failed("driver_dbc", SQLGetInfo(dbc, SQL_DRIVER_HDBC, &driverDbc, sizeof driverDbc, NULL))) return 1;
    driverDesc = desc;
    if (failed("driver_desc", SQLGetInfo(dbc, SQL_DRIVER_HDESC, &driverDesc, sizeof driverDesc, NULL))) return 1;
    printf("driver %llu %llu\n", (unsigned long long)(size_t)driverDbc, (unsigned long long)(size_t)driverDesc);
    /* The statement and the descriptor are left to the disconnect. */
    if (failed("disconnect", SQLDisconnect(dbc))) return 1;
    if (failed("free_dbc", SQLFreeHandle(SQL_HANDLE_DBC, dbc))) return 1;
  }
  if (failed("free_env", SQLFreeHandle(SQL_HANDLE_ENV, env))) return 1;
  printf("done\n");
  return 0;
}

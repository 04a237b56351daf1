#pragma once
// The ODBC calls of the process-end programs, through function pointers:
// filled from the exports of a library the program loaded (the driver, or a
// driver manager) or from the functions a program links. A session's
// answers are written as "name=answer" words, which end_test.py reads.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace endtest {

struct Calls {
  SQLRETURN (*alloc)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*) = nullptr;
  SQLRETURN (*release)(SQLSMALLINT, SQLHANDLE) = nullptr;
  SQLRETURN (*setEnv)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
  SQLRETURN (*connect)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                       SQLUSMALLINT) = nullptr;
  SQLRETURN (*disconnect)(SQLHDBC) = nullptr;
  SQLRETURN (*exec)(SQLHSTMT, SQLCHAR*, SQLINTEGER) = nullptr;
  SQLRETURN (*fetch)(SQLHSTMT) = nullptr;
  SQLRETURN (*getData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) = nullptr;
  SQLRETURN (*freeStmt)(SQLHSTMT, SQLUSMALLINT) = nullptr;
  SQLRETURN (*cancel)(SQLHSTMT) = nullptr;
  SQLRETURN (*diag)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                    SQLSMALLINT*) = nullptr;

  // From a library the program loaded; exits with status 2 naming an
  // export that is missing.
  void from(void* lib) {
    need(lib, alloc, "SQLAllocHandle");
    need(lib, release, "SQLFreeHandle");
    need(lib, setEnv, "SQLSetEnvAttr");
    need(lib, connect, "SQLDriverConnect");
    need(lib, disconnect, "SQLDisconnect");
    need(lib, exec, "SQLExecDirect");
    need(lib, fetch, "SQLFetch");
    need(lib, getData, "SQLGetData");
    need(lib, freeStmt, "SQLFreeStmt");
    need(lib, cancel, "SQLCancel");
    need(lib, diag, "SQLGetDiagRec");
  }

 private:
  template <typename F>
  static void need(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    if (f == nullptr) {
      std::printf("missing export %s\n", name);
      std::exit(2);
    }
  }
};

inline SQLCHAR* text(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

// Three rows, K = 1, 2, 3 (the test's table).
inline const char* const kQuery = "SELECT K FROM T ORDER BY K";
// Two seconds or so at the host, which looks for a cancel between its rows.
inline const char* const kLongQuery =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 2000) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0";

// An environment, a connection and one statement, each step's answer kept.
struct Session {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  std::string answers;

  void note(const char* name, long answer) { answers += std::string(name) + "=" + std::to_string(answer) + " "; }

  // False (and the step noted) where a step failed.
  bool open(const Calls& c, const char* connection) {
    SQLRETURN rc = c.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    note("env", rc);
    if (rc != SQL_SUCCESS) return false;
    c.setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    rc = c.alloc(SQL_HANDLE_DBC, env, &dbc);
    note("dbc", rc);
    if (rc != SQL_SUCCESS) return false;
    rc = c.connect(dbc, nullptr, text(connection), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    note("connect", rc);
    if (!SQL_SUCCEEDED(rc)) {
      SQLCHAR state[6] = {};
      SQLCHAR message[512] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      c.diag(SQL_HANDLE_DBC, dbc, 1, state, &native, message, sizeof message, &length);
      answers += std::string("connect-failed=") + reinterpret_cast<char*>(state) + " ";
      return false;
    }
    rc = c.alloc(SQL_HANDLE_STMT, dbc, &stmt);
    note("stmt", rc);
    return rc == SQL_SUCCESS;
  }

  // kQuery to its end: the answers of the execute and of each fetch, the
  // rows read, then the cursor closed.
  bool query(const Calls& c) {
    SQLRETURN rc = c.exec(stmt, text(kQuery), SQL_NTS);
    note("exec", rc);
    if (rc != SQL_SUCCESS) return false;
    std::string fetches = "fetch=";
    std::string rows = "rows=";
    bool right = true;
    for (int row = 1; row <= 4; ++row) {
      rc = c.fetch(stmt);
      fetches += std::to_string(rc) + (row < 4 ? "," : "");
      if (rc != SQL_SUCCESS) {
        right = right && rc == SQL_NO_DATA && row == 4;
        break;
      }
      SQLINTEGER k = 0;
      SQLLEN length = 0;
      const SQLRETURN got = c.getData(stmt, 1, SQL_C_SLONG, &k, 0, &length);
      rows += (got == SQL_SUCCESS ? std::to_string(k) : "rc" + std::to_string(got)) + (row < 3 ? "," : "");
      right = right && got == SQL_SUCCESS && k == row;
    }
    answers += fetches + " " + rows + " ";
    rc = c.freeStmt(stmt, SQL_CLOSE);
    note("close", rc);
    return right && rc == SQL_SUCCESS;
  }

  // Frees what open() made, each answer noted.
  void close(const Calls& c) {
    if (stmt != SQL_NULL_HANDLE) note("free-stmt", c.release(SQL_HANDLE_STMT, stmt));
    if (dbc != SQL_NULL_HANDLE) {
      note("disconnect", c.disconnect(dbc));
      note("free-dbc", c.release(SQL_HANDLE_DBC, dbc));
    }
    if (env != SQL_NULL_HANDLE) note("free-env", c.release(SQL_HANDLE_ENV, env));
    stmt = dbc = env = SQL_NULL_HANDLE;
  }
};

}  // namespace endtest

// One INSERT run of N rows of (INTEGER, VARCHAR(20)) at one PARAMSET_SIZE,
// through the driver's entry points against the simulated host, for counting
// the client's instructions under callgrind: only insertLoop is measured
// (scripts/execute_callgrind.sh collects from its entry to its exit). The
// rows are bound row-wise once; each execute moves the bind offset to its
// first row. Prints the rows inserted, the statement requests the host
// received during the loop (prepare included), the rows per second, the rows
// SQLite holds and the execute requests among those requests.
//   execute_rows paramset rows
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/hostsim.hpp"
#include "../bench_start.hpp"

namespace {

constexpr const char* kUser = "BENCHUSR";
constexpr const char* kPassword = "Bench1234";

// The unit of row-wise binding: the driver steps from row to row by sizeof(Row), padding included,
// for values and indicators alike, so each row carries its own indicators. With 8-byte SQLLEN the
// fields lie at 0, 8, 16 and 40, and a row takes 48 bytes.
struct Row {
  SQLINTEGER a;
  SQLLEN aIndicator;
  char b[21];
  SQLLEN bLength;
};

// SQL_SUCCESS_WITH_INFO passes as well; anything else throws and ends the run in main's handler.
void check(SQLRETURN rc, const char* what) {
  if (!SQL_SUCCEEDED(rc)) throw std::runtime_error(std::string(what) + " failed");
}

struct Session {
  Session() {
    tqzbench::start("C.UTF-8", TQZ_BENCH_MESSAGES);
    // The user has to be known to the host before SQLDriverConnect signs on with it below.
    host.command(std::string(R"("cmd": "security", "level": 2, "users": {")") + kUser + R"(": ")" + kPassword +
                 R"("})");
    // SQLite commits every row in autocommit: on a disk its syncs would be
    // all the benchmark measures, so the table lives in memory-backed files.
    char folder[] = "/dev/shm/tqzbench.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so both templates are writable arrays, and the
    // result is copied to dbFolder because it points into one of them.
    char fallback[] = "/tmp/tqzbench-db.XXXXXX";
    const char* made = ::mkdtemp(folder);
    if (made == nullptr) made = ::mkdtemp(fallback);
    if (made == nullptr) throw std::runtime_error("no folder for the host's database");
    dbFolder = made;
    host.command(R"x("cmd": "database", "file": ")x" + dbFolder +
                 R"x(/host.sqlite3", "sql": ["CREATE TABLE T (A INTEGER, B VARCHAR(20))"])x");
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string in = "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD=" + kPassword +
                     ";TIMEOUT=60;LOGINTIMEOUT=20;";
    check(odbcapi::SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT),
          "connect");
    check(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "statement");
  }
  // ODBC wants children gone before parents: the statement, then the connection's session, its
  // handle, and the environment last.
  ~Session() {
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    odbcapi::SQLDisconnect(dbc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
    // Moves the host to a database in memory so that it lets go of the file before the file is
    // removed.
    host.command(R"("cmd": "database", "file": ":memory:")");
    const std::string db = dbFolder + "/host.sqlite3";
    // SQLite may keep side files next to the database, and rmdir takes only an empty folder.
    // Removing one that does not exist just fails and is ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((db + suffix).c_str());
    ::rmdir(dbFolder.c_str());
  }
  // Counts on a statement of its own, because insertLoop leaves its paramset attributes on stmt.
  // If the query, the binding or the fetch fails the result stays -1, which can match no requested
  // total.
  long long tableRows() {
    SQLHANDLE count = SQL_NULL_HANDLE;
    check(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &count), "statement");
    long long n = -1;
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    char query[] = "SELECT COUNT(*) FROM T";
    if (SQL_SUCCEEDED(odbcapi::SQLExecDirect(count, reinterpret_cast<SQLCHAR*>(query), SQL_NTS)) &&
        SQL_SUCCEEDED(odbcapi::SQLBindCol(count, 1, SQL_C_SLONG, &value, 0, &indicator)) &&
        SQL_SUCCEEDED(odbcapi::SQLFetch(count))) {
      n = value;
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, count);
    return n;
  }
  tqztest::HostSim host;
  std::string dbFolder;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  SQLHANDLE stmt = SQL_NULL_HANDLE;
};

}  // namespace

// Not inlined: callgrind's collection is toggled at this function.
__attribute__((noinline)) long insertLoop(SQLHANDLE stmt, std::vector<Row>& rows, SQLULEN paramset) {
  // The driver keeps the addresses of these two: it reads offset at each execute and writes
  // processed, so both must live until the last execute is done.
  SQLULEN offset = 0;
  SQLULEN processed = 0;
  // A bind type other than the column-wise default is the length of a row, which switches the
  // statement to row-wise binding.
  check(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0),
        "bind type");
  check(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset, 0), "bind offset");
  check(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(paramset), 0),
        "paramset size");
  check(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), "processed");
  char text[] = "INSERT INTO T (A, B) VALUES (?, ?)";
  check(odbcapi::SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text), SQL_NTS), "prepare");
  // Both parameters are bound to row 0 only; the driver adds offset to the value and indicator
  // addresses at each execute, so no rebinding is needed.
  check(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &rows[0].a, 0,
                                  &rows[0].aIndicator),
        "bind A");
  check(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, rows[0].b,
                                  sizeof rows[0].b, &rows[0].bLength),
        "bind B");
  long inserted = 0;
  // Only full paramsets are sent; main has already refused a total that would leave a remainder.
  // With 48-byte rows and a paramset of 1,000, the second execute starts at offset 48,000.
  for (std::size_t first = 0; first + paramset <= rows.size(); first += paramset) {
    offset = first * sizeof(Row);
    check(odbcapi::SQLExecute(stmt), "execute");
    // Each execute overwrites processed with its own count, so the counts are added up here.
    inserted += static_cast<long>(processed);
  }
  // The bound addresses point into the caller's vector, so they are dropped before returning.
  odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  return inserted;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: execute_rows paramset rows\n");
    return 2;
  }
  const SQLULEN paramset = std::strtoull(argv[1], nullptr, 10);
  const std::size_t total = std::strtoull(argv[2], nullptr, 10);
  // Zero is tested first because the remainder would divide by it. Text that is no number also
  // parses as 0 and is refused here as a paramset.
  if (paramset == 0 || total % paramset != 0) {
    std::fprintf(stderr, "rows must be a multiple of paramset\n");
    return 2;
  }
  // Filled before the session starts, so building the data is part of neither the timing nor the
  // instruction count.
  std::vector<Row> rows(total);
  for (std::size_t r = 0; r < total; ++r) {
    rows[r].a = static_cast<SQLINTEGER>(r);
    rows[r].aIndicator = 0;
    // The remainder keeps the number to eight digits, at most 12 characters with "row ", well
    // within b; column A still gets the whole row number.
    std::snprintf(rows[r].b, sizeof rows[r].b, "row %u", static_cast<unsigned>(r % 100000000));
    rows[r].bLength = SQL_NTS;
  }
  try {
    Session s;
    // The host's log also holds requests from before the loop; its size now marks where the loop's
    // own entries begin.
    const std::size_t before = s.host.events("sql_request").size();
    const auto start = std::chrono::steady_clock::now();
    const long inserted = insertLoop(s.stmt, rows, paramset);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::vector<std::string> logged = s.host.events("sql_request");
    std::size_t executes = 0;
    for (std::size_t i = before; i < logged.size(); ++i) {
      if (tqztest::HostSim::text(logged[i], "name") == "execute") ++executes;
    }
    // Asked only after the log was copied and the clock read, so the SELECT adds to neither the
    // requests nor the time.
    const long long stored = s.tableRows();
    std::printf("rows %ld requests %zu rows_per_s %.0f stored %lld executes %zu\n", inserted,
                logged.size() - before, static_cast<double>(inserted) / took.count(), stored, executes);
    // Success needs both the count the driver reported and the count SQLite holds to equal the
    // rows asked for.
    return inserted == static_cast<long>(total) && stored == static_cast<long long>(total) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

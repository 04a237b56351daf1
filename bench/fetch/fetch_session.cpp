/*
 * Reads one query's rows through the driver in three ways and computes the checksum they should
 * give by a separate route. The constructor starts the simulated host, creates the user and the
 * table, sets the number of rows to replay and connects; every read then reuses the one statement.
 * A read sums its rows as they arrive, records the size of the first block the host sent, and
 * restores the statement for the next read. That size is what the expected checksum is computed
 * from, so a read has to come first. Fetch requests are counted over the host's whole log, so
 * callers take differences.
 */
#include "fetch_session.hpp"

#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/hostsim.hpp"
#include "../bench_start.hpp"

namespace fetchbench {
namespace {

constexpr const char* kUser = "BENCHUSR";
constexpr const char* kPassword = "Bench1234";
// The rows really stored. The host reaches a larger total by repeating its first block, so this
// does not limit how many rows a read returns.
constexpr int kTableRows = 5000;
// The order makes the first block the rows with the lowest A, the same ones Python selects with
// its LIMIT in expected.
const char kQuery[] = "SELECT A, B, C, D FROM T ORDER BY A";

// The DECIMAL(15,2) text back as a number, cheaply: the checksum is not
// what the benchmark measures.
double amount(const char* text) {
  // The sign is kept apart so that "-0.50" does not lose it in a whole part of 0. Exactly two
  // decimals are taken, a missing one counting as 0: "12.5" gives whole 12 and cents 50, thus
  // 12.5.
  long whole = 0, cents = 0;
  bool negative = *text == '-';
  if (negative) ++text;
  while (*text >= '0' && *text <= '9') whole = whole * 10 + (*text++ - '0');
  if (*text == '.') {
    ++text;
    for (int i = 0; i < 2; ++i) cents = cents * 10 + ((*text >= '0' && *text <= '9') ? (*text++ - '0') : 0);
  }
  const double v = static_cast<double>(whole) + static_cast<double>(cents) / 100.0;
  return negative ? -v : v;
}

// SQL_NO_DATA is no success either, so the fetch loop tests for it before calling this.
void check(SQLRETURN rc, const char* what) {
  if (!SQL_SUCCEEDED(rc)) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

Session::Session(std::uint64_t total) : total_(total) {
  tqzbench::start("C.UTF-8", TQZ_BENCH_MESSAGES);
  host_ = std::make_unique<tqztest::HostSim>();
  host_->command(std::string(R"("cmd": "security", "level": 2, "users": {")") + kUser + R"(": ")" + kPassword +
                 R"("})");
  char fill[700];
  // Each doubled percent sign reaches SQLite as one, for its remainders and its own printf. Row
  // 50, for example, has a NULL B, C = 62.5 and D = 2024-03-23-10.11.50.000350. The same formulas
  // stand in expected and must change together with these.
  std::snprintf(fill, sizeof fill,
                R"x("cmd": "database", "sql": ["CREATE TABLE T (A INTEGER, B VARCHAR(30), C DECIMAL(15,2), D TIMESTAMP)", )x"
                R"x("INSERT INTO T SELECT x, CASE WHEN x %% 50 = 0 THEN NULL ELSE 'customer name ' || x END, x * 1.25, )x"
                R"x(printf('2024-%%02d-%%02d-10.11.%%02d.%%06d', x %% 12 + 1, x %% 28 + 1, x %% 60, x * 7 %% 1000000) )x"
                R"x(FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %d) SELECT x FROM c)"], )x"
                R"x("blocks": {"canned_rows": %llu})x",
                kTableRows, static_cast<unsigned long long>(total));
  host_->command(fill);
  odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  odbcapi::SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  const std::string text = "SYSTEM=" + host_->address() + ";UID=" + kUser + ";PWD=" + kPassword +
                           ";TIMEOUT=60;LOGINTIMEOUT=20;";
  std::string in = text;
  check(odbcapi::SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT),
        "connect");
  check(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_), "statement");
}

// The statement is freed and the connection closed before their parents' handles; host_ is a
// member and so is still running during the disconnect.
Session::~Session() {
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  odbcapi::SQLDisconnect(dbc_);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

Result Session::read(Mode mode, bool compression) {
  Result out;
  // The log grows over all reads, so this count is also the index of the first block this read
  // will cause.
  const std::size_t blocksBefore = host_->events("block").size();
  // 1,000 is the capacity of the arrays below; a larger rowset would be written past their ends.
  const SQLULEN arraySize = mode == Mode::Arrays ? 1000 : 1;
  check(odbcapi::SQLSetStmtAttr(stmt_, 2106, reinterpret_cast<SQLPOINTER>(compression ? 1 : 0), 0), "compression");
  check(odbcapi::SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(arraySize), 0),
        "array size");
  SQLULEN fetched = 0;
  check(odbcapi::SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), "rows fetched");
  check(odbcapi::SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS), "execute");
  // One array per column, as column-wise binding needs. The text widths are 30 characters and a
  // terminator for B, and for C room for a sign, 15 digits, the point and the terminator, 18 bytes
  // of the 20.
  struct Arrays {
    SQLINTEGER a[1000];
    char b[1000][31];
    char c[1000][20];
    SQL_TIMESTAMP_STRUCT d[1000];
    SQLLEN ia[1000], ib[1000], ic[1000], id[1000];
  };
  // Static because it takes about 100 KB; all sessions share it, so two reads must not run at the
  // same time.
  static Arrays v;
  // The element size given as buffer length is also the driver's step from row to row. With a
  // rowset of 1, only element 0 of each array is filled.
  if (mode != Mode::GetData) {
    odbcapi::SQLBindCol(stmt_, 1, SQL_C_SLONG, v.a, 0, v.ia);
    odbcapi::SQLBindCol(stmt_, 2, SQL_C_CHAR, v.b, sizeof v.b[0], v.ib);
    odbcapi::SQLBindCol(stmt_, 3, SQL_C_CHAR, v.c, sizeof v.c[0], v.ic);
    odbcapi::SQLBindCol(stmt_, 4, SQL_C_TYPE_TIMESTAMP, v.d, sizeof v.d[0], v.id);
  }
  for (;;) {
    const SQLRETURN rc = odbcapi::SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) break;
    check(rc, "fetch");
    // Nothing is bound in this mode: each column of the current row is fetched into element 0, so
    // the summing loop below serves all three modes.
    if (mode == Mode::GetData) {
      odbcapi::SQLGetData(stmt_, 1, SQL_C_SLONG, v.a, 0, v.ia);
      odbcapi::SQLGetData(stmt_, 2, SQL_C_CHAR, v.b[0], sizeof v.b[0], v.ib);
      odbcapi::SQLGetData(stmt_, 3, SQL_C_CHAR, v.c[0], sizeof v.c[0], v.ic);
      odbcapi::SQLGetData(stmt_, 4, SQL_C_TYPE_TIMESTAMP, &v.d[0], sizeof v.d[0], v.id);
      fetched = 1;
    }
    // The last rowset may be partly filled, so the count the driver wrote bounds the loop, not the
    // array size.
    for (SQLULEN i = 0; i < fetched; ++i) {
      // A NULL B has the indicator SQL_NULL_DATA, which is negative and would lower the sum. The
      // fraction is in nanoseconds, and rowSum takes microseconds: row 50 arrives with 350,000,
      // passes 350 and adds 50 + 0 + 6250 + 50 + 0.35 = 6350.35.
      out.checksum += rowSum(v.a[i], v.ib[i] == SQL_NULL_DATA ? 0 : v.ib[i], amount(v.c[i]), v.d[i].second,
                             v.d[i].fraction / 1000);
    }
    out.rows += fetched;
  }
  // An open cursor would block the next execute, and leftover bindings would make a later GetData
  // read fill the arrays at the fetch too.
  odbcapi::SQLFreeStmt(stmt_, SQL_CLOSE);
  odbcapi::SQLFreeStmt(stmt_, SQL_UNBIND);
  // The driver still holds the address of the local fetched, which ends with this call.
  odbcapi::SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
  const auto blocks = host_->events("block");
  lastBlockRows_ = blocks.size() > blocksBefore
                       ? static_cast<std::uint64_t>(tqztest::HostSim::number(blocks[blocksBefore], "rows"))
                       : 0;
  return out;
}

// Includes the fetches of every read since the host started, since the log is never reset here.
std::size_t Session::fetchRequests() const {
  std::size_t n = 0;
  for (const std::string& line : host_->events("sql_request")) {
    if (tqztest::HostSim::text(line, "name") == "fetch") ++n;
  }
  return n;
}

double Session::expected(std::uint64_t blockRows) const {
  // The script sits inside double quotes of a shell command, so its own double quotes are escaped
  // twice, once for C++ and once for the shell. It repeats the first block by index: with 3 block
  // rows and a total of 7 it adds rows 1, 2, 3, 1, 2, 3, 1. With 0 block rows there is nothing to
  // index, and the script fails without printing a sum.
  char command[1800];
  std::snprintf(command, sizeof command,
                "%s -c \"\nimport sqlite3, datetime\ndb = sqlite3.connect(':memory:')\n"
                "db.execute('CREATE TABLE T (A INTEGER, B VARCHAR(30), C DECIMAL(15,2), D TIMESTAMP)')\n"
                "db.execute(\\\"INSERT INTO T SELECT x, CASE WHEN x %% 50 = 0 THEN NULL ELSE 'customer name ' || x END, "
                "x * 1.25, printf('2024-%%02d-%%02d-10.11.%%02d.%%06d', x %% 12 + 1, x %% 28 + 1, x %% 60, "
                "x * 7 %% 1000000) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %d) "
                "SELECT x FROM c)\\\")\n"
                "rows = db.execute('SELECT A, B, C, D FROM T ORDER BY A LIMIT %llu').fetchall()\n"
                "s = 0.0\nfor i in range(%llu):\n"
                "    a, b, c, d = rows[i %% len(rows)]\n"
                "    t = datetime.datetime.strptime(d, '%%Y-%%m-%%d-%%H.%%M.%%S.%%f')\n"
                "    s += a + (0 if b is None else len(b)) + float('%%.2f' %% c) * 100.0 + t.second + t.microsecond / 1000.0\n"
                "print(repr(s))\n\"",
                TQZ_TEST_PYTHON, kTableRows, static_cast<unsigned long long>(blockRows),
                static_cast<unsigned long long>(total_));
  FILE* p = ::popen(command, "r");
  if (p == nullptr) return -1;
  double value = -1;
  // Output that does not start with a number gives -1, as a failed popen does; the table has no
  // negative values, so no real sum equals it.
  if (std::fscanf(p, "%lf", &value) != 1) value = -1;
  ::pclose(p);
  return value;
}

}  // namespace fetchbench

// INSERT of 10,000 rows of (INTEGER, VARCHAR(20)) with bound parameters:
// against the simulated host at PARAMSET_SIZE 1 (one execute per row) and
// 1,000 (ten executes), counting the round trips; and the client's own work
// per row, building the marker format and the value buffer of 1,000 rows
// without a host.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/PiCoServer.hpp"
#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcdefines.hpp"
#include "odbchandle.hpp"
#include "odbcparse.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/odbc_unopened.hpp"
#include "support/hostsim.hpp"
#include "system/PiCoSystem.hpp"
#include "../bench_start.hpp"

namespace {

constexpr int kRows = 10000;

// One environment and one connection handle serve both benchmarks. The connection never goes
// through SQLDriverConnect: its code pages are filled in by hand here, and the insert benchmark
// lends it a server for as long as it runs.
struct Setup {
  Setup() {
    tqzbench::start("C.UTF-8", TQZ_BENCH_MESSAGES);
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    conn = &object<CONNECT_INFO>(dbc, kKindDbc);
    // Both code pages, UTF-8 for the client and CCSID 37 for the host, are set before setConvPtrs,
    // which takes no arguments and has only the connection's own fields to go by.
    conn->clientCodePage = 1208;
    conn->hostCCSID = 37;
    conn->setConvPtrs();
  }
  // The driver's object behind a handle, looked up under the handle table's lock. The lock ends on
  // return, so the reference is good only while the caller keeps the handle allocated. A handle
  // that does not resolve to the given kind ends the process, so callers need no null check.
  template <class T>
  static T& object(SQLHANDLE h, odbcKind kind) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    auto* o = static_cast<T*>(htoobj::resolve(handleValue(h), kind, rc));
    if (o == nullptr) {
      std::fprintf(stderr, "no handle\n");
      std::abort();
    }
    return *o;
  }
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  CONNECT_INFO* conn = nullptr;
};

// Built on first use, not during static initialization, and the same object from then on.
Setup& setup() {
  static Setup s;
  return s;
}

// The rows to insert, column-wise.
struct Columns {
  // Each text has a slot of 21 bytes, the 20 characters of VARCHAR(20) and the terminator, so row
  // 3 starts at b[63]. SQL_NTS in every length makes the driver find the end of the text by its
  // terminator.
  explicit Columns(int n) : a(n), b(static_cast<std::size_t>(n) * 21), len(n, SQL_NTS) {
    for (int r = 0; r < n; ++r) {
      a[r] = r;
      std::snprintf(&b[static_cast<std::size_t>(r) * 21], 21, "row %d", r);
    }
  }
  std::vector<SQLINTEGER> a;
  std::vector<char> b;
  std::vector<SQLLEN> len;
};

// A statement prepared on the connection for INSERT INTO T (A, B).
STATEMENT_INFO* prepared(SQLHANDLE& stmt) {
  // The handle is allocated before the prepare can fail, so the caller frees stmt whether or not
  // it gets nullptr.
  tqztest::allocOnUnopened(SQL_HANDLE_STMT, setup().dbc, &stmt);
  auto& s = Setup::object<STATEMENT_INFO>(stmt, kKindStmt);
  const std::wstring text = L"INSERT INTO T (A, B) VALUES (?, ?)";
  s.req.execDirect = false;
  // The length is passed in bytes: 34 characters are 136 bytes where wchar_t has four.
  if (s.prepare(text.data(), text.size() * sizeof(wchar_t), false) != 0) return nullptr;
  return &s;
}

// Column-wise binding of `paramset` rows from row `first`: the driver steps through each array by
// its element size, 21 bytes for the text. With first = 2000 the text starts at b[42000]. The
// columns must hold first + paramset rows and outlive the execute.
void bind(SQLHANDLE stmt, Columns& c, SQLULEN paramset, int first) {
  odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(paramset), 0);
  odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &c.a[first], 0, nullptr);
  odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, &c.b[first * 21], 21,
                            &c.len[first]);
}

// 10,000 rows per iteration in executes of `paramset` rows.
void BM_Insert10000Rows(benchmark::State& state) {
  const auto paramset = static_cast<int>(state.range(0));
  tqztest::HostSim host;
  host.command(R"("cmd": "security", "level": 2, "users": {"benchuser": "Secret12"})");
  host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (A INTEGER, B VARCHAR(20))"])x");
  PiCoSystem* system = nullptr;
  PiCoSystem::create(&system, host.address().c_str(), nullptr);
  system->setPortLookupMode(2);
  system->setUserID("benchuser");
  system->setPassword("Secret12");
  PiCoServerWorkQueue* queue = nullptr;
  if (system->connect(4, &queue) != 0 || queue == nullptr) {
    state.SkipWithError("no connection to the simulated host");
    PiCoSystem::destroy(system);
    return;
  }
  CONNECT_INFO& c = *setup().conn;
  // The shared connection borrows this run's system and queue; both are detached below before the
  // system is destroyed, or the next benchmark would find dangling pointers in it.
  c.attachServer(system, queue);
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  Columns columns(kRows);
  std::size_t executes = 0;
  // Prepared once, before the timed loop, so the prepare counts neither in the time nor in the
  // executes.
  if (prepared(stmt) == nullptr) {
    state.SkipWithError("prepare failed");
  } else {
    for (auto _ : state) {
      // The step has to divide kRows, or the last execute would read past the end of the columns.
      // 1,000 gives ten executes, 1 gives 10,000.
      for (int first = 0; first < kRows; first += paramset) {
        bind(stmt, columns, static_cast<SQLULEN>(paramset), first);
        if (odbcapi::SQLExecute(stmt) != SQL_SUCCESS) {
          state.SkipWithError("execute failed");
          break;
        }
        ++executes;
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows,
                                                    benchmark::Counter::kIsRate);
  // Derived from the successful executes, one trip for each: 10 at a paramset of 1,000. A skipped
  // run may have no iterations, hence the test for zero.
  state.counters["round_trips_per_10000_rows"] =
      state.iterations() == 0 ? 0.0 : static_cast<double>(executes) / static_cast<double>(state.iterations());
  // The statement goes first, while its connection still has a server, then the server is
  // detached, and only then is the system destroyed.
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  c.attachServer(nullptr, nullptr);
  PiCoSystem::destroy(system);
}
// Wall time is used because waiting for the host takes no CPU time of this thread. One iteration
// means each argument inserts its 10,000 rows once, into the fresh table of its own host.
BENCHMARK(BM_Insert10000Rows)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The client's own work for 1,000 rows: validation, marker format and value
// buffer (the buffer reused from the second round on), no host.
void BM_ValueBufferOf1000Rows(benchmark::State& state) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  tqztest::allocOnUnopened(SQL_HANDLE_STMT, setup().dbc, &stmt);
  auto& s = Setup::object<STATEMENT_INFO>(stmt, kKindStmt);
  // With no host to prepare against, the statement kind, the marker count and the parameter
  // descriptor are written by hand; validateParameters and buildParamData then work from these.
  s.statementKind = static_cast<std::int32_t>(sqlkind::kInsert);
  s.req.markerCount = 2;
  DESCRIPTOR_INFO& imp = s.ipd();
  imp.setCount(2, s.errList);
  // Records are indexed by parameter number, so the first parameter is records[1].
  imp.records[1].sqlType = 496;
  imp.records[1].length = 4;
  imp.records[1].type = SQL_INTEGER;
  imp.records[2].sqlType = 448;
  imp.records[2].length = 20;
  imp.records[2].ccsid = 37;
  imp.records[2].type = SQL_VARCHAR;
  Columns columns(1000);
  bind(stmt, columns, 1000, 0);
  std::vector<unsigned char> format;
  std::size_t length = 0;
  for (auto _ : state) {
    // Cleared each round so that messages of one round do not pile up into the next.
    s.errList.yesclear();
    // Validation runs first, and a nonzero result from it keeps buildParamData from running.
    if (s.validateParameters() != 0 || s.buildParamData(format, length) != 0) {
      state.SkipWithError("building failed");
      break;
    }
    benchmark::DoNotOptimize(s.paramValues.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
  state.counters["value_bytes"] = static_cast<double>(length);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}
BENCHMARK(BM_ValueBufferOf1000Rows);

}  // namespace

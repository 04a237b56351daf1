// The attribute entry points called directly: ns per
// SQLGetConnectAttr(SQL_ATTR_AUTOCOMMIT) and per SQLGetStmtAttr, 1 and 8
// threads each on its own connection (trace off); and, against the
// simulated host, the host round trips per autocommit toggle (one) and per
// unchanged value (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "odbc_bench_frame.hpp"
#include "support/hostsim.hpp"
#include "support/odbc_unopened.hpp"

namespace {

using odbcbench::newEnv;
using odbcbench::start;

// ODBC takes integer attribute values in the pointer argument itself, so 0 or 1 is carried as the
// pointer's value and points at nothing.
SQLPOINTER num(std::uintptr_t v) { return reinterpret_cast<SQLPOINTER>(v); }

// The library runs this whole function once in each thread, so every thread makes its own
// environment and connection before the loop and frees them after it. The connection is allocated
// but not connected.
void BM_GetConnectAttrAutocommit(benchmark::State& state) {
  start();
  SQLHANDLE env = newEnv();
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLUINTEGER on = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &on, 4, nullptr));
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_GetConnectAttrAutocommit)->Threads(1)->Threads(8)->UseRealTime();

void BM_GetStmtAttrRowArraySize(benchmark::State& state) {
  start();
  SQLHANDLE env = newEnv();
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  // The connection has not been connected at this point, so the statement comes from the test
  // helper and not from SQLAllocHandle.
  tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt);
  SQLULEN size = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &size, 8, nullptr));
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_GetStmtAttrRowArraySize)->Threads(1)->Threads(8)->UseRealTime();

// The members are filled in order: the host must know the user before the connection string names
// it. The two ODBC handles are not freed here, so the connection stays up for later benchmarks.
struct Connected {
  Connected() {
    start();
    host = std::make_unique<tqztest::HostSim>();
    host->command(R"("cmd": "security", "level": 2, "users": {"BENCHUSR": "Bench1234"})");
    env = newEnv();
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string text = "SYSTEM=" + host->address() + ";UID=BENCHUSR;PWD=Bench1234;TIMEOUT=20;";
    std::vector<SQLCHAR> in(text.begin(), text.end());
    in.push_back(0);
    // Only a plain SQL_SUCCESS counts. A connect that returns SQL_SUCCESS_WITH_INFO leaves ok
    // false, and both host benchmarks are then skipped.
    ok = odbcapi::SQLDriverConnect(dbc, nullptr, in.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT) ==
         SQL_SUCCESS;
  }
  // Callers use the difference between two calls. Each call sleeps for 300 ms, so it belongs
  // outside the timed loops.
  std::size_t requests() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the host logs the last one
    return host->events("db_request").size();
  }
  std::unique_ptr<tqztest::HostSim> host;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  bool ok = false;
};

// Built on the first call and shared from then on, so repeated runs and both benchmarks work on
// one connection and inherit its autocommit state.
Connected& connected() {
  static Connected c;
  return c;
}

// One set-server-attributes request per change of autocommit.
void BM_AutocommitToggle(benchmark::State& state) {
  Connected& c = connected();
  if (!c.ok) {
    state.SkipWithError("no connection to the simulated host");
    return;
  }
  const std::size_t before = c.requests();
  std::uintptr_t value = 0;
  for (auto _ : state) {
    odbcapi::SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, num(value), 0);
    // The values go 0, 1, 0, 1, so each call differs from the one before it.
    value ^= 1;
  }
  // The second count is taken before the restoring call below, which would otherwise add a request
  // to the result.
  state.counters["requests/set"] =
      static_cast<double>(c.requests() - before) / static_cast<double>(state.iterations());
  // An odd number of iterations ends on 0: three make 0, 1, 0. Going back to 1 makes the next
  // run's first 0 a change again.
  odbcapi::SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0);
}
BENCHMARK(BM_AutocommitToggle)->Unit(benchmark::kMicrosecond)->UseRealTime();

// None for a value the connection already has.
void BM_AutocommitUnchanged(benchmark::State& state) {
  Connected& c = connected();
  if (!c.ok) {
    state.SkipWithError("no connection to the simulated host");
    return;
  }
  // Brings the connection to 1 before the first count, so a request this call may cause stays out
  // of the result.
  odbcapi::SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0);
  const std::size_t before = c.requests();
  for (auto _ : state) {
    benchmark::DoNotOptimize(odbcapi::SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0));
  }
  state.counters["requests/set"] =
      static_cast<double>(c.requests() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AutocommitUnchanged)->UseRealTime();

}  // namespace

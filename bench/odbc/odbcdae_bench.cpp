// Data at execution: a 64 MB value sent with SQLPutData in 64 KB parts into
// the driver's buffer (no host: the statement is set as SQLExecute leaves it
// when a parameter waits for data). Reports bytes a second and the
// allocations the buffer made ("reallocations": at most the first and 16
// doublings).
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <mutex>
#include <vector>

#include "odbc_bench_frame.hpp"
#include "odbcdefines.hpp"
#include "odbcexec_dae.hpp"
#include "odbchandle.hpp"
#include "odbcparse.hpp"

namespace {

void BM_PutData64MBIn64KBParts(benchmark::State& state) {
  odbcbench::start();
  SQLHANDLE env = odbcbench::newEnv();
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt);
  STATEMENT_INFO* s = nullptr;
  {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    s = static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(stmt), kKindNone, rc));
  }
  SQLLEN indicator = SQL_DATA_AT_EXEC;
  s->bindParam(1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0, 0, nullptr, 0,
               reinterpret_cast<long*>(&indicator));
  const std::size_t partBytes = static_cast<std::size_t>(state.range(1));
  const std::size_t total = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned char> part(partBytes, 0x5A);
  std::uint32_t reallocations = 0;
  for (auto _ : state) {
    s->dataAtExecValues.clear();
    s->madeDataAtExecValue(1).atExec = true;
    s->statementKind = static_cast<std::int32_t>(sqlkind::kInsert);
    s->req.markerCount = 1;
    s->state = STATEMENT_INFO::kExecuted;
    s->delayedParamState = 2;
    s->delayedParam = 1;
    reallocations = 0;
    std::uint32_t capacity = 0;
    for (std::size_t sent = 0; sent < total; sent += partBytes) {
      odbcapi::SQLPutData(stmt, part.data(), static_cast<SQLLEN>(partBytes));
      const odbcexec::DataAtExecValue& v = *s->dataAtExecValue(1);
      if (v.capacity != capacity) {
        capacity = v.capacity;
        ++reallocations;
      }
    }
    benchmark::DoNotOptimize(s->dataAtExecValue(1)->buffer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
  state.counters["reallocations"] = reallocations;
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_PutData64MBIn64KBParts)->Args({64 << 20, 64 << 10})->Args({64 << 20, 1 << 10})->Unit(benchmark::kMillisecond);

}  // namespace

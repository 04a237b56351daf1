// SQLGetTypeInfo on one statement per thread, 1,000,000 calls a thread, on
// one and two threads: the rows of a key are built once and shared, so two
// threads should each keep the speed of one (nothing serialises them but the
// short search of the container list).
#include <benchmark/benchmark.h>

#include <clocale>
#include <mutex>

#include "odbc_load.hpp"
#include "odbccat_stmt.hpp"
#include "odbcconn.hpp"
#include "odbcenv.hpp"
#include "odbcstmt.hpp"
#include "shared/startup.hpp"

namespace {

constexpr int kThreads = 2;

STATEMENT_INFO& statement(int thread) {
  static STATEMENT_INFO* statements[kThreads] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqz::platform::initializeLibrary();
    odbcload::initializeDriver();
    auto* env = new ENVIRONMENT_INFO();
    for (int t = 0; t < kThreads; ++t) {
      // A connection each, as two applications' threads would have.
      auto* c = new CONNECT_INFO(env);
      c->clientCodePage = 1208;
      c->hostCCSID = 37;
      c->serverLevel = 75;
      c->setConvPtrs();
      statements[t] = new STATEMENT_INFO(c);
    }
  });
  return *statements[thread];
}

void BM_GetTypeInfoAllTypes(benchmark::State& state) {
  STATEMENT_INFO& s = statement(state.thread_index());
  for (auto _ : state) {
    s.state = STATEMENT_INFO::kAllocated;  // the result of the last call closed
    if (odbccat::getTypeInfo(s, 0) != 0) state.SkipWithError("getTypeInfo failed");
    benchmark::DoNotOptimize(s.rowCount);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTypeInfoAllTypes)->Iterations(1000000)->Threads(1)->Threads(2)->UseRealTime();

void BM_GetTypeInfoOneType(benchmark::State& state) {
  STATEMENT_INFO& s = statement(state.thread_index());
  for (auto _ : state) {
    s.state = STATEMENT_INFO::kAllocated;
    if (odbccat::getTypeInfo(s, 12) != 0) state.SkipWithError("getTypeInfo failed");
    benchmark::DoNotOptimize(s.rowCount);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTypeInfoOneType)->Iterations(1000000)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

// The SQLColumns and SQLStatistics rebuilds of canned replies of 1,000 and
// 10,000 rows: nanoseconds per row, and allocations per reply (every
// operator new of the process while the rebuild runs), which must not grow
// with the rows. The replies come from the simulated host's own encoder.
#include <benchmark/benchmark.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "odbc_load.hpp"
#include "odbcdefines.hpp"
#include "odbcds_reply.hpp"
#include "odbcstmt.hpp"
#include "shared/startup.hpp"
#include "support/test_support.hpp"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// GCC pairs the replaced operator new with its own delete when it inlines a
// constructor that may throw, and cannot see that both sides use malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

STATEMENT_INFO& statement() {
  static STATEMENT_INFO* s = [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqz::platform::initializeLibrary();
    odbcload::initializeDriver();
    auto* env = new ENVIRONMENT_INFO();
    auto* c = new CONNECT_INFO(env);
    c->clientCodePage = 1208;
    c->hostCCSID = 37;
    c->setConvPtrs();
    c->databaseName = L"HOSTDB";
    return new STATEMENT_INFO(c);
  }();
  return *s;
}

std::vector<unsigned char> canned(const std::string& fixture) {
  const std::string hex = tqztest::runPython("tests/hostsim/hostsim/catalog.py", {fixture});
  std::vector<unsigned char> reply(40, 0);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    reply.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return reply;
}

std::string columnsSpec(long rows) {
  // Ten columns repeated: rows / 10 copies.
  return R"x({"request": "columns", "repeat": )x" + std::to_string(rows / 10) +
         R"x(, "columns": [["ID", "INTEGER", 1, null, 1], ["NAME", "VARCHAR(30)", 0, "none", 0],
         ["P", "DECIMAL(10,2)", 0, null, 0], ["F", "FLOAT(53)", 0, null, 0], ["T", "TIMESTAMP(6)", 0, null, 0],
         ["G", "GRAPHIC(10)", 0, null, 0], ["B", "BINCHAR(8)", 0, null, 0], ["D", "DATE", 0, null, 0],
         ["Q", "SMALLINT", 1, "0", 0], ["C", "CHAR(12)", 0, null, 0]]})x";
}

std::string indexesSpec(long rows) {
  return R"x({"request": "indexes", "repeat": )x" + std::to_string(rows / 2) +
         R"x(, "indexes": [["T1_NAME", "U", "NAME", 1], ["T1_NAME", "U", "QTY", 2]]})x";
}

template <class Rebuild>
void run(benchmark::State& state, const std::vector<unsigned char>& reply, Rebuild rebuild) {
  STATEMENT_INFO& s = statement();
  ParameterPointers& pp = s.currentReply();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pp.freeServerDataStream();
    pp.reply.reset(new unsigned char[reply.size()]);
    std::memcpy(pp.reply.get(), reply.data(), reply.size());
    pp.replyLength = static_cast<std::uint32_t>(reply.size());
    odbcds::recordParameters(pp.reply.get(), reply.size(), pp);
    s.state = STATEMENT_INFO::kAllocated;
    const std::uint64_t before = g_allocations.load();
    state.ResumeTiming();
    if (rebuild(s) != 0) state.SkipWithError("rebuild failed");
    allocations += g_allocations.load() - before;
  }
  state.counters["rows"] = static_cast<double>(s.rowCount);
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * s.rowCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_reply"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_ColumnsRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply1k = canned(columnsSpec(1000));
  static std::vector<unsigned char> reply10k = canned(columnsSpec(10000));
  run(state, state.range(0) == 1000 ? reply1k : reply10k, [](STATEMENT_INFO& s) { return s.odbcColumnsExtended(); });
}
BENCHMARK(BM_ColumnsRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StatisticsRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply1k = canned(indexesSpec(1000));
  static std::vector<unsigned char> reply10k = canned(indexesSpec(10000));
  run(state, state.range(0) == 1000 ? reply1k : reply10k, [](STATEMENT_INFO& s) { return s.odbcStatsExt(); });
}
BENCHMARK(BM_StatisticsRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The SQLForeignKeys and SQLPrimaryKeys rebuilds of canned replies of 500
// and 5,000 rows: nanoseconds per row, and allocations per reply (every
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  const std::string hex = tqztest::runPython("tests/hostsim/hostsim/catkeys.py", {fixture});
  std::vector<unsigned char> reply(40, 0);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    reply.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return reply;
}

std::string foreignSpec(long rows) {
  // Two key columns repeated: rows / 2 copies.
  return R"x({"kind": "foreign", "repeat": )x" + std::to_string(rows / 2) +
         R"x(, "rows": [["LIB1", "PARENT", "ID", "LIB1", "CHILD", "PID", 1, 3, 0],
         ["LIB1", "P2", "B", "LIB1", "My Child", "X", 1, 2, 3]]})x";
}

std::string primarySpec(long rows) {
  return R"x({"kind": "primary", "repeat": )x" + std::to_string(rows / 2) +
         R"x(, "rows": [["LIB1", "P2", "B", 1], ["LIB1", "P2", "A", 2]]})x";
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

void BM_ForeignKeysRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply500 = canned(foreignSpec(500));
  static std::vector<unsigned char> reply5k = canned(foreignSpec(5000));
  run(state, state.range(0) == 500 ? reply500 : reply5k, [](STATEMENT_INFO& s) { return s.buildForeignKeys(); });
}
BENCHMARK(BM_ForeignKeysRebuild)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PrimaryKeysRebuild(benchmark::State& state) {
  static std::vector<unsigned char> reply500 = canned(primarySpec(500));
  static std::vector<unsigned char> reply5k = canned(primarySpec(5000));
  run(state, state.range(0) == 500 ? reply500 : reply5k, [](STATEMENT_INFO& s) { return s.buildPrimaryKeys(); });
}
BENCHMARK(BM_PrimaryKeysRebuild)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

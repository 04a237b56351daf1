#pragma once
// What the catalog rebuild benchmarks share: every operator new of the
// process counted, one statement on a connection without a host, canned
// replies from the simulated host's own encoders, and the timed loop that
// reports nanoseconds per row and allocations per reply. Included by one
// file of each benchmark executable (it replaces operator new).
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
#include "odbcds_reader.hpp"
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

namespace rebuildbench {

inline STATEMENT_INFO& statement() {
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

// The reply the given encoder of the simulated host writes for the fixture,
// behind the 40 bytes of header the queue would deliver.
inline std::vector<unsigned char> canned(const char* encoder, const std::string& fixture) {
  const std::string hex = tqztest::runPython(encoder, {fixture});
  std::vector<unsigned char> reply(40, 0);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    reply.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return reply;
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

}  // namespace rebuildbench

// Rows per second fetched through the driver from the simulated host
// replaying one canned block, 100,000 rows of (INTEGER, VARCHAR(30),
// DECIMAL(15,2), TIMESTAMP) into SQL_C_SLONG, CHAR, CHAR and
// TYPE_TIMESTAMP: bound one row per fetch, bound arrays of 1,000 rows, and
// SQLGetData per column; the host's replies compressed (argument 1) or not
// (0). Counters: rows/s, fetch requests (round trips) per read, and whether
// the checksum equals Python's over SQLite.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "fetch_session.hpp"

namespace {

constexpr std::uint64_t kRows = 100000;

fetchbench::Session& session() {
  static fetchbench::Session s(kRows);
  return s;
}

void run(benchmark::State& state, fetchbench::Mode mode) {
  fetchbench::Session& s = session();
  fetchbench::Result last;
  const std::size_t before = s.fetchRequests();
  for (auto _ : state) {
    last = s.read(mode, state.range(0) != 0);
    if (last.rows != kRows) {
      state.SkipWithError("wrong row count");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRows), benchmark::Counter::kIsRate);
  state.counters["round trips"] =
      static_cast<double>(s.fetchRequests() - before) / static_cast<double>(state.iterations());
  const double want = s.expected(s.lastBlockRows());
  state.counters["checksum ok"] = std::fabs(want - last.checksum) <= 1e-6 * std::fabs(want) ? 1 : 0;
}

void BM_FetchBoundRow(benchmark::State& state) { run(state, fetchbench::Mode::Bound); }
void BM_FetchBoundArrays1000(benchmark::State& state) { run(state, fetchbench::Mode::Arrays); }
void BM_FetchGetData(benchmark::State& state) { run(state, fetchbench::Mode::GetData); }

BENCHMARK(BM_FetchBoundRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchBoundArrays1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchGetData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

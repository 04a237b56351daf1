// The handle table of the C interface: a getHandle and release pair with
// 100, 10,000 and 100,000 handles live. A pair costs the same whatever the
// number of live handles; a scan of the slots would grow with it.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/service/PiBbHandleManager.hpp"

namespace {

struct Object {
  int value = 0;
};

void BM_GetHandleAndRelease(benchmark::State& state) {
  PiBbHandleManager<Object> table;
  Object object;
  const auto live = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned long> held;
  held.reserve(live);
  for (std::size_t i = 0; i < live; ++i) held.push_back(table.getHandle(&object));
  // Free slots spread through the table, as a long-running program leaves it.
  for (std::size_t i = 0; i < live; i += 97) table.release(held[i]);
  for (auto _ : state) {
    const unsigned long handle = table.getHandle(&object);
    benchmark::DoNotOptimize(handle);
    table.release(handle);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_GetHandleAndRelease)->Arg(100)->Arg(10000)->Arg(100000);

// A call's hold of a handle's object and its end.
void BM_HoldAndEnd(benchmark::State& state) {
  PiBbHandleManager<Object> table;
  Object object;
  const auto live = static_cast<std::size_t>(state.range(0));
  unsigned long last = 0;
  for (std::size_t i = 0; i < live; ++i) last = table.getHandle(&object);
  for (auto _ : state) {
    auto held = table.hold(last);
    benchmark::DoNotOptimize(held.get());
  }
}
BENCHMARK(BM_HoldAndEnd)->Arg(100)->Arg(100000);

}  // namespace

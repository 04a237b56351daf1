// A server connection's work queue beside a thread that cycles it: the
// thread holds the queue for about 10 µs (a request's hold, shortened), lets
// it go and asks again at once, over and over; a waiter asks for the queue
// during one of the holds, as a call of another statement would, and is
// counted in the holds that passed it: "holds passed" is the number of the
// cycling thread's holds that began after the waiter asked and before it had
// the queue (0: it had the queue right after the hold it asked during),
// mean and largest, and "wait us" the waiter's wait. Rows: the waiter waits
// plainly or as a call a cancel may end (requestExclusiveAccessUnless); the
// two threads run on any processors or on one processor, as on a busy
// machine. A passed waiter is let in after 1,000 holds at most (the cycling
// thread pauses then), so a row always ends.
//
// And the cost of a take and release of the queue with nobody waiting, the
// way a statement's request takes it (tryExclusiveAccess first).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "comm/PiCoServer.hpp"
#include "comm/SYSTEMPARMS.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kCap = 1000;

void ownHome() {
  static const bool done = [] {
    char pattern[] = "/tmp/tqzbench.XXXXXX";
    ::setenv("HOME", ::mkdtemp(pattern), 1);
    return true;
  }();
  (void)done;
}

void onProcessor(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void anyProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void spinFor(std::chrono::nanoseconds span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
  }
}

bool neverStop(void*) { return false; }

void BM_WaiterBesideAThreadCyclingTheQueue(benchmark::State& state) {
  ownHome();
  const bool cancellable = state.range(0) != 0;
  const bool oneProcessor = state.range(1) != 0;
  SYSTEMPARMS parms;
  PiCoServer server(4, parms);
  std::atomic<long> holds{0};
  std::atomic<bool> inHold{false};
  std::atomic<long> askedAt{-1};  // the holds count when the waiter asked; -1: it does not wait
  std::atomic<bool> stop{false};
  const int cpu = sched_getcpu();
  if (oneProcessor) onProcessor(cpu);
  std::thread cycling([&] {
    if (oneProcessor) onProcessor(cpu);
    while (!stop.load(std::memory_order_relaxed)) {
      server.requestExclusiveAccess();
      holds.fetch_add(1, std::memory_order_relaxed);
      inHold.store(true, std::memory_order_relaxed);
      spinFor(std::chrono::microseconds(10));
      inHold.store(false, std::memory_order_relaxed);
      server.releaseExclusiveAccess();
      const long asked = askedAt.load(std::memory_order_relaxed);
      if (asked >= 0 && holds.load(std::memory_order_relaxed) - asked > kCap) {
        while (askedAt.load(std::memory_order_relaxed) == asked && !stop.load()) std::this_thread::yield();
      }
    }
  });
  double passedSum = 0, passedMax = 0, waitSum = 0, waitMax = 0;
  unsigned spread = 1;
  for (auto _ : state) {
    // A point of some hold: a few holds' time apart, and within a hold.
    spread = spread * 1103515245u + 12345u;
    spinFor(std::chrono::microseconds(20 + (spread >> 16) % 30));
    while (!inHold.load(std::memory_order_relaxed)) std::this_thread::yield();
    const auto t0 = Clock::now();
    const long a = holds.load(std::memory_order_relaxed);
    askedAt.store(a, std::memory_order_relaxed);
    if (cancellable) {
      server.requestExclusiveAccessUnless(&neverStop, nullptr);
    } else {
      server.requestExclusiveAccess();
    }
    const long b = holds.load(std::memory_order_relaxed);
    askedAt.store(-1, std::memory_order_relaxed);
    server.releaseExclusiveAccess();
    const double waited = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    const double passed = static_cast<double>(b - a);
    passedSum += passed;
    passedMax = std::max(passedMax, passed);
    waitSum += waited;
    waitMax = std::max(waitMax, waited);
  }
  stop = true;
  cycling.join();
  if (oneProcessor) anyProcessor();
  const double runs = static_cast<double>(state.iterations());
  state.counters["holds passed"] = passedSum / runs;
  state.counters["holds passed max"] = passedMax;
  state.counters["wait us"] = waitSum / runs;
  state.counters["wait us max"] = waitMax;
}
BENCHMARK(BM_WaiterBesideAThreadCyclingTheQueue)
    ->ArgNames({"cancellable", "one_processor"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_QueueTakenAndLetGoWithNobodyWaiting(benchmark::State& state) {
  ownHome();
  SYSTEMPARMS parms;
  PiCoServer server(4, parms);
  for (auto _ : state) {
    if (!server.tryExclusiveAccess()) server.requestExclusiveAccess();
    server.releaseExclusiveAccess();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_QueueTakenAndLetGoWithNobodyWaiting);

}  // namespace

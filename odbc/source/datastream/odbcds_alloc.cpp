/*
 * Hands out the request and reply buffers, with a countdown in front that can make one chosen
 * allocation fail. The countdown and the tally are atomics, so threads may allocate at the same
 * time without a lock.
 */
#include "datastream/odbcds_alloc.hpp"

#include <atomic>
#include <new>

namespace odbcds {
namespace {

std::atomic<int> g_failAfter{-1};
std::atomic<std::uint64_t> g_count{0};

bool seamSaysFail() noexcept {
  int left = g_failAfter.load();
  while (left >= 0) {
    if (left == 0) {
      // Firing puts the countdown back to -1, so later allocations pass again. With 2 stored, two
      // allocations succeed and the third fails.
      if (g_failAfter.compare_exchange_weak(left, -1)) return true;
      continue;
    }
    if (g_failAfter.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}

}  // namespace

std::unique_ptr<unsigned char[]> tryAllocate(std::size_t n) noexcept {
  if (seamSaysFail()) return nullptr;
  g_count.fetch_add(1, std::memory_order_relaxed);
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[n == 0 ? 1 : n]);
}

std::unique_ptr<unsigned char[]> allocate(std::size_t n) {
  std::unique_ptr<unsigned char[]> p = tryAllocate(n);
  if (!p) throw std::bad_alloc();
  return p;
}

void failAllocationForTesting(int passing) noexcept { g_failAfter.store(passing); }

std::uint64_t allocationCount() noexcept { return g_count.load(std::memory_order_relaxed); }

}  // namespace odbcds

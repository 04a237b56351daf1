#pragma once
// Every buffer of the database-server requests and replies comes from here:
// one place where a test can make an allocation fail and a benchmark can
// count them.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace odbcds {

// A buffer of n bytes; throws std::bad_alloc when no memory can be had (or
// the test seam says so).
std::unique_ptr<unsigned char[]> allocate(std::size_t n);
// The same without throwing: null instead.
std::unique_ptr<unsigned char[]> tryAllocate(std::size_t n) noexcept;

// Test seam: the allocation after `passing` more successful ones fails
// (-1: none fails).
void failAllocationForTesting(int passing) noexcept;
// Allocations made so far (for benchmarks).
std::uint64_t allocationCount() noexcept;

}  // namespace odbcds

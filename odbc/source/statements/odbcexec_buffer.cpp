// The buffer the parts of a data-at-execution value gather in. It grows by
// doubling, so a value of n bytes sent in parts costs O(log n) allocations
// and O(n) copying, whatever the size of the parts.
#include <cstdlib>
#include <cstring>

#include "statements/odbcdesc.hpp"
#include "statements/odbcexec_dae.hpp"

namespace odbcexec {

std::uint64_t grownCapacity(std::uint64_t current, std::uint64_t needed) {
  if (needed > kMaxDataAtExecBytes) return 0;
  if (needed <= current) return current;
  std::uint64_t capacity = current < kFirstCapacity ? kFirstCapacity : current;
  while (capacity < needed) capacity *= 2;
  return capacity > kMaxDataAtExecBytes ? kMaxDataAtExecBytes : capacity;
}

bool appendPart(COLUMN_INFO& record, const unsigned char* part, std::uint32_t length, bool characterData,
                std::uint32_t* reallocations) {
  const std::uint64_t total = static_cast<std::uint64_t>(record.ulDataLen_) + length;
  if (total >= kMaxDataAtExecBytes) return false;
  const std::uint64_t needed = total + (characterData ? 2 : 0);
  const std::uint64_t have = record.dataAtExecBuffer != nullptr ? record.dataAtExecCapacity : 0;
  const std::uint64_t capacity = grownCapacity(have, needed);
  if (capacity == 0) return false;
  if (capacity != have || record.dataAtExecBuffer == nullptr) {
    void* grown = std::realloc(record.dataAtExecBuffer, static_cast<std::size_t>(capacity));
    if (grown == nullptr) return false;
    record.dataAtExecBuffer = grown;
    record.dataAtExecCapacity = static_cast<std::uint32_t>(capacity);
    if (reallocations != nullptr) ++*reallocations;
  }
  auto* buffer = static_cast<unsigned char*>(record.dataAtExecBuffer);
  if (length != 0) std::memcpy(buffer + record.ulDataLen_, part, length);
  record.ulDataLen_ = static_cast<std::uint32_t>(total);
  if (characterData) {
    buffer[total] = 0;
    buffer[total + 1] = 0;
  }
  return true;
}

void freeDataAtExecBuffer(COLUMN_INFO& record) {
  std::free(record.dataAtExecBuffer);
  record.dataAtExecBuffer = nullptr;
  record.dataAtExecCapacity = 0;
}

}  // namespace odbcexec

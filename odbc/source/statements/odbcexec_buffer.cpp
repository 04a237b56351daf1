// The buffer the parts of a data-at-execution value gather in. It grows by
// doubling, so a value of n bytes sent in parts costs O(log n) allocations
// and O(n) copying, whatever the size of the parts.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "statements/odbcexec_dae.hpp"

namespace odbcexec {

DataAtExecValue::DataAtExecValue(DataAtExecValue&& other) noexcept { *this = std::move(other); }

DataAtExecValue& DataAtExecValue::operator=(DataAtExecValue&& other) noexcept {
  if (this == &other) return *this;
  std::free(buffer);
  atExec = other.atExec;
  partReceived = other.partReceived;
  nullGiven = other.nullGiven;
  buffer = std::exchange(other.buffer, nullptr);
  capacity = std::exchange(other.capacity, 0);
  length = std::exchange(other.length, 0);
  lengthFromParts = other.lengthFromParts;
  sendLength = other.sendLength;
  lobWritten = other.lobWritten;
  lobCarry = std::move(other.lobCarry);
  lobBlankPast = other.lobBlankPast;
  lobShiftOpen = other.lobShiftOpen;
  refused = other.refused;
  refusal = std::move(other.refusal);
  return *this;
}

DataAtExecValue::~DataAtExecValue() { std::free(buffer); }

std::uint64_t grownCapacity(std::uint64_t current, std::uint64_t needed) {
  if (needed > kMaxDataAtExecBytes) return 0;
  if (needed <= current) return current;
  std::uint64_t capacity = current < kFirstCapacity ? kFirstCapacity : current;
  while (capacity < needed) capacity *= 2;
  return capacity > kMaxDataAtExecBytes ? kMaxDataAtExecBytes : capacity;
}

bool appendPart(DataAtExecValue& value, const unsigned char* part, std::uint32_t length, bool characterData,
                std::uint32_t* reallocations) {
  const std::uint64_t total = static_cast<std::uint64_t>(value.length) + length;
  if (total >= kMaxDataAtExecBytes) return false;
  const std::uint64_t needed = total + (characterData ? 2 : 0);
  const std::uint64_t have = value.buffer != nullptr ? value.capacity : 0;
  // Even an empty binary value gets its buffer: the value is sent from it.
  const std::uint64_t capacity = grownCapacity(have, needed == 0 ? 1 : needed);
  if (capacity == 0) return false;
  if (capacity != have || value.buffer == nullptr) {
    void* grown = std::realloc(value.buffer, static_cast<std::size_t>(capacity));
    if (grown == nullptr) return false;
    value.buffer = grown;
    value.capacity = static_cast<std::uint32_t>(capacity);
    if (reallocations != nullptr) ++*reallocations;
  }
  auto* buffer = static_cast<unsigned char*>(value.buffer);
  if (length != 0) std::memcpy(buffer + value.length, part, length);
  value.length = static_cast<std::uint32_t>(total);
  if (characterData) {
    buffer[total] = 0;
    buffer[total + 1] = 0;
  }
  return true;
}

}  // namespace odbcexec

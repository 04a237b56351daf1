#pragma once
// The per-call record the pair conversions fill (the converter's
// conversion detail).
#include <cstdint>

namespace tqz::nls {

struct HostDetail {
  std::uint64_t substitutionCount = 0;
  std::uint64_t firstSubstitutionIndex = 0;
  std::uint64_t requiredLength = 0;
  void* messageList = nullptr;
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  std::uint32_t shiftState = 0;
  unsigned char measureOnOverflow = 0;
  unsigned char byteCountsWanted = 0;
  unsigned char bytesReadValid = 0;
  unsigned char bytesWrittenValid = 0;
  unsigned char requiredLengthValid = 0;
};

}  // namespace tqz::nls

#include "nls/hostcp_common.hpp"

namespace tqz::nls::hostcp {

void countSubstitution(HostDetail& d, std::uint64_t byteOffset) {
  if (d.substitutionCount++ == 0) d.firstSubstitutionIndex = byteOffset;
}

unsigned finish(HostDetail& d, const FullPoint& full, std::uint64_t sourceLength, std::uint64_t total,
                bool substituted) {
  d.bytesReadValid = d.bytesWrittenValid = 1;
  if (full.reached) {
    d.bytesRead = full.read;
    d.bytesWritten = full.written;
    if (d.measureOnOverflow) {
      d.requiredLength = total;
      d.requiredLengthValid = 1;
    }
    return kTargetTooSmall;
  }
  d.bytesRead = sourceLength;
  d.bytesWritten = d.requiredLength = total;
  d.requiredLengthValid = 1;
  return substituted ? kSubstituted : kOk;
}

void padPattern(const PairContext& c, unsigned char* target, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t n = c.padLength;
  if (from >= to) return;
  if (n == 1) {
    std::memset(target + from, c.padBytes[0], to - from);
  } else if (n == 2 || n == 4) {
    for (std::uint64_t i = from; to - i >= n; i += n) std::memcpy(target + i, c.padBytes, n);
  }
}

void padFirstByte(const PairContext& c, unsigned char* target, std::uint64_t from, std::uint64_t to) {
  if (c.padLength != 0 && from < to) std::memset(target + from, c.padBytes[0], to - from);
}

}  // namespace tqz::nls::hostcp

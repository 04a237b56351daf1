#pragma once
// Pieces every pair conversion shares: the output side with its full point,
// the counts of a copy-like conversion, and a scratch buffer that lives on the
// stack while it is small.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "nls/PiNlConverter.hpp"
#include "platform/return_codes.hpp"

namespace tqz::nls {

// The output side of one conversion: writes while the target has room, then
// records the full point once and, when asked to, keeps measuring.
struct Output {
  unsigned char* target;
  std::uint64_t size;
  PiNlConversionDetail& d;
  std::uint64_t pos = 0;
  std::uint64_t total = 0;
  bool full = false;

  Output(unsigned char* t, std::uint64_t s, PiNlConversionDetail& detail) : target(t), size(s), d(detail) {}

  // True when n more bytes may be written now; otherwise the full point is
  // recorded at sourceOffset and n is counted toward the required length.
  bool reserve(std::uint64_t n, std::uint64_t sourceOffset) {
    if (!full) {
      if (pos + n <= size) return true;
      full = true;
      d.bytesRead = sourceOffset;
      d.bytesWritten = pos;
      d.bytesReadValid = d.bytesWrittenValid = 1;
      total = pos;
    }
    total += n;
    return false;
  }
  bool stop() const { return full && !d.measureOnOverflow; }
};

// End of a conversion: the counts when everything fitted (readLength: the
// source bytes really read) and the padding from the end of the output, else
// the result of a full target.
template <class Pad>
unsigned finish(Output& out, std::uint64_t readLength, Pad&& pad) {
  PiNlConversionDetail& d = out.d;
  if (out.full) {
    if (d.measureOnOverflow) {
      d.requiredLength = out.total;
      d.requiredLengthValid = 1;
    }
    return tqz::rc::kBufferOverflow;
  }
  d.bytesRead = readLength;
  d.bytesWritten = d.requiredLength = out.pos;
  d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
  pad(out.pos);
  return d.substitutionCount ? tqz::rc::kCharactersSubstituted : 0;
}

// Counts of a conversion that copies `done` bytes of a text needing
// `required`; 111 when the target cut it.
inline unsigned copyCounts(PiNlConversionDetail& d, std::uint64_t required, std::uint64_t done, bool cut) {
  d.requiredLength = required;
  d.bytesRead = d.bytesWritten = done;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  return cut ? tqz::rc::kBufferOverflow : 0;
}

// A buffer of n bytes: on the stack up to N, else on the heap. A size that
// cannot be had (a length no caller's memory holds, or memory ran out) leaves
// the buffer empty and ok() false, so the conversion reports "not enough
// memory" instead of throwing through the C interface.
template <std::size_t N>
class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::uint64_t n) { resize(n); }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  // The contents are not kept. False when the bytes could not be had.
  bool resize(std::uint64_t n) {
    if (n <= N) {
      data_ = local_;
      size_ = N;
      return true;
    }
    if (n <= capacity_) {
      data_ = heap_.get();
      size_ = static_cast<std::size_t>(n);
      return true;
    }
    heap_.reset();
    capacity_ = 0;
    data_ = nullptr;
    size_ = 0;
    if (n > kMaxScratch) return false;
    heap_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(n)]);
    if (!heap_) return false;
    capacity_ = static_cast<std::size_t>(n);
    data_ = heap_.get();
    size_ = capacity_;
    return true;
  }
  bool ok() const { return data_ != nullptr; }
  unsigned char* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  // Larger than any buffer a process can map on this platform (47-bit user
  // address space); asking for more is a length that cannot be true.
  static constexpr std::uint64_t kMaxScratch = std::uint64_t{1} << 46;

  unsigned char local_[N];
  std::unique_ptr<unsigned char[]> heap_;
  std::size_t capacity_ = 0;
  unsigned char* data_ = local_;
  std::size_t size_ = N;
};

}  // namespace tqz::nls

/*
 * Turns the running state of a host conversion into final counts and a return code, and frames
 * mixed EBCDIC output with shift bytes. The writer takes characters in source order, and close
 * must come last because it ends an open run and completes the total. The point where the target
 * filled is recorded once and outranks substitutions in the result. After it the writer stores no
 * more characters and goes on counting only when measuring.
 */
#include "nls/hostcp_common.hpp"

#include <string>

#include "nls/nls_services.hpp"

namespace tqz::nls::hostcp {

void countSubstitution(PiNlConversionDetail& d, std::uint64_t byteOffset) {
  // The count is tested before it rises, so it must be zero when a conversion starts.
  if (d.substitutionCount++ == 0) d.firstSubstitutionIndex = byteOffset;
  if (traceActive()) trace("NL CNTB:err index=" + std::to_string(byteOffset));
}

unsigned finish(PiNlConversionDetail& d, const FullPoint& full, std::uint64_t sourceLength, std::uint64_t total,
                bool substituted) {
  d.bytesReadValid = d.bytesWrittenValid = 1;
  if (full.reached) {
    d.bytesRead = full.read;
    d.bytesWritten = full.written;
    // Without measuring, the writer stops at the full point, so total covers only part of the
    // source.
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

unsigned finishWalk(PiNlConversionDetail& d, const FullPoint& full, const WalkEnd& end, std::uint64_t sourceLength,
                    std::uint64_t written, std::uint64_t total, bool substituted) {
  if (end.lone) {
    countSubstitution(d, end.read);
    if (!full.reached) {
      // The lone byte stays unread: from shift state 0, the source 0E 41 42 43 gives bytesRead 3.
      d.bytesRead = end.read;
      d.bytesWritten = d.requiredLength = written;
      d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
      return kIncomplete;
    }
  }
  return finish(d, full, sourceLength, total, substituted);
}

void padPattern(const PairContext& c, unsigned char* target, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t n = c.padLength;
  if (from >= to) return;
  if (n == 1) {
    std::memset(target + from, c.padBytes[0], to - from);
  } else if (n == 2 || n == 4) {
    // The check above keeps to - i from wrapping. With n 2, from 5 and to 10, patterns go to 5 and
    // 7, and byte 9 is left as it was.
    for (std::uint64_t i = from; to - i >= n; i += n) std::memcpy(target + i, c.padBytes, n);
  }
}

void padFirstByte(const PairContext& c, unsigned char* target, std::uint64_t from, std::uint64_t to) {
  if (c.padLength != 0 && from < to) std::memset(target + from, c.padBytes[0], to - from);
}

}  // namespace tqz::nls::hostcp

namespace tqz::nls::hostcp {

bool MixedEbcdicWriter::doubleByte(std::uint64_t offset, unsigned char hi, unsigned char lo) {
  // virtualState_ follows the text as if room never ended, while state_ stops at the full point.
  // From state 0, a pair and then a single byte count 3 + 2.
  total_ += (virtualState_ == 0 ? 1 : 0) + 2;
  virtualState_ = 1;
  if (full_.reached) return measure_;
  if (state_ == 0) {
    std::uint64_t r = size_ - w_;
    state_ = 1;
    if (r >= 2) {
      t_[w_++] = 0x0E;
    } else {
      // A blank where the shift-out does not fit with anything behind it.
      if (r == 1) t_[w_++] = 0x40;
      return stop(offset, 1);
    }
  }
  std::uint64_t r = size_ - w_;
  // Two bytes for the pair and one kept back, so the run can still be closed.
  if (r >= 3) {
    t_[w_++] = hi;
    t_[w_++] = lo;
    return true;
  }
  // Happens only when a target of size zero is entered in state 1, since each stored pair leaves a
  // byte free.
  if (r == 0) return stop(offset, state_);
  // The pair would leave no room for the closing shift-in: close the run here.
  t_[w_++] = 0x0F;
  if (r >= 2) t_[w_++] = 0x40;
  state_ = 0;
  return stop(offset, 0);
}

bool MixedEbcdicWriter::singleByte(std::uint64_t offset, unsigned char b) {
  total_ += (virtualState_ == 1 ? 1 : 0) + 1;
  virtualState_ = 0;
  if (full_.reached) return measure_;
  if (state_ == 1) {
    if (w_ == size_) return stop(offset, 0);
    t_[w_++] = 0x0F;
    state_ = 0;
  }
  // The shift-in may have taken the last byte; this character is then the first one unread, in
  // state 0.
  if (w_ == size_) return stop(offset, 0);
  t_[w_++] = b;
  return true;
}

void MixedEbcdicWriter::close(std::uint64_t sourceLength) {
  if (virtualState_ == 1) ++total_;
  virtualState_ = 0;
  if (full_.reached || state_ == 0) return;
  if (w_ < size_) {
    t_[w_++] = 0x0F;
    state_ = 0;
  } else {
    // The whole source counts as read, but state 1 is handed back because the run is still open.
    full_.record(sourceLength, w_, 1);
  }
}

}  // namespace tqz::nls::hostcp

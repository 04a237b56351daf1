#pragma once
// Small pieces every host pair conversion shares: counting a substitution,
// the full point, padding, and reading UTF-16 units in either byte order.
#include <cstdint>
#include <cstring>

#include "nls/PiNlConversionTable.hpp"
#include "nls/hostcp_pairs.hpp"
#include "platform/return_codes.hpp"

namespace tqz::nls::hostcp {

constexpr unsigned kOk = 0;
constexpr unsigned kTargetTooSmall = tqz::rc::kBufferOverflow;
constexpr unsigned kUnsupported = tqz::rc::kConversionNotSupported;
constexpr unsigned kSubstituted = tqz::rc::kCharactersSubstituted;
constexpr unsigned kIncomplete = tqz::rc::kIncompleteDoubleByte;

// One substituted character at a source offset in bytes (the same unit in
// every member).
void countSubstitution(PiNlConversionDetail& d, std::uint64_t byteOffset);

// The full point: where output stopped, recorded once.
struct FullPoint {
  bool reached = false;
  std::uint64_t read = 0;
  std::uint64_t written = 0;
  std::uint32_t shift = 0;
  void record(std::uint64_t r, std::uint64_t w, std::uint32_t s = 0) {
    if (reached) return;
    reached = true;
    read = r;
    written = w;
    shift = s;
  }
};

// Sets the counts at the end of a conversion and gives its result: 111 when
// the target filled (the required length only when measured), else 6107 when
// anything was substituted, else 0. `total` is what the whole source produced.
unsigned finish(PiNlConversionDetail& d, const FullPoint& full, std::uint64_t sourceLength, std::uint64_t total,
                bool substituted);

// Fills target[from, to) with the pad pattern: whole patterns only.
void padPattern(const PairContext& c, unsigned char* target, std::uint64_t from, std::uint64_t to);
// Fills target[from, to) with the first pad byte.
void padFirstByte(const PairContext& c, unsigned char* target, std::uint64_t from, std::uint64_t to);

inline std::uint16_t unitAt(const unsigned char* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
inline void putUnit(unsigned char* p, std::uint16_t u, bool bigEndian) {
  if (bigEndian) {
    p[0] = static_cast<unsigned char>(u >> 8);
    p[1] = static_cast<unsigned char>(u);
  } else {
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
  }
}
inline std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

inline bool isHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The double-byte map entry of a pair; false when the lead or trail byte is
// not valid.
inline bool dbcsEntry(const HostTable& t, unsigned char lead, unsigned char trail, const unsigned char*& entry) {
  unsigned row = t.leadMap[lead];
  unsigned col = t.trailMap[trail];
  if (row >= 254 || !isTrailColumn(col, t.rowWidth)) return false;  // 254 and 255: no such byte
  entry = t.dbcsMap + 2 * (static_cast<std::size_t>(row) * t.rowWidth + col);
  return true;
}

}  // namespace tqz::nls::hostcp

namespace tqz::nls::hostcp {

// Writes a mixed EBCDIC text: double-byte characters framed by shift-out and
// shift-in, never cut so that a shift-out run stays open at the end of the
// target. `total` counts what the whole source needs, as if the target had no
// end.
class MixedEbcdicWriter {
 public:
  MixedEbcdicWriter(unsigned char* target, std::uint64_t size, std::uint32_t state, bool measure)
      : t_(target), size_(size), state_(state), virtualState_(state), measure_(measure) {}

  // false once the conversion is to stop (target full, not measuring).
  bool doubleByte(std::uint64_t offset, unsigned char hi, unsigned char lo);
  bool singleByte(std::uint64_t offset, unsigned char b);
  // The closing shift-in at the end of the source.
  void close(std::uint64_t sourceLength);

  const FullPoint& full() const { return full_; }
  std::uint64_t total() const { return total_; }
  std::uint64_t written() const { return w_; }
  // The state to hand back: the full point's, else the final one.
  std::uint32_t state() const { return full_.reached ? full_.shift : state_; }

 private:
  bool stop(std::uint64_t offset, std::uint32_t shift) {
    full_.record(offset, w_, shift);
    return measure_;
  }
  unsigned char* t_;
  std::uint64_t size_;
  std::uint64_t w_ = 0;
  std::uint64_t total_ = 0;
  std::uint32_t state_;
  std::uint32_t virtualState_;
  bool measure_;
  FullPoint full_;
};

}  // namespace tqz::nls::hostcp

namespace tqz::nls::hostcp {

// Where a walk through a mixed EBCDIC source stopped.
struct WalkEnd {
  std::uint64_t read;
  std::uint32_t state;
  bool lone;  // a shift-out run ended with one lone byte (at `read`)
};

// Walks a mixed EBCDIC source from the given shift state, dropping the shift
// bytes, or a pure double-byte one (pairs only, an odd last byte ignored).
// single(offset, byte) and pair(offset, lead, trail) return false to stop.
// finish() for a walk: a lone byte that ended it is a substitution, and
// unless the target filled before, the result is 6108 (nothing padded).
unsigned finishWalk(PiNlConversionDetail& d, const FullPoint& full, const WalkEnd& end, std::uint64_t sourceLength,
                    std::uint64_t written, std::uint64_t total, bool substituted);

// The walk may begin at `start` (where a faster loop stopped).
template <class Single, class Pair>
WalkEnd walkMixedEbcdic(const unsigned char* s, std::uint64_t sl, std::uint32_t state, bool pure, Single&& single,
                        Pair&& pair, std::uint64_t start = 0) {
  std::uint64_t i = start;
  if (pure) state = 1;
  while (i < sl) {
    const unsigned char b = s[i];
    if (state == 0) {
      if (b == 0x0E) {
        state = 1;
        ++i;
        continue;
      }
      ++i;
      if (!single(i - 1, b)) break;
    } else {
      if (b == 0x0F && !pure) {
        state = 0;
        ++i;
        continue;
      }
      if (sl - i < 2) {
        if (pure) break;
        return {i, state, true};
      }
      i += 2;
      if (!pair(i - 2, b, s[i - 1])) break;
    }
  }
  return {i, state, false};
}

}  // namespace tqz::nls::hostcp

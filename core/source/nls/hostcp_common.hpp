#pragma once
// Small pieces every host pair conversion shares: counting a substitution,
// the full point, padding, and reading UTF-16 units in either byte order.
#include <cstdint>
#include <cstring>

#include "nls/hostcp_pairs.hpp"

namespace tqz::nls::hostcp {

constexpr unsigned kOk = 0;
constexpr unsigned kTargetTooSmall = 111;
constexpr unsigned kUnsupported = 6101;
constexpr unsigned kSubstituted = 6107;
constexpr unsigned kIncomplete = 6108;

// One substituted character at a source offset in bytes (the same unit in
// every member).
void countSubstitution(HostDetail& d, std::uint64_t byteOffset);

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
unsigned finish(HostDetail& d, const FullPoint& full, std::uint64_t sourceLength, std::uint64_t total,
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
  if (row == 0xFF || col == 0xFF) return false;
  entry = t.dbcsMap + 2 * (static_cast<std::size_t>(row) * t.rowWidth + col);
  return true;
}

}  // namespace tqz::nls::hostcp

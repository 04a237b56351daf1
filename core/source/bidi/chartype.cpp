// Character classes, symmetric pairs and the reversal helpers.
#include "bidi/chartype.hpp"

#include <algorithm>

#include "bidi/unicode_tables.hpp"

namespace tqz::bidi {

namespace {

// Classifies UTF-16-range characters by direction and spacing, and provides the mirroring,
// reversal and position-map helpers of the reordering. The orientation scans rest on the class
// lookup, and wCharInvert on the mirror lookup. The functions keep no state and work in place on
// the caller's arrays.
struct Pair {
  std::uint16_t ch, mirror;
};
// Sorted by character.
const Pair unisymm[] = {
    {0x0028, 0x0029}, {0x0029, 0x0028}, {0x003C, 0x003E}, {0x003E, 0x003C}, {0x005B, 0x005D}, {0x005D, 0x005B},
    {0x007B, 0x007D}, {0x007D, 0x007B}, {0x00AB, 0x00BB}, {0x00BB, 0x00AB}, {0x207D, 0x207E}, {0x207E, 0x207D},
    {0x208D, 0x208E}, {0x208E, 0x208D}, {0x2329, 0x232A}, {0x232A, 0x2329}, {0xFE59, 0xFE5A}, {0xFE5A, 0xFE59},
    {0xFE5B, 0xFE5C}, {0xFE5C, 0xFE5B}, {0xFE5D, 0xFE5E}, {0xFE5E, 0xFE5D}, {0xFE64, 0xFE65}, {0xFE65, 0xFE64},
};

struct Range {
  std::uint16_t first, last;
};
// Both ends of a range are inclusive, so a single character such as 0x0670 stands as first and
// last.
const Range NonSpacingChars[12] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05C1, 0x05C2}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x20D0, 0x20FF},
};

// Zero means "not strong", which lets both scans below use the result as their loop test.
std::uint32_t strongOrient(std::uint32_t c) {
  const std::uint8_t t = getchtype(c);
  if (t == kLeft) return 1;
  if (t == kRight || t == kArabicLetter) return 2;
  return 0;
}

}  // namespace

// Two-stage lookup by high byte. A master entry below 16 is the class of the whole page; otherwise
// its upper bits give a page number counted from 1, so 0x20 reads the extended table from offset
// 256.
std::uint8_t getchtype(std::uint32_t code) {
  if (code > 0xFFFF) return kLeft;
  const std::uint16_t m = kMasterTable[code >> 8];
  if (m < 16) return static_cast<std::uint8_t>(m);
  return kExtendedTable[((m >> 4) - 1) * 256u + (code & 0xFF)];
}

std::uint32_t OrientFirstStrongChar(const std::uint32_t* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (std::uint32_t o = strongOrient(text[i])) return o;
  return 0xFFFFFFFF;
}

std::uint32_t OrientLastStrongChar(const std::uint32_t* text, std::size_t count) {
  for (std::size_t i = count; i-- > 0;)
    if (std::uint32_t o = strongOrient(text[i])) return o;
  return 0xFFFFFFFF;
}

// The binary search needs unisymm sorted by ch; a character without a mirror comes back unchanged.
std::uint32_t UCQSYMM(std::uint32_t code) {
  const Pair* end = unisymm + sizeof unisymm / sizeof unisymm[0];
  const Pair* p = std::lower_bound(unisymm, end, code, [](const Pair& a, std::uint32_t c) { return a.ch < c; });
  return (p != end && p->ch == code) ? p->mirror : code;
}

int UCQSPAC(std::uint32_t code) {
  for (const Range& r : NonSpacingChars)
    if (code >= r.first && code <= r.last) return 0;
  return 1;
}

// Here to is the last index itself, not a count or an end.
void InvertMap(std::uint64_t* map, std::size_t from, std::size_t to) {
  while (from < to) std::swap(map[from++], map[to--]);
}

void InvertBuffer(std::uint32_t* text, std::size_t count) { std::reverse(text, text + count); }

void uCharInvert(unsigned char* bytes, std::size_t count) { std::reverse(bytes, bytes + count); }

void wCharInvert(std::uint32_t* text, std::size_t count, int swap) {
  std::reverse(text, text + count);
  if (swap)
    for (std::size_t i = 0; i < count; ++i) text[i] = UCQSYMM(text[i]);
}

// With expand, map and lead run per byte but positions per character: lead bytes 41 D8 A7 give
// positions[0], positions[1], positions[1].
void FillMappingBuffer(std::uint64_t* map, const std::uint32_t* positions, const unsigned char* lead,
                       std::size_t count, bool expand) {
  std::fill(map, map + count, 0);
  if (!expand) {
    for (std::size_t i = 0; i < count; ++i) map[i] = positions[i];
    return;
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < count;) {
    const unsigned char b = lead[i];
    const std::size_t span = b < 0x80 ? 1 : (b >= 0xC0 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 0;
    // A byte that starts no one- to three-byte sequence keeps 0 in the map and uses up no
    // position.
    if (span == 0) {
      ++i;
      continue;
    }
    for (std::size_t k = 0; k < span && i < count; ++k) map[i++] = positions[next];
    ++next;
  }
}

}  // namespace tqz::bidi

// Two-step pairs in one pass: single-byte to single-byte through a table of
// both steps' results per byte, and UTF-8 to a single-byte host code page
// decoding and looking up in the same loop. The first covers a target of any
// size; the second one with room for the whole text, and the converter runs
// the two steps where it has less.
#include <cstring>

#include "nls/hostcp_common.hpp"
#include "nls/sbcs_reverse.hpp"
#include "nls/unicode_units.hpp"

namespace tqz::nls {

using namespace hostcp;

unsigned sbcsComposite(const SbcsComposite& m, const PairContext& c, const unsigned char* source,
                       unsigned char* target, std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const unsigned char* map = m.map;
  const unsigned char* subs = m.substitutions;
  unsigned any = 0;
  std::uint64_t i = 0;
  for (; sl - i >= 8; i += 8) {
    const unsigned char* p = source + i;
    unsigned char* o = target + i;
    o[0] = map[p[0]];
    o[1] = map[p[1]];
    o[2] = map[p[2]];
    o[3] = map[p[3]];
    o[4] = map[p[4]];
    o[5] = map[p[5]];
    o[6] = map[p[6]];
    o[7] = map[p[7]];
    any |= subs[p[0]] | subs[p[1]] | subs[p[2]] | subs[p[3]] | subs[p[4]] | subs[p[5]] | subs[p[6]] | subs[p[7]];
  }
  for (; i < sl; ++i) {
    target[i] = map[source[i]];
    any |= subs[source[i]];
  }
  if (any != 0) {
    // Rare: counted again, byte by byte, as the two steps counted them.
    for (i = 0; i < sl; ++i) {
      const unsigned n = subs[source[i]];
      if (n == 0) continue;
      if (d.substitutionCount == 0) d.firstSubstitutionIndex = i;
      d.substitutionCount += n;
    }
  }
  d.bytesRead = sl;
  d.bytesWritten = d.requiredLength = sl;
  d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
  if (m.wholePatterns) {
    const std::uint64_t n = c.padLength;
    if (n != 0)
      for (std::uint64_t k = sl; tl - k >= n; k += n) std::memcpy(target + k, c.padBytes, n);
  } else {
    padFirstByte(c, target, sl, tl);
  }
  return any != 0 ? kSubstituted : kOk;
}

unsigned sbcsCompositeCut(const SbcsComposite& m, const unsigned char* source, unsigned char* target,
                          std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const unsigned char* map = m.map;
  for (std::uint64_t i = 0; i < tl; ++i) target[i] = map[source[i]];
  // The second step counts up to its full point; past it only the first
  // step's count, which ran over the whole source, when not measuring.
  std::uint64_t counted = d.measureOnOverflow ? sl : m.countsAtFullPoint ? tl + 1 : tl;
  if (counted > sl) counted = sl;
  const std::uint64_t walked = m.anyFirstStep ? sl : counted;
  for (std::uint64_t i = 0; i < walked; ++i) {
    const unsigned n = i < counted ? m.substitutions[source[i]] : m.firstStep[source[i]];
    if (n == 0) continue;
    if (d.substitutionCount == 0) d.firstSubstitutionIndex = i;
    d.substitutionCount += n;
  }
  d.bytesRead = d.byteCountsWanted ? tl : 2 * tl;
  d.bytesWritten = tl;
  d.bytesReadValid = d.bytesWrittenValid = 1;
  if (d.measureOnOverflow) {
    d.requiredLength = sl;
    d.requiredLengthValid = 1;
  }
  return kTargetTooSmall;
}

unsigned utf8ToSbcs(const HostTable& t, const PairContext& c, const unsigned char* s, unsigned char* target,
                    std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const unsigned char subByte = be16(t.sbcsMap + 2 * 0x20) == 0x0020 ? 0x7F : 0x3F;
  const SbcsReverse& rev = *t.reverse;
  // Held apart: a store through target may not make the compiler read the
  // map's page again for every byte.
  const std::uint16_t* const latin = rev.page(0);
  std::uint64_t i = 0;
  std::uint64_t w = 0;
  bool substituted = false;
  while (i < sl) {
    if (w == tl) return kTargetTooSmall;
    if (s[i] < 0x80) {
      // ASCII while the target has room: one lookup a byte.
      const std::uint64_t n = sl - i < tl - w ? sl - i : tl - w;
      std::uint64_t k = 0;
      // Eight at a time while all are ASCII and in the map (kNone is the
      // only answer with bit 8 set).
      for (; n - k >= 8; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, s + i + k, 8);
        if ((eight & 0x8080808080808080ull) != 0) break;
        const unsigned char* p = s + i + k;
        const std::uint16_t r0 = latin[p[0]], r1 = latin[p[1]], r2 = latin[p[2]], r3 = latin[p[3]];
        const std::uint16_t r4 = latin[p[4]], r5 = latin[p[5]], r6 = latin[p[6]], r7 = latin[p[7]];
        if (((r0 | r1 | r2 | r3 | r4 | r5 | r6 | r7) & SbcsReverse::kNone) != 0) break;
        unsigned char* o = target + w + k;
        o[0] = static_cast<unsigned char>(r0);
        o[1] = static_cast<unsigned char>(r1);
        o[2] = static_cast<unsigned char>(r2);
        o[3] = static_cast<unsigned char>(r3);
        o[4] = static_cast<unsigned char>(r4);
        o[5] = static_cast<unsigned char>(r5);
        o[6] = static_cast<unsigned char>(r6);
        o[7] = static_cast<unsigned char>(r7);
      }
      for (; k < n; ++k) {
        const unsigned char b = s[i + k];
        const std::uint16_t r = latin[b];
        if (b >= 0x80 || r == SbcsReverse::kNone) break;
        target[w + k] = static_cast<unsigned char>(r);
      }
      i += k;
      w += k;
      if (k != 0) continue;
    }
    // Anything else as the step to UTF-16 reads it: U+FFFD over an
    // ill-formed sequence, counted there and again when the map lacks it.
    std::size_t used;
    std::uint32_t v = read_utf32_value_from_utf8(s + i, sl - i, used);
    if (v >= kNoRoom) {
      if (used == 0) used = 1;
      if (d.substitutionCount++ == 0) d.firstSubstitutionIndex = i;
      substituted = true;
      v = 0xFFFD;
    }
    // Beyond the BMP the step to UTF-16 gives a surrogate pair, which no
    // single-byte map holds.
    std::uint16_t r = v > 0xFFFF ? SbcsReverse::kNone : rev.find(static_cast<std::uint16_t>(v));
    if (r == SbcsReverse::kNone) {
      r = subByte;
      if (d.substitutionCount++ == 0) d.firstSubstitutionIndex = i;
      substituted = true;
    }
    target[w++] = static_cast<unsigned char>(r);
    i += used;
  }
  d.bytesRead = sl;
  d.bytesWritten = d.requiredLength = w;
  d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
  padFirstByte(c, target, w, tl);
  return substituted ? kSubstituted : kOk;
}

}  // namespace tqz::nls

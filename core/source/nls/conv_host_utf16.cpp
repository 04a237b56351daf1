// Host double-byte code pages (mixed EBCDIC or pure double-byte) to and from
// UTF-16: values beyond the BMP as surrogate pairs, variation selectors as a
// unit of their own, the table's code-point map for what the table lacks.
#include <algorithm>
#include <cstring>

#include "nls/hostcp_common.hpp"
#include "nls/sbcs_reverse.hpp"
#include "nls/varsel.hpp"

namespace tqz::nls {

using namespace hostcp;

namespace {

// A miss returns the table's mapMiss value with found false. unitsOfPair ignores the flag and
// takes that value as the character, while readCharacter relies on it to fall back to the
// double-byte table.
std::uint32_t mapValue(const HostTable& t, std::uint32_t key, bool& found) {
  found = false;
  if (t.varMap == nullptr || t.varMap->empty()) return t.mapMiss;
  auto it = t.varMap->find(key);
  if (it == t.varMap->end()) return t.mapMiss;
  found = true;
  return it->second;
}

// The UTF-16 units of one double-byte character (1 to 3); true when it came
// out as U+FFFD.
bool unitsOfPair(const HostTable& t, unsigned char lead, unsigned char trail, std::uint16_t units[3], unsigned& n) {
  const unsigned char* e;
  std::uint32_t v;
  // An entry equal to sub1 counts as no entry, so the code-point map gets its turn. Its key is the
  // two source bytes, lead first: 0x42 and 0x60 ask for 0x4260.
  if (dbcsEntry(t, lead, trail, e) && be16(e) != t.sub1) {
    v = be16(e);
  } else {
    bool found;
    v = mapValue(t, static_cast<std::uint32_t>(lead << 8 | trail), found);
  }
  std::uint16_t selector = 0;
  if (hasVarsel(v)) {
    selector = bpv2varsel(v);
    v = bpv2utf32(v);
  }
  // A lone surrogate or a value past U+10FFFF has no valid UTF-16 form, so it becomes U+FFFD
  // before the units are built, and the caller counts it as a substitution.
  if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) v = 0xFFFD;
  n = 0;
  if (v > 0xFFFF) {
    // For U+20B9F the offset is 0x10B9F: its upper bits 0x42 give 0xD842 and its lower ten bits
    // 0x39F give 0xDF9F.
    units[n++] = static_cast<std::uint16_t>(0xD800 + ((v - 0x10000) >> 10));
    units[n++] = static_cast<std::uint16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
  } else {
    units[n++] = static_cast<std::uint16_t>(v);
  }
  if (selector != 0) units[n++] = selector;
  return v == 0xFFFD;
}

// Converts a mixed EBCDIC source while the target surely has room for the
// next character and it needs no map: the common case, without the full-point
// bookkeeping. Stops where the general walk has to take over.
template <bool BigEndian>
void fastMixedToUtf16(const HostTable& t, const SbcsWide& wide, const unsigned char* s, std::uint64_t sl,
                      unsigned char* target, std::uint64_t evenTarget, std::uint64_t& i, std::uint64_t& w,
                      std::uint32_t& state, bool& substituted, PiNlConversionDetail& d) {
  const std::uint16_t* units = BigEndian ? wide.be : wide.le;
  // Six bytes are three units, the most that one character can take, so no write in this loop
  // needs its own check and no full point can arise here.
  while (i < sl && evenTarget - w >= 6) {
    const unsigned char b = s[i];
    // State 0 reads single bytes and state 1 reads pairs. 0x0E and 0x0F switch between them and
    // write nothing.
    if (state == 0) {
      if (b == 0x0E) {
        state = 1;
      } else {
        // The wide table already holds its units in the target's byte order, so they are copied as
        // they are; the pairs below go through putUnit instead.
        std::memcpy(target + w, &units[b], 2);
        w += 2;
        if (wide.substitution[b]) {
          countSubstitution(d, i);
          substituted = true;
        }
      }
      ++i;
      continue;
    }
    if (b == 0x0F) {
      state = 0;
      ++i;
      continue;
    }
    const unsigned char* e;
    // Returning here leaves i on the lead byte with nothing written for the character, so the
    // general walk takes it up again whole. That covers a cut-off pair, a missing entry, sub1 and
    // surrogate values.
    if (sl - i < 2 || !dbcsEntry(t, b, s[i + 1], e)) return;
    const std::uint16_t v = be16(e);
    if (v == t.sub1 || (v >= 0xD800 && v <= 0xDFFF)) return;
    putUnit(target + w, v, BigEndian);
    w += 2;
    i += 2;
  }
}

// Runs the fast pass where it applies, then lets the general walk go on from the same source
// offset, target offset and shift state. The two callbacks turn each character into units, and
// emit alone decides whether they are written.
unsigned doubleByteToUtf16(const HostTable& t, const PairContext& c, bool pure, const unsigned char* source,
                           unsigned char* target, std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const bool be = bigEndianUtf16(c.targetCcsid);
  const bool measure = d.measureOnOverflow != 0;
  // The table's entry for byte 0 serves as the mark for bytes without a character: another byte
  // with the same value is a substitution, byte 0 itself is not.
  const std::uint16_t sbcsSub = be16(t.sbcsMap);
  // An odd last target byte cannot hold a unit, so a target of 7 bytes is used as 6.
  const std::uint64_t evenTarget = tl & ~std::uint64_t(1);
  FullPoint full;
  std::uint64_t w = 0;
  bool substituted = false;
  std::uint64_t start = 0;
  std::uint32_t state = d.shiftState;
  if (!pure && t.wide != nullptr) {
    if (be) fastMixedToUtf16<true>(t, *t.wide, source, sl, target, evenTarget, start, w, state, substituted, d);
    else fastMixedToUtf16<false>(t, *t.wide, source, sl, target, evenTarget, start, w, state, substituted, d);
  }
  // The total starts with what the fast pass wrote and keeps growing past the full point when
  // measuring, whereas w stays at the bytes really written.
  std::uint64_t total = w;
  // A character goes out whole or not at all.
  auto emit = [&](std::uint64_t offset, const std::uint16_t* units, unsigned n, std::uint32_t shift) {
    total += 2 * n;
    // Once the full point is reached nothing more is written, even if a later, shorter character
    // would still fit; otherwise the target would have a gap in its text.
    if (!full.reached && evenTarget - w >= 2 * n) {
      for (unsigned k = 0; k < n; ++k, w += 2) putUnit(target + w, units[k], be);
      return true;
    }
    full.record(offset, w, shift);
    return measure;
  };
  WalkEnd end = walkMixedEbcdic(
      source, sl, state, pure,
      [&](std::uint64_t i, unsigned char b) {
        const std::uint16_t u = be16(t.sbcsMap + 2 * b);
        if (u == sbcsSub && b != 0) {
          countSubstitution(d, i);
          substituted = true;
        }
        return emit(i, &u, 1, 0);
      },
      [&](std::uint64_t i, unsigned char lead, unsigned char trail) {
        std::uint16_t units[3];
        unsigned n;
        if (unitsOfPair(t, lead, trail, units, n)) {
          countSubstitution(d, i);
          substituted = true;
        }
        return emit(i, units, n, 1);
      },
      start);
  // The state handed back is the one at the full point, not at the end of a measuring walk, so
  // that a call continuing from there reads the next byte in the right mode.
  if (!pure) d.shiftState = full.reached ? full.shift : end.state;
  unsigned rc = finishWalk(d, full, end, sl, w, total, substituted);
  if (rc == kIncomplete) return rc;
  // Without measuring, the walk stopped early and the total is no use as a length. The figure is
  // taken from the source instead, one unit for each two-byte character: 101 source bytes give
  // 100.
  if (pure && full.reached && !measure) {
    d.requiredLength = sl & ~std::uint64_t(1);
    d.requiredLengthValid = 1;
  }
  if (!full.reached) padPattern(c, target, w, evenTarget);
  return rc;
}

// One character of a UTF-16 source and its value in the double-byte target.
struct FromUnicode {
  std::uint64_t length;  // source bytes: 2, 4 with a low surrogate, + 2 with a selector
  std::uint16_t unit;    // the first unit
  std::uint16_t value;   // the target value, high byte first
  bool fromMap;          // found in the table's code-point map
};

// Needs at least two bytes left. The length it returns never exceeds left, which keeps the
// callers' sl - i from wrapping.
FromUnicode readCharacter(const HostTable& t, const unsigned char* s, std::uint64_t left, bool be) {
  FromUnicode r;
  r.unit = unitAt(s, be);
  r.length = 2;
  std::uint32_t cp = r.unit;
  // A high surrogate without a low one after it stays a character of one unit, and the unit after
  // it is read on its own.
  if (isHighSurrogate(cp) && left >= 4) {
    std::uint16_t low = unitAt(s + 2, be);
    if (isLowSurrogate(low)) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      r.length = 4;
    }
  }
  r.fromMap = false;
  if (t.varMap != nullptr && !t.varMap->empty()) {
    bool found = false;
    std::uint32_t v = 0;
    // A selector is consumed only if the map knows the character together with it. Otherwise the
    // length leaves it out, and it is read next as a character of its own.
    if (left - r.length >= 2) {
      std::uint16_t next = unitAt(s + r.length, be);
      if (isVarsel(next)) {
        v = mapValue(t, bpvFromShort(cp, next), found);
        if (found) r.length += 2;
      }
    }
    if (!found) v = mapValue(t, cp, found);
    if (found) {
      r.value = static_cast<std::uint16_t>(v);
      r.fromMap = true;
      return r;
    }
  }
  const unsigned char* e;
  // The table is indexed by the first unit only. A surrogate pair that the map lacks is therefore
  // looked up by its high surrogate, yet its length still covers both units, so it yields one
  // target value.
  r.value = dbcsEntry(t, static_cast<unsigned char>(r.unit >> 8), static_cast<unsigned char>(r.unit), e) ? be16(e)
                                                                                                          : t.sub1;
  return r;
}

// A code the table writes for several characters: each of them is a
// substitution, as no reading of the host's text could give it back.
bool writtenBySeveral(const HostTable& t, std::uint16_t value) {
  // The list must be sorted for the binary search; a null list means that no code is shared.
  return t.writtenBySeveral != nullptr &&
         std::binary_search(t.writtenBySeveral->begin(), t.writtenBySeveral->end(), value);
}

unsigned char substitutionByte(unsigned long target) { return target == 1371 || target == 1377 ? 0x3F : 0x6F; }

// The byte for U+005C differs between the host code pages, so it is chosen by target CCSID and not
// taken from the tables: 930 gets 0x5B, 937 gets 0xE0, and a CCSID not listed gets 0xB2.
unsigned char backslashByte(unsigned long target) {
  switch (target) {
    case 930: case 5026:
      return 0x5B;
    case 834: case 835: case 933: case 937: case 1364: case 1377: case 4930:
      return 0xE0;
    default:
      return 0xB2;
  }
}

}  // namespace

unsigned mixedEbcdicToUtf16(const HostTable& t, const PairContext& c, const unsigned char* source,
                            unsigned char* target, std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  return doubleByteToUtf16(t, c, false, source, target, sl, tl, d);
}

unsigned pureDbcsToUtf16(const HostTable& t, const PairContext& c, const unsigned char* source, unsigned char* target,
                         std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  return doubleByteToUtf16(t, c, true, source, target, sl, tl, d);
}

unsigned utf16ToMixedEbcdic(const HostTable& t, const PairContext& c, const unsigned char* source,
                            unsigned char* target, std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  // A table that is not version 2 needs the reverse map for its single-byte characters, and the
  // loop below uses it without a null check. The refusal reports zero bytes read and written as
  // valid counts.
  if (!t.version2 && t.reverse == nullptr) {
    d.bytesRead = d.bytesWritten = 0;
    d.bytesReadValid = d.bytesWrittenValid = 1;
    return kUnsupported;
  }
  const bool be = bigEndianUtf16(c.sourceCcsid);
  const unsigned char subByte = substitutionByte(c.targetCcsid);
  const unsigned char backslash = backslashByte(c.targetCcsid);
  MixedEbcdicWriter out(target, tl, d.shiftState, d.measureOnOverflow != 0);
  bool substituted = false;
  bool go = true;
  std::uint64_t i = 0;
  while (go && sl - i >= 2) {
    const FromUnicode ch = readCharacter(t, source + i, sl - i, be);
    const unsigned char hi = static_cast<unsigned char>(ch.value >> 8);
    const unsigned char lo = static_cast<unsigned char>(ch.value);
    bool single = false;
    unsigned char b = 0;
    bool bad = false;
    if (ch.fromMap) {
      // written as the table's map gives it
    } else if (t.version2 && hi == 0) {
      // In a version 2 table a zero high byte marks a single-byte character: the entry 0x00C1 is
      // written as the one byte 0xC1.
      single = true;
      b = ch.unit == 0x5C ? backslash : lo;
      // The substitution byte stands for itself when the source is the
      // character it encodes (SUB or the question mark).
      bad = ch.unit != 0x5C && b == subByte && ch.unit != 0x1A && ch.unit != 0x3F;
    } else if (ch.value == t.sub1 || ch.value == t.sub2 || writtenBySeveral(t, ch.value)) {
      // The double-byte table has no usable code here. The backslash comes first, then the reverse
      // map of a table that is not version 2, and only when both fail is the substitution byte
      // written and counted.
      single = true;
      std::uint16_t r = SbcsReverse::kNone;
      if (ch.unit == 0x5C) {
        b = backslash;
      } else if (!t.version2 && (r = t.reverse->find(ch.unit)) != SbcsReverse::kNone) {
        b = static_cast<unsigned char>(r);
      } else {
        b = subByte;
        bad = true;
      }
    }
    if (bad) {
      countSubstitution(d, i);
      substituted = true;
    }
    go = single ? out.singleByte(i, b) : out.doubleByte(i, hi, lo);
    i += ch.length;
  }
  // The writer is closed only when the whole source went through; after a stop its state is that
  // of the full point.
  if (go) out.close(sl);
  d.shiftState = out.state();
  unsigned rc = finish(d, out.full(), sl, out.total(), substituted);
  if (!out.full().reached) padPattern(c, target, out.written(), tl);
  return rc;
}

unsigned utf16ToPureDbcs(const HostTable& t, const PairContext& c, const unsigned char* source, unsigned char* target,
                         std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const bool be = bigEndianUtf16(c.sourceCcsid);
  const bool measure = d.measureOnOverflow != 0;
  FullPoint full;
  std::uint64_t w = 0;
  bool substituted = false;
  std::uint64_t i = 0;
  while (sl - i >= 2) {
    FromUnicode ch = readCharacter(t, source + i, sl - i, be);
    // A shared code is replaced by sub1, so the target shows a substitution and the test below
    // counts it.
    if (writtenBySeveral(t, ch.value)) ch.value = t.sub1;
    if (ch.value == t.sub1 || ch.value == t.sub2) {
      countSubstitution(d, i);
      substituted = true;
    }
    // The full flag has to be tested first: when measuring, w runs on past tl, and tl - w would
    // then wrap to a huge number.
    if (!full.reached && tl - w >= 2) {
      target[w] = static_cast<unsigned char>(ch.value >> 8);
      target[w + 1] = static_cast<unsigned char>(ch.value);
    } else {
      full.record(i, w);
      if (!measure) break;
    }
    // When measuring, w also advances for characters that were not written, so it ends as the
    // length the whole text needs; otherwise the break leaves it at the bytes written.
    w += 2;
    i += ch.length;
  }
  unsigned rc = finish(d, full, sl, w, substituted);
  // Each source unit gives at most one two-byte code, so the even part of the source length is
  // always enough. Surrogate pairs and consumed selectors need less.
  if (full.reached && !measure) {
    d.requiredLength = sl & ~std::uint64_t(1);
    d.requiredLengthValid = 1;
  }
  if (!full.reached) padPattern(c, target, w, tl);
  return rc;
}

}  // namespace tqz::nls

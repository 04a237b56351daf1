// Pair conversions between double-byte code pages without Unicode: mixed
// ASCII to mixed EBCDIC (adding shift-out/shift-in), mixed EBCDIC to mixed
// ASCII (dropping them), and pure double-byte to pure double-byte.
#include "nls/hostcp_common.hpp"

namespace tqz::nls {

using namespace hostcp;

// The returned view borrows pointers into image, so the image must outlive it. The three header
// values are stored low byte first: bytes 34 12 at offset 98 give a sub1 of 0x1234. Map entries
// are high byte first instead and are read with be16.
HostTable viewDoubleByteImage(const unsigned char* image) {
  HostTable t;
  t.sbcsMap = image + 256;
  t.leadMap = image + 768;
  t.trailMap = image + 1024;
  t.dbcsMap = image + 1286;
  t.rowWidth = static_cast<std::uint32_t>(image[70] | image[71] << 8);
  t.sub1 = static_cast<std::uint16_t>(image[98] | image[99] << 8);
  t.sub2 = static_cast<std::uint16_t>(image[100] | image[101] << 8);
  return t;
}

namespace {

// The double-byte map's bytes for a pair, or the first substitution character
// for a pair the map does not cover; true when the result is a substitution.
bool lookupPair(const HostTable& t, unsigned char lead, unsigned char trail, unsigned char out[2]) {
  const unsigned char* e;
  if (!dbcsEntry(t, lead, trail, e)) {
    // Written high byte first, the order of the map entries, so a sub1 of 0x1234 goes out as 12
    // 34.
    out[0] = static_cast<unsigned char>(t.sub1 >> 8);
    out[1] = static_cast<unsigned char>(t.sub1);
    return true;
  }
  out[0] = e[0];
  out[1] = e[1];
  // A covered pair can still map to a substitution character, so the stored value is compared with
  // both of them.
  std::uint16_t v = be16(e);
  return v == t.sub1 || v == t.sub2;
}

}  // namespace

unsigned mixedAsciiToMixedEbcdic(const HostTable& t, const PairContext& c, const unsigned char* source,
                                 unsigned char* target, std::uint64_t sl, std::uint64_t tl,
                                 PiNlConversionDetail& d) {
  // The entry for byte 00 doubles as the substitution character, which is why byte 00 itself is
  // exempt from the test below.
  const unsigned char sub = t.sbcsMap[0];
  MixedEbcdicWriter out(target, tl, d.shiftState, d.measureOnOverflow != 0);
  bool substituted = false;
  bool go = true;
  std::uint64_t i = 0;
  while (go && i < sl) {
    const unsigned char b = source[i];
    // A lead byte needs a trail byte after it. As the last byte of the source it has none and goes
    // through the single-byte map, so source[i + 1] stays inside the source.
    if (sl - i >= 2 && t.leadMap[b] != 0xFF) {
      unsigned char pair[2];
      if (lookupPair(t, b, source[i + 1], pair)) {
        countSubstitution(d, i);
        substituted = true;
      }
      go = out.doubleByte(i, pair[0], pair[1]);
      i += 2;
    } else {
      const unsigned char o = t.sbcsMap[b];
      if (o == sub && b != 0) {
        countSubstitution(d, i);
        substituted = true;
      }
      go = out.singleByte(i, o);
      ++i;
    }
  }
  // close comes before state(), total() and written() are read, so that whatever it adds is part
  // of the reported state, lengths and padding start.
  if (go) out.close(sl);
  d.shiftState = out.state();
  unsigned rc = finish(d, out.full(), sl, out.total(), substituted);
  if (!out.full().reached) padPattern(c, target, out.written(), tl);
  return rc;
}

unsigned mixedEbcdicToMixedAscii(const HostTable& t, const PairContext& c, const unsigned char* source,
                                 unsigned char* target, std::uint64_t sl, std::uint64_t tl,
                                 PiNlConversionDetail& d) {
  const unsigned char sub = t.sbcsMap[0];
  const bool measure = d.measureOnOverflow != 0;
  FullPoint full;
  std::uint64_t w = 0;
  std::uint64_t total = 0;
  bool substituted = false;
  // Adds every character to total, stored or not, which gives the required length when measuring.
  // A character is stored whole or not at all: with tl 3 and w 2 a pair is refused, and the last
  // byte stays unused even if a single byte follows. Returning measure lets the walk go on past
  // the full point only to count.
  auto emit = [&](std::uint64_t offset, const unsigned char* bytes, std::uint64_t n, std::uint32_t state) {
    total += n;
    if (!full.reached && tl - w >= n) {
      for (std::uint64_t k = 0; k < n; ++k) target[w++] = bytes[k];
      return true;
    }
    full.record(offset, w, state);
    return measure;
  };
  WalkEnd end = walkMixedEbcdic(
      source, sl, d.shiftState, false,
      [&](std::uint64_t i, unsigned char b) {
        const unsigned char o = t.sbcsMap[b];
        if (o == sub && b != 0) {
          countSubstitution(d, i);
          substituted = true;
        }
        return emit(i, &o, 1, 0);
      },
      [&](std::uint64_t i, unsigned char lead, unsigned char trail) {
        unsigned char pair[2];
        if (lookupPair(t, lead, trail, pair)) {
          countSubstitution(d, i);
          substituted = true;
        }
        return emit(i, pair, 2, 1);
      });
  // After an overflow the state is the one recorded at the character that did not fit, since a
  // measuring walk may have ended in another one.
  d.shiftState = full.reached ? full.shift : end.state;
  unsigned rc = finishWalk(d, full, end, sl, w, total, substituted);
  if (rc == kIncomplete) return rc;
  if (!full.reached) padPattern(c, target, w, tl);
  return rc;
}

unsigned pureDbcsToPureDbcs(const HostTable& t, const PairContext& c, const unsigned char* source,
                            unsigned char* target, std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  // An odd last byte is left out on both sides: a source of 7 bytes and a target of 5 convert 4
  // bytes and report 6 as required.
  const std::uint64_t evenSource = sl & ~std::uint64_t(1);
  const std::uint64_t evenTarget = tl & ~std::uint64_t(1);
  const std::uint64_t n = evenSource < evenTarget ? evenSource : evenTarget;
  bool substituted = false;
  for (std::uint64_t i = 0; i < n; i += 2) {
    if (lookupPair(t, source[i], source[i + 1], target + i)) {
      countSubstitution(d, i);
      substituted = true;
    }
  }
  d.bytesRead = d.bytesWritten = n;
  d.requiredLength = evenSource;
  d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
  // A short target takes precedence over kSubstituted; the substitutions counted so far stay in d.
  if (evenSource > tl) return kTargetTooSmall;
  padPattern(c, target, n, tl);
  return substituted ? kSubstituted : kOk;
}

}  // namespace tqz::nls

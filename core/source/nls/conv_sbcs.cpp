// Single-byte pair conversions: single-byte (or a mixed text taken byte by
// byte) to single-byte, single-byte to UTF-16 and UTF-16 to single-byte.
#include "nls/hostcp_common.hpp"
#include "nls/sbcs_reverse.hpp"

namespace tqz::nls {

using namespace hostcp;

HostTable viewSingleByteImage(const unsigned char* image) {
  HostTable t;
  t.sbcsMap = image + 6;
  return t;
}

bool littleEndianForSbcsToUtf16(unsigned long ccsid) { return ccsid == 1202 || ccsid == 1234 || ccsid == 13490; }

bool bigEndianUtf16(unsigned long ccsid) {
  return ccsid == 1200 || ccsid == 1232 || ccsid == 13488 || ccsid == 61952;
}

// The substitution character of a single-byte map is its entry for byte 00;
// byte 00 itself converts to it faithfully and is never a substitution.
unsigned sbcsToSbcs(const HostTable& t, const PairContext& c, SbcsSource kind, const unsigned char* source,
                    unsigned char* target, std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const std::uint64_t n = sl < tl ? sl : tl;
  const unsigned char* map = t.sbcsMap;
  const unsigned char sub = map[0];
  d.requiredLength = sl;
  d.bytesRead = d.bytesWritten = n;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  bool substituted = false;
  for (std::uint64_t i = 0; i < n; ++i) {
    const unsigned char b = source[i];
    const unsigned char o = map[b];
    target[i] = o;
    bool bad = o == sub && b != 0;
    if (kind == SbcsSource::kMixedAscii) bad = bad || o == 0x3F;
    if (kind == SbcsSource::kMixedEbcdic) bad = bad || b == 0x0E || b == 0x0F;
    if (bad) {
      countSubstitution(d, i);
      substituted = true;
    }
  }
  if (sl > tl) return kTargetTooSmall;
  padFirstByte(c, target, sl, tl);
  return substituted ? kSubstituted : kOk;
}

unsigned sbcsToUtf16(const HostTable& t, const PairContext& c, const unsigned char* source, unsigned char* target,
                     std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const bool be = !littleEndianForSbcsToUtf16(c.targetCcsid);
  const unsigned char* map = t.sbcsMap;
  const std::uint16_t sub = be16(map);
  const std::uint64_t even = tl & ~std::uint64_t(1);
  const std::uint64_t fits = 2 * sl <= even ? sl : even / 2;
  bool substituted = false;
  for (std::uint64_t i = 0; i < fits; ++i) {
    const unsigned char b = source[i];
    const unsigned char* e = map + 2 * b;
    if (be) {
      target[2 * i] = e[0];
      target[2 * i + 1] = e[1];
    } else {
      target[2 * i] = e[1];
      target[2 * i + 1] = e[0];
    }
    if (be16(e) == sub && b != 0) {
      countSubstitution(d, i);
      substituted = true;
    }
  }
  // What did not fit is still examined, so the count covers the whole source.
  for (std::uint64_t i = fits; i < sl; ++i) {
    if (be16(map + 2 * source[i]) == sub && source[i] != 0) countSubstitution(d, i);
  }
  d.requiredLength = 2 * sl;
  d.bytesRead = fits;
  d.bytesWritten = 2 * fits;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  if (fits < sl) return kTargetTooSmall;
  padPattern(c, target, 2 * sl, even);
  return substituted ? kSubstituted : kOk;
}

unsigned utf16ToSbcs(const HostTable& t, const PairContext& c, const unsigned char* source, unsigned char* target,
                     std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  const bool be = bigEndianUtf16(c.sourceCcsid);
  const unsigned char subByte = be16(t.sbcsMap + 2 * 0x20) == 0x0020 ? 0x7F : 0x3F;
  const SbcsReverse& rev = *t.reverse;
  FullPoint full;
  std::uint64_t i = 0;
  std::uint64_t w = 0;
  bool substituted = false;
  while (sl - i >= 2) {
    const std::uint16_t u = unitAt(source + i, be);
    std::uint64_t len = 2;
    std::uint16_t r = rev.find(u);
    if (r == SbcsReverse::kNone) {
      // Not in the map, or a surrogate: a high one takes its low partner along.
      if (isHighSurrogate(u) && sl - i >= 4 && isLowSurrogate(unitAt(source + i + 2, be))) len = 4;
      r = subByte;
      countSubstitution(d, i);
      substituted = true;
    }
    if (!full.reached && w < tl) {
      target[w] = static_cast<unsigned char>(r);
    } else {
      full.record(i, w);
      if (!d.measureOnOverflow) break;
    }
    ++w;
    i += len;
  }
  unsigned rc = finish(d, full, sl, w, substituted);
  if (!full.reached) padFirstByte(c, target, w, tl);
  return rc;
}

}  // namespace tqz::nls

// Single-byte pair conversions: single-byte (or a mixed text taken byte by
// byte) to single-byte, single-byte to UTF-16 and UTF-16 to single-byte.
#include <memory>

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

SbcsWide::SbcsWide(const unsigned char* units) : anySubstitution(false) {
  const std::uint16_t sub = be16(units);
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char* e = units + 2 * b;
    const unsigned char bigEndian[2] = {e[0], e[1]};
    const unsigned char littleEndian[2] = {e[1], e[0]};
    std::memcpy(&be[b], bigEndian, 2);
    std::memcpy(&le[b], littleEndian, 2);
    substitution[b] = b != 0 && be16(e) == sub;
    anySubstitution = anySubstitution || substitution[b];
  }
}

unsigned sbcsToUtf16(const HostTable& t, const PairContext& c, const unsigned char* source, unsigned char* target,
                     std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  std::unique_ptr<SbcsWide> local;
  const SbcsWide* wide = t.wide;
  if (wide == nullptr) {
    local = std::make_unique<SbcsWide>(t.sbcsMap);
    wide = local.get();
  }
  const std::uint16_t* units = littleEndianForSbcsToUtf16(c.targetCcsid) ? wide->le : wide->be;
  const std::uint64_t even = tl & ~std::uint64_t(1);
  const std::uint64_t fits = 2 * sl <= even ? sl : even / 2;
  std::uint64_t i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Four units per store: the loop is bound by stores, not by the lookups.
  for (; fits - i >= 4; i += 4) {
    const std::uint64_t v = std::uint64_t(units[source[i]]) | std::uint64_t(units[source[i + 1]]) << 16 |
                            std::uint64_t(units[source[i + 2]]) << 32 | std::uint64_t(units[source[i + 3]]) << 48;
    std::memcpy(target + 2 * i, &v, 8);
  }
#endif
  for (; i < fits; ++i) std::memcpy(target + 2 * i, &units[source[i]], 2);
  // The count covers the whole source, also what did not fit.
  bool substituted = false;
  if (wide->anySubstitution) {
    for (i = 0; i < sl; ++i) {
      if (wide->substitution[source[i]]) {
        countSubstitution(d, i);
        substituted = true;
      }
    }
  }
  d.requiredLength = 2 * sl;
  d.bytesRead = fits;
  d.bytesWritten = 2 * fits;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  if (fits < sl) return kTargetTooSmall;
  padPattern(c, target, 2 * sl, even);
  return substituted ? kSubstituted : kOk;
}

namespace {

// Converts units while every one is in the map and the target has room;
// returns at the first unit that needs more care.
template <bool BigEndian>
void fastUnits(const SbcsReverse& rev, const unsigned char* source, std::uint64_t sl, unsigned char* target,
               std::uint64_t tl, std::uint64_t& i, std::uint64_t& w) {
  std::uint64_t n = (sl - i) / 2;
  if (tl - w < n) n = tl - w;
  const unsigned char* s = source + i;
  unsigned char* t = target + w;
  std::uint64_t k = 0;
  for (; k < n; ++k) {
    const std::uint16_t u = BigEndian ? static_cast<std::uint16_t>(s[2 * k] << 8 | s[2 * k + 1])
                                      : static_cast<std::uint16_t>(s[2 * k + 1] << 8 | s[2 * k]);
    const std::uint16_t r = rev.find(u);
    if (r == SbcsReverse::kNone) break;
    t[k] = static_cast<unsigned char>(r);
  }
  i += 2 * k;
  w += k;
}

}  // namespace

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
    if (!full.reached) {
      if (be) fastUnits<true>(rev, source, sl, target, tl, i, w);
      else fastUnits<false>(rev, source, sl, target, tl, i, w);
      if (sl - i < 2) break;
    }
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

// Single-byte pair conversions: single-byte (or a mixed text taken byte by
// byte) to single-byte, single-byte to UTF-16 and UTF-16 to single-byte.
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
    high[b] = e[0];
    low[b] = e[1];
    substitution[b] = b != 0 && be16(e) == sub;
    anySubstitution = anySubstitution || substitution[b];
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TQZ_SBCS_BYTE_PERMUTE 1

namespace {

// Output byte k of a 64-byte store takes unit k / 2's first byte (even k)
// or its second (odd k); index bit 6 picks the second operand.
struct Interleave {
  alignas(64) unsigned char low[64];   // units 0..31
  alignas(64) unsigned char high[64];  // units 32..63
  constexpr Interleave() : low(), high() {
    for (int k = 0; k < 64; ++k) {
      low[k] = static_cast<unsigned char>((k & 1) * 64 + k / 2);
      high[k] = static_cast<unsigned char>((k & 1) * 64 + 32 + k / 2);
    }
  }
};
constexpr Interleave kInterleave;

// 64 source bytes a step where the processor has byte permutes over two
// registers: each half of the 256-entry map (first and second byte of every
// unit apart) is looked up by the low seven bits, the byte's top bit picks
// the half, and the two byte planes are interleaved into 64 units. Returns
// the bytes done (a multiple of 64, at most n).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint64_t permuteToUtf16(
    const unsigned char* first, const unsigned char* second, const unsigned char* source, unsigned char* target,
    std::uint64_t n) {
  const __m512i f0 = _mm512_loadu_si512(first), f1 = _mm512_loadu_si512(first + 64);
  const __m512i f2 = _mm512_loadu_si512(first + 128), f3 = _mm512_loadu_si512(first + 192);
  const __m512i s0 = _mm512_loadu_si512(second), s1 = _mm512_loadu_si512(second + 64);
  const __m512i s2 = _mm512_loadu_si512(second + 128), s3 = _mm512_loadu_si512(second + 192);
  const __m512i lowIdx = _mm512_load_si512(kInterleave.low), highIdx = _mm512_load_si512(kInterleave.high);
  std::uint64_t i = 0;
  for (; n - i >= 64; i += 64) {
    const __m512i x = _mm512_loadu_si512(source + i);
    const __mmask64 upper = _mm512_movepi8_mask(x);
    const __m512i a = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(f0, x, f1),
                                             _mm512_permutex2var_epi8(f2, x, f3));
    const __m512i b = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(s0, x, s1),
                                             _mm512_permutex2var_epi8(s2, x, s3));
    _mm512_storeu_si512(target + 2 * i, _mm512_permutex2var_epi8(a, lowIdx, b));
    _mm512_storeu_si512(target + 2 * i + 64, _mm512_permutex2var_epi8(a, highIdx, b));
  }
  return i;
}

bool canPermuteBytes() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  }();
  return yes;
}

}  // namespace
#endif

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
#if defined(TQZ_SBCS_BYTE_PERMUTE)
  if (fits >= 64 && canPermuteBytes()) {
    const bool little = units == wide->le;
    i = permuteToUtf16(little ? wide->low : wide->high, little ? wide->high : wide->low, source, target, fits);
  }
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight units a step in two independent stores of four: the loop is bound
  // by stores and loop overhead, not by the lookups.
  for (; fits - i >= 8; i += 8) {
    const unsigned char* p = source + i;
    const std::uint64_t lo = std::uint64_t(units[p[0]]) | std::uint64_t(units[p[1]]) << 16 |
                             std::uint64_t(units[p[2]]) << 32 | std::uint64_t(units[p[3]]) << 48;
    const std::uint64_t hi = std::uint64_t(units[p[4]]) | std::uint64_t(units[p[5]]) << 16 |
                             std::uint64_t(units[p[6]]) << 32 | std::uint64_t(units[p[7]]) << 48;
    std::memcpy(target + 2 * i, &lo, 8);
    std::memcpy(target + 2 * i + 8, &hi, 8);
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

// 128-bit arithmetic for short operands, with the same results and conditions
// as the general path wherever it is used.
#include "decimal/NvFast.hpp"

#include "decimal/NvWork.hpp"

#include <utility>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define TQZ_DEC_SSE2 1
#else
#define TQZ_DEC_SSE2 0
#endif

namespace tqz::dec {

namespace {

// Coefficients up to this many digits are held in 128-bit integers; sums and
// products up to kU128Digits digits are formed exactly.
constexpr int kShortDigits = 34;

constexpr uint64_t kTen19 = 10000000000000000000ull;

struct Short {
  u128 c;
  int nd;  // digits of c (1 for zero)
  int64_t e;
  bool neg;
};

constexpr u128 pow10Table(int k) {
  u128 v = 1;
  for (int i = 0; i < k; ++i) v *= 10;
  return v;
}

struct Pow10 {
  u128 v[40];
  constexpr Pow10() : v() {
    for (int i = 0; i < 40; ++i) v[i] = pow10Table(i);
  }
};
constexpr Pow10 kPow10;

// Digits of x below 10^39 (1 for zero).
int digitsOf(u128 x) {
  const uint64_t hi = static_cast<uint64_t>(x >> 64);
  const int hiBits = 128 - __builtin_clzll(hi | 1);
  const int loBits = 64 - __builtin_clzll(static_cast<uint64_t>(x) | 1);
  // Selected by a mask: which half holds the top bit is data, not a pattern
  // a branch predictor can learn.
  const int bits = loBits + ((hiBits - loBits) & -static_cast<int>(hi != 0));
  const int t = (bits * 1233) >> 12;
  return t == 0 ? 1 : t + (x >= kPow10.v[t] ? 1 : 0);
}

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the digit packing below assumes a little-endian machine"
#endif

// The first `count` (0..8) of eight digits at p, least significant first, as
// their value. A record always holds NURVAK_DIGITS units, so the eight bytes
// read lie inside it; those past the coefficient are masked off.
uint64_t eightDigits(const uint8_t* p, int64_t count) {
  if (count <= 0) return 0;
  uint64_t v;
  memcpy(&v, p, 8);
  if (count < 8) v &= (1ull << (count * 8)) - 1;
  // Each multiply adds every lane, scaled, to the lane above it (no lane
  // overflows: 99, 9999 and 99999999 at most), which then holds the pair.
  v = ((v * (10 + (1ull << 8))) >> 8) & 0x00FF00FF00FF00FFull;
  v = ((v * (100 + (1ull << 16))) >> 16) & 0x0000FFFF0000FFFFull;
  return (v * (10000 + (1ull << 32))) >> 32;
}

// The eight digits of v (below 10^8), least significant first, as bytes.
uint64_t eightBytes(uint64_t v) {
  // Splitting a lane x into x % d below and x / d in the lane above is
  // x + (x / d) * (2^w - d).
  const uint64_t hi4 = v / 10000;
  uint64_t x = v + hi4 * ((1ull << 32) - 10000);                  // two 4-digit lanes
  const uint64_t h = ((x * 10486) >> 20) & 0x000000FF000000FFull;  // lane / 100
  x += h * ((1ull << 16) - 100);                                   // four 2-digit lanes
  const uint64_t t = ((x * 103) >> 10) & 0x000F000F000F000Full;    // lane / 10
  return x + t * ((1ull << 8) - 10);
}

static_assert(NURVAK_DIGITS >= 34, "the short paths read and write 34 units");

bool loadShort(const Nurvak* n, Short& s) {
  const int64_t nd = n->digits;
  if ((n->bits & NURVAK_SPECIAL) || nd > kShortDigits || nd < 1) return false;
  const uint8_t* u = n->units;
  const uint64_t low = eightDigits(u, nd) + eightDigits(u + 8, nd - 8) * 100000000ull;
  if (nd <= 16) {
    s.c = low;
  } else {
    const uint64_t high = eightDigits(u + 16, nd - 16) + eightDigits(u + 24, nd - 24) * 100000000ull;
    const uint64_t top = (nd > 32 ? u[32] : 0) + (nd > 33 ? u[33] * 10u : 0);
    s.c = (static_cast<u128>(top) * 10000000000000000ull + high) * 10000000000000000ull + low;
  }
  s.nd = digitsOf(s.c);
  s.e = n->exponent;
  s.neg = (n->bits & NURVAK_NEG) != 0;
  return true;
}

// q = x / d and r = x % d when the quotient fits 64 bits (x < d * 2^64).
void divide64(u128 x, uint64_t d, uint64_t& q, uint64_t& r) {
#if defined(__x86_64__)
  uint64_t lo = static_cast<uint64_t>(x), hi = static_cast<uint64_t>(x >> 64);
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
#else
  q = static_cast<uint64_t>(x / d);
  r = static_cast<uint64_t>(x % d);
#endif
}

void divideU128(u128 x, u128 d, u128& q, u128& r) {
  if ((d >> 64) == 0 && (x >> 64) < d) {
    uint64_t q64, r64;
    divide64(x, static_cast<uint64_t>(d), q64, r64);
    q = q64;
    r = r64;
    return;
  }
  q = x / d;
  r = x - q * d;
}

// The 256-bit product of x and y (each below 2^127), least significant limb first.
void multiplyWide(u128 x, u128 y, uint64_t* out) {
  const uint64_t x0 = static_cast<uint64_t>(x), x1 = static_cast<uint64_t>(x >> 64);
  const uint64_t y0 = static_cast<uint64_t>(y), y1 = static_cast<uint64_t>(y >> 64);
  const u128 p00 = static_cast<u128>(x0) * y0, p01 = static_cast<u128>(x0) * y1;
  const u128 p10 = static_cast<u128>(x1) * y0, p11 = static_cast<u128>(x1) * y1;
  const u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
  const u128 high = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
  out[0] = static_cast<uint64_t>(p00);
  out[1] = static_cast<uint64_t>(mid);
  out[2] = static_cast<uint64_t>(high);
  out[3] = static_cast<uint64_t>(high >> 64);
}

// (hi * 2^64 + lo) / 10^19 with its remainder, hi < 10^19, by the
// precomputed reciprocal (10^19 already has its top bit set).
constexpr uint64_t kTen19Reciprocal = static_cast<uint64_t>(~static_cast<u128>(0) / kTen19);
uint64_t divideTen19(uint64_t hi, uint64_t lo, uint64_t& rem) {
  const u128 est = static_cast<u128>(kTen19Reciprocal) * hi + ((static_cast<u128>(hi) << 64) | lo);
  uint64_t q = static_cast<uint64_t>(est >> 64) + 1;
  uint64_t r = lo - q * kTen19;
  if (r > static_cast<uint64_t>(est)) {
    --q;
    r += kTen19;
  }
  if (r >= kTen19) {
    ++q;
    r -= kTen19;
  }
  rem = r;
  return q;
}

// Writes the digits of q (below 10^34), least significant first, filling
// whole groups of eight units (zeros above the value) up to the 34th.
void putDigits(u128 q, uint8_t* out, int nd) {
  uint64_t low = static_cast<uint64_t>(q), top = 0;
  if (nd > 16) {
    constexpr uint64_t kTen16 = 10000000000000000ull;
    divide64(q, kTen16, top, low);
  }
  uint64_t bytes[4];
  bytes[0] = eightBytes(low % 100000000);
  bytes[1] = eightBytes(low / 100000000);
  memcpy(out, bytes, 16);
  if (nd <= 16) return;
  bytes[2] = eightBytes(top % 100000000);
  top /= 100000000;
  bytes[3] = eightBytes(top % 100000000);
  memcpy(out + 16, bytes + 2, 16);
  top /= 100000000;
  out[32] = static_cast<uint8_t>(top % 10);
  out[33] = static_cast<uint8_t>(top / 10);
}

bool contextFits(const decContext* set) {
  return set->digits <= kShortDigits && set->digits >= 1 && set->round <= ROUND_FLOOR &&
         set->round >= ROUND_CEILING;
}

// Residue of a dropped part r against half of its unit, with `sticky` for a
// non-zero part below r: 0 none, 1 or 3 below half, 5 half, 6 or 7 above.
int residueOf(u128 r, u128 half, int sticky) {
  return r == 0 ? sticky : r < half ? 3 : r == half ? 5 + sticky : 7;
}

// Whether a coefficient whose lowest 64 bits are q goes up one unit under the
// context's mode, for the residue of what was dropped (as residueOf gives it).
inline bool roundsUp(enum rounding mode, int residue, bool neg, uint64_t q) {
  const bool any = residue != 0, over = residue > 5, half = residue == 5;
  switch (mode) {
    case ROUND_CEILING: return any & !neg;
    case ROUND_UP: return any;
    case ROUND_HALF_UP: return over | half;
    case ROUND_HALF_EVEN: return over | (half & ((q & 1) != 0));
    case ROUND_HALF_DOWN: return over;
    case ROUND_DOWN: return false;
    case ROUND_FLOOR: return any & neg;
  }
  return false;
}

// Adds conditions to the context; only a trapped one needs the call that
// raises the signal.
inline void addStatus(decContext* set, uint32_t status) {
  if (status == 0) return;
  if (status & set->traps)
    decContextSetStatus(set, status);
  else
    set->status |= status;
}

// The powers of ten that fit a word, 10^0 to 10^19.
struct Pow10Word {
  uint64_t v[20];
  constexpr Pow10Word() : v() {
    uint64_t x = 1;
    for (int i = 0; i < 20; ++i, x *= 10) v[i] = x;
  }
};
constexpr Pow10Word kPow10Word;

// Digits of x (1 for zero): x | 1 never crosses a power of ten.
inline int wordDigits(uint64_t x) {
  x |= 1;
  const int t = ((64 - __builtin_clzll(x)) * 1233) >> 12;
  return t + (x >= kPow10Word.v[t] ? 1 : 0);
}

#if TQZ_DEC_SSE2
// A vector constant the compiler cannot see into: it would otherwise turn a
// multiply by a small constant into a longer run of shifts and adds.
inline __m128i opaque(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The sixteen digits of v (below 10^16), least significant first, as bytes:
// split in halves, quarters, pairs and digits, each part x / d landing in the
// lane above x % d.
inline __m128i sixteenBytes(uint64_t v) {
  const uint64_t high = v / 100000000, low = v - high * 100000000;
  const __m128i x = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  // By 10^4 (x * ceil(2^45 / 10^4) >> 45 is exact below 2^32): four 32-bit lanes.
  const __m128i h4 =
      _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i fours = _mm_or_si128(_mm_sub_epi32(x, _mm_mul_epu32(h4, _mm_set1_epi32(10000))),
                                     _mm_slli_epi64(h4, 32));
  // By 100 ((x * 5243) >> 19 below 10^4): eight 16-bit lanes.
  const __m128i h2 = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i hundred = opaque(_mm_set1_epi16(100));
  const __m128i twos =
      _mm_or_si128(_mm_sub_epi16(fours, _mm_mullo_epi16(h2, hundred)), _mm_slli_epi32(h2, 16));
  // By 10 ((x * 6554) >> 16 below 100): x + (x / 10) * (256 - 10) is x % 10
  // in the low byte and x / 10 in the high one.
  const __m128i h1 = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
  return _mm_add_epi16(twos, _mm_mullo_epi16(h1, opaque(_mm_set1_epi16(246))));
}
#endif

// Writes the digits of q (below 10^19), least significant first, in whole
// groups of eight units. Each group is stored on its own: one wide copy of
// groups just built on the stack would wait for them to leave it.
inline void putWordDigits(uint64_t q, uint8_t* out, int nd) {
  const uint64_t low16 = nd > 16 ? q % 10000000000000000ull : q;
#if TQZ_DEC_SSE2
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sixteenBytes(low16));
#else
  const uint64_t b0 = eightBytes(low16 % 100000000), b1 = eightBytes(low16 / 100000000);
  memcpy(out, &b0, 8);
  memcpy(out + 8, &b1, 8);
#endif
  if (nd > 16) {
    const uint64_t b2 = eightBytes(q / 10000000000000000ull);
    memcpy(out + 16, &b2, 8);
  }
}

// Powers of ten and digit writing for either width of coefficient.
inline u128 pow10Of(u128, int n) { return kPow10.v[n]; }
inline uint64_t pow10Of(uint64_t, int n) { return kPow10Word.v[n]; }
inline void putCoefficient(u128 q, uint8_t* out, int nd) { putDigits(q, out, nd); }
inline void putCoefficient(uint64_t q, uint8_t* out, int nd) { putWordDigits(q, out, nd); }

// Writes q * 10^e (q of nd digits, in 128 bits or in a word), one unit
// higher when `up`; `inexact` when what was dropped was not zero, `shortened`
// when digits were dropped at all.
template <class Coefficient>
inline bool storeRounded(Nurvak* res, Coefficient q, int nd, int64_t e, bool neg, bool up,
                         bool inexact, bool shortened, decContext* set) {
  const int64_t p = set->digits;
  // Before rounding the number must be normal.
  if (e + nd - 1 < set->emin) return false;
  q += up;
  if (q == pow10Of(Coefficient(), nd)) {
    // All nines rounded up: 10^nd, kept as nd digits with the exponent one higher.
    q = pow10Of(Coefficient(), nd - 1);
    ++e;
  }
  if (e + nd - 1 > set->emax || e > static_cast<int64_t>(set->emax) - p + 1) return false;
  putCoefficient(q, res->units, nd);
  res->digits = nd;
  res->exponent = static_cast<int32_t>(e);
  res->bits = neg ? NURVAK_NEG : 0;
  addStatus(set, (inexact ? DEC_INEXACT | DEC_ROUNDED : 0) | (shortened ? DEC_ROUNDED : 0));
  return true;
}

// storeRounded for the residue of what was dropped (as residueOf gives it).
template <class Coefficient>
inline bool storeResidue(Nurvak* res, Coefficient q, int nd, int64_t e, bool neg, int residue,
                         bool shortened, decContext* set) {
  return storeRounded(res, q, nd, e, neg,
                      roundsUp(set->round, residue, neg, static_cast<uint64_t>(q)),
                      residue != 0, shortened, set);
}

// Rounds the exact value x * 10^e (plus a sticky non-zero remainder below it
// when `sticky`) to the context and writes it; false when the result would
// need the subnormal, overflow or clamp rules or the mode is unknown.
bool storeShort(Nurvak* res, u128 x, int64_t e, bool neg, bool sticky, decContext* set) {
  if (!contextFits(set)) return false;
  const int p = set->digits;
  const int nd = digitsOf(x);
  if (nd <= p) return storeResidue(res, x, nd, e, neg, sticky ? 1 : 0, false, set);
  const int k = nd - p;
  u128 q, r;
  divideU128(x, kPow10.v[k], q, r);
  return storeResidue(res, q, p, e + k, neg, residueOf(r, kPow10.v[k] >> 1, sticky), true, set);
}

// Rounds and writes the exact value limbs * 10^e (limbs a 256-bit integer,
// least significant limb first, below 10^38 * 2^128; they are overwritten).
bool storeWide(Nurvak* res, uint64_t* limbs, int64_t e, bool neg, decContext* set) {
  if (!contextFits(set)) return false;
  // The value in base 10^19: hi * 10^38 + mid * 10^19 + low, hi < 10^31.
  uint64_t low = 0, mid = 0;
  for (int i = 3; i >= 0; --i) limbs[i] = divideTen19(low, limbs[i], low);
  for (int i = 3; i >= 0; --i) limbs[i] = divideTen19(mid, limbs[i], mid);
  const u128 hi = (static_cast<u128>(limbs[1]) << 64) | limbs[0];
  if (hi == 0) return storeShort(res, static_cast<u128>(mid) * kTen19 + low, e, neg, false, set);
  const int p = set->digits;
  const int k = digitsOf(hi) + 38 - p;  // digits dropped, at least 5
  u128 q, r;
  int residue;
  if (k <= 19) {
    const uint64_t unit = static_cast<uint64_t>(kPow10.v[k]);
    q = (hi * kTen19 + mid) * kPow10.v[19 - k] + low / unit;
    residue = residueOf(low % unit, unit / 2, 0);
  } else if (k <= 38) {
    const uint64_t unit = static_cast<uint64_t>(kPow10.v[k - 19]);
    q = hi * kPow10.v[38 - k] + mid / unit;
    residue = residueOf(mid % unit, unit / 2, low != 0);
  } else {
    divideU128(hi, kPow10.v[k - 38], q, r);
    residue = residueOf(r, kPow10.v[k - 38] >> 1, (mid | low) != 0);
  }
  return storeResidue(res, q, p, e + k, neg, residue, true, set);
}

// a + b (signed) with either aligned coefficient past 38 digits, in 256 bits.
bool wideAdd(Nurvak* res, const Short& a, const Short& b, int64_t da, int64_t db, int64_t e,
             decContext* set) {
  uint64_t x[4], y[4];
  multiplyWide(a.c, kPow10.v[da], x);
  multiplyWide(b.c, kPow10.v[db], y);
  bool neg = a.neg;
  if (a.neg != b.neg) {
    int i = 3;
    while (i >= 0 && x[i] == y[i]) --i;
    if (i < 0) return false;  // the sign rules of zero sums
    if (x[i] < y[i]) {
      for (int j = 0; j < 4; ++j) std::swap(x[j], y[j]);
      neg = b.neg;
    }
    uint64_t borrow = 0;
    for (int j = 0; j < 4; ++j) {
      const uint64_t d = x[j] - y[j] - borrow;
      borrow = (x[j] < y[j]) || (x[j] - y[j] < borrow);
      x[j] = d;
    }
  } else {
    uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
      const u128 t = static_cast<u128>(x[j]) + y[j] + carry;
      x[j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
  }
  return storeWide(res, x, e, neg, set);
}

// The 64-bit path: coefficients and context precision of at most 19 digits,
// the common case of 16-digit values. Aligned sums and products are formed in
// one 128-bit step and rounded with a single 128-by-64-bit division, with the
// same limits and conditions as the 128-bit path below it, to which it leaves
// anything else.
constexpr int kWordDigits = 19;

// Finite, with 1 to 19 digits and no leading zero, so that its digit count is
// known before its value: the word path counts no digits on its way to the
// division. (A record with leading zeros takes the longer paths.)
inline bool wordOperand(const Nurvak* n) {
  const int32_t nd = n->digits;
  return (n->bits & NURVAK_SPECIAL) == 0 &&
         static_cast<uint32_t>(nd) - 1 < static_cast<uint32_t>(kWordDigits) &&
         (n->units[nd - 1] != 0 || nd == 1);
}

inline bool contextFitsWord(const decContext* set) {
  return static_cast<uint32_t>(set->digits) - 1 < static_cast<uint32_t>(kWordDigits) &&
         static_cast<uint32_t>(set->round) <= static_cast<uint32_t>(ROUND_FLOOR);
}

#if TQZ_DEC_SSE2
// Units 0 to 15 of a record, those past its digits zeroed: a window on a run
// of sixteen all-ones bytes and sixteen zero bytes.
alignas(16) constexpr uint8_t kUnitMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline __m128i lowUnits(const Nurvak* n) {
  const int nd = n->digits < 16 ? n->digits : 16;
  return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n->units)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUnitMask + 16 - nd)));
}
#endif

// The coefficients of two word operands. Both are read together, sixteen
// digits of each in one vector pass where the processor has one.
inline void loadWords(const Nurvak* a, const Nurvak* b, uint64_t& ca, uint64_t& cb) {
#if TQZ_DEC_SSE2
  // Digits to pairs to groups of four to groups of eight. A pair of units
  // read as a 16-bit lane is low + 256 * high, so low + 10 * high is that
  // less 246 * high; then multiply-adds of neighbouring lanes (no lane
  // overflows: 99, 9999 and 99999999 at most).
  const __m128i ua = lowUnits(a), ub = lowUnits(b);
  const __m128i m246 = opaque(_mm_set1_epi16(246));
  const __m128i hundreds = _mm_set1_epi32(0x00640001);
  const __m128i tenThousands = _mm_set1_epi32(0x27100001);
  const __m128i pa = _mm_sub_epi16(ua, _mm_mullo_epi16(_mm_srli_epi16(ua, 8), m246));
  const __m128i pb = _mm_sub_epi16(ub, _mm_mullo_epi16(_mm_srli_epi16(ub, 8), m246));
  const __m128i eights = _mm_madd_epi16(
      _mm_packs_epi32(_mm_madd_epi16(pa, hundreds), _mm_madd_epi16(pb, hundreds)), tenThousands);
  // a's low and high eight digits, then b's: high * 10^8 + low in each half.
  const __m128i both =
      _mm_add_epi64(_mm_and_si128(eights, _mm_set1_epi64x(0xFFFFFFFF)),
                    _mm_mul_epu32(_mm_srli_epi64(eights, 32), _mm_set1_epi64x(100000000)));
  // Digits past sixteen (rare) are added from the word above, kept apart so
  // that the vector result goes straight to registers.
  const uint64_t aTop = a->digits > 16 ? eightDigits(a->units + 16, a->digits - 16) : 0;
  const uint64_t bTop = b->digits > 16 ? eightDigits(b->units + 16, b->digits - 16) : 0;
  ca = static_cast<uint64_t>(_mm_cvtsi128_si64(both)) + aTop * 10000000000000000ull;
  cb = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both))) +
       bTop * 10000000000000000ull;
#else
  ca = eightDigits(a->units, a->digits) + eightDigits(a->units + 8, a->digits - 8) * 100000000ull;
  cb = eightDigits(b->units, b->digits) + eightDigits(b->units + 8, b->digits - 8) * 100000000ull;
  if (a->digits > 16) ca += eightDigits(a->units + 16, a->digits - 16) * 10000000000000000ull;
  if (b->digits > 16) cb += eightDigits(b->units + 16, b->digits - 16) * 10000000000000000ull;
#endif
}

// Whether both operands and the context suit the word path.
inline bool wordOperands(const Nurvak* lhs, const Nurvak* rhs, const decContext* set) {
  return contextFitsWord(set) && wordOperand(lhs) && wordOperand(rhs);
}

// Writes q (below 10^p) * 10^e rounded by what was dropped below it: r
// against half of its unit (r below twice that), with `sticky` for a
// non-zero part below r. The rules of roundsUp, taken straight from r
// without branches on the data (only on the mode, which a context rarely
// changes).
inline bool storeWordRounded(Nurvak* res, uint64_t q, int64_t e, bool neg, uint64_t r,
                             uint64_t half, bool sticky, decContext* set) {
  const bool any = (r != 0) | sticky;
  bool up = false;
  switch (set->round) {
    case ROUND_CEILING: up = any & !neg; break;
    case ROUND_UP: up = any; break;
    case ROUND_HALF_UP: up = r >= half; break;
    // More than half, or exactly half with sticky (or odd) adding a unit.
    case ROUND_HALF_EVEN: up = r + (sticky | (q & 1)) > half; break;
    case ROUND_HALF_DOWN: up = r + sticky > half; break;
    case ROUND_DOWN: break;
    case ROUND_FLOOR: up = any & neg; break;
  }
  return storeRounded(res, q, set->digits, e, neg, up, any, true, set);
}

// Rounds the exact value x * 10^e (x of nd digits, below 10^38) to a
// precision of at most 19 digits, so that the kept digits always fit a word,
// and writes it.
__attribute__((always_inline)) inline bool storeWord(Nurvak* res, u128 x, int nd, int64_t e,
                                                     bool neg, decContext* set) {
  const int p = set->digits;
  if (nd <= p)
    return storeRounded(res, static_cast<uint64_t>(x), nd, e, neg, false, false, false, set);
  const int k = nd - p;
  int last = k;  // digits dropped by the last division
  bool sticky = false;
  if (k > kWordDigits) {
    // By 10^19 first, whose remainder only counts as sticky.
    uint64_t high, low;
    divide64(x, kPow10Word.v[kWordDigits], high, low);
    sticky = low != 0;
    x = high;
    last -= kWordDigits;
  }
  uint64_t q, r;
  divide64(x, kPow10Word.v[last], q, r);  // q below 10^p
  return storeWordRounded(res, q, e + k, neg, r, kPow10Word.v[last] / 2, sticky, set);
}

inline bool addWord(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, bool negate,
                    decContext* set) {
  if (!wordOperands(lhs, rhs, set)) return false;
  const int64_t ea = lhs->exponent, eb = rhs->exponent;
  // No stand-in for a far smaller operand is needed here: both fit 128 bits
  // exactly once aligned, and rounding the exact sum gives what rounding the
  // stand-in's sum gives (the two differ only below the rounding digit's
  // half-unit, and both are non-zero there).
  const int64_t e = ea < eb ? ea : eb;
  const int64_t da = ea - e, db = eb - e;
  if (da > kWordDigits || db > kWordDigits) return false;
  uint64_t ca, cb;
  loadWords(lhs, rhs, ca, cb);
  const bool na = (lhs->bits & NURVAK_NEG) != 0;
  const bool nb = ((rhs->bits & NURVAK_NEG) != 0) != negate;
  const u128 x = static_cast<u128>(ca) * kPow10Word.v[da];
  const u128 y = static_cast<u128>(cb) * kPow10Word.v[db];
  u128 sum;
  bool neg = na;
  int nd;
  if (na == nb) {
    // Non-zero operands: the longer aligned one has m digits, the sum m or
    // m + 1; m is known from the records before either value is.
    sum = x + y;
    const int ma = lhs->digits + static_cast<int>(da), mb = rhs->digits + static_cast<int>(db);
    const int m = ma > mb ? ma : mb;
    nd = m + (sum >= kPow10.v[m] ? 1 : 0);
    if (ca == 0 || cb == 0) nd = digitsOf(sum);
  } else {
    // Both are below 10^38 < 2^127: a difference below zero shows in the top
    // bit and is negated back, without a branch on the magnitudes.
    sum = x - y;
    const u128 below = -(sum >> 127);
    sum = (sum ^ below) - below;
    neg = na != (below != 0);
    nd = digitsOf(sum);
  }
  if (sum == 0) return false;  // the sign rules of zero sums
  return storeWord(res, sum, nd, e, neg, set);
}

inline bool multiplyWord(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  if (!wordOperands(lhs, rhs, set)) return false;
  uint64_t ca, cb;
  loadWords(lhs, rhs, ca, cb);
  const int64_t e = static_cast<int64_t>(lhs->exponent) + rhs->exponent;
  const bool neg = ((lhs->bits ^ rhs->bits) & NURVAK_NEG) != 0;
  const u128 product = static_cast<u128>(ca) * cb;
  // Operands of m and n digits have a product of m + n - 1 or m + n digits.
  const int m = lhs->digits + rhs->digits - 1;
  const int nd = product == 0 ? 1 : m + (product >= kPow10.v[m] ? 1 : 0);
  return storeWord(res, product, nd, e, neg, set);
}

inline bool divideWord(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  if (!wordOperands(lhs, rhs, set)) return false;
  uint64_t ca, cb;
  loadWords(lhs, rhs, ca, cb);
  if (ca == 0 || cb == 0) return false;
  const int nda = lhs->digits, ndb = rhs->digits;
  // A quotient of exactly p + 1 digits, a * 10^k / b: one more power of ten
  // when a's leading digits are below b's.
  const bool lower =
      static_cast<u128>(ca) * kPow10Word.v[ndb] < static_cast<u128>(cb) * kPow10Word.v[nda];
  const int64_t k0 = static_cast<int64_t>(set->digits) + ndb - nda, k = k0 + (lower ? 1 : 0);
  if (k < 0 || nda + k > kU128Digits) return false;
  u128 x;
  if (k0 >= 0 && k0 < kWordDigits) {
    // Both candidates from powers known before the comparison, one picked
    // after it.
    const u128 x0 = static_cast<u128>(ca) * kPow10Word.v[k0];
    const u128 x1 = static_cast<u128>(ca) * kPow10Word.v[k0 + 1];
    x = lower ? x1 : x0;
  } else {
    x = k <= kWordDigits ? static_cast<u128>(ca) * kPow10Word.v[k]
                         : static_cast<u128>(ca * kPow10Word.v[k - kWordDigits]) *
                               kPow10Word.v[kWordDigits];
  }
  if (static_cast<uint64_t>(x >> 64) >= cb) return false;  // a quotient past 64 bits
  uint64_t q, rem;
  divide64(x, cb, q, rem);
  const int64_t ideal = static_cast<int64_t>(lhs->exponent) - rhs->exponent;
  int64_t e = ideal - k;
  const bool neg = ((lhs->bits ^ rhs->bits) & NURVAK_NEG) != 0;
  if (rem == 0) {
    while (e < ideal && q % 10 == 0) {
      q /= 10;
      ++e;
    }
    return storeWord(res, q, wordDigits(q), e, neg, set);
  }
  // Inexact: the last of the p + 1 digits and the non-zero remainder below
  // it decide.
  const uint64_t kept = q / 10, last = q - kept * 10;
  return storeWordRounded(res, kept, e + 1, neg, last, 5, true, set);
}

__attribute__((noinline)) bool shortAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                        bool negate, decContext* set) {
  Short a, b;
  if (!loadShort(lhs, a) || !loadShort(rhs, b)) return false;
  b.neg = b.neg != negate;
  if (a.c != 0 && b.c != 0) {
    // An operand wholly below the rounding digit of any result is stood in by
    // a single digit just below that point, as the general path does.
    Short& big = a.e + a.nd >= b.e + b.nd ? a : b;
    Short& small = &big == &a ? b : a;
    int64_t low = big.e + big.nd - 1 - set->digits;
    if (big.e < low) low = big.e;
    if (small.e + small.nd - 1 < low - 1) {
      small.c = 1;
      small.nd = 1;
      small.e = low - 2;
    }
  }
  const int64_t e = a.e < b.e ? a.e : b.e;
  const int64_t da = a.e - e, db = b.e - e;
  if (a.nd + da > kU128Digits || b.nd + db > kU128Digits) {
    if (da > kU128Digits || db > kU128Digits) return false;
    return wideAdd(res, a, b, da, db, e, set);
  }
  const u128 x = a.c * kPow10.v[da];
  const u128 y = b.c * kPow10.v[db];
  u128 sum;
  bool neg = a.neg;
  if (a.neg == b.neg) {
    sum = x + y;
  } else if (x >= y) {
    sum = x - y;
  } else {
    sum = y - x;
    neg = b.neg;
  }
  if (sum == 0) return false;  // the sign rules of zero sums
  return storeShort(res, sum, e, neg, false, set);
}

__attribute__((noinline)) bool shortMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                             decContext* set) {
  Short a, b;
  if (!loadShort(lhs, a) || !loadShort(rhs, b)) return false;
  const int64_t e = a.e + b.e;
  const bool neg = a.neg != b.neg;
  if (a.nd + b.nd <= kU128Digits) return storeShort(res, a.c * b.c, e, neg, false, set);
  if (!contextFits(set)) return false;
  uint64_t limbs[4];
  multiplyWide(a.c, b.c, limbs);
  return storeWide(res, limbs, e, neg, set);
}

__attribute__((noinline)) bool shortDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                           decContext* set) {
  Short a, b;
  if (!loadShort(lhs, a) || !loadShort(rhs, b) || a.c == 0 || b.c == 0) return false;
  const int64_t p = set->digits;
  if (p > kShortDigits) return false;
  // A quotient of p + 1 digits at least: a * 10^k / b.
  int64_t k = p + b.nd - a.nd + 1;
  if (k < 0) k = 0;
  if (a.nd + k > kU128Digits) return false;
  const u128 x = a.c * kPow10.v[k];
  u128 q, rem;
  divideU128(x, b.c, q, rem);
  const int64_t ideal = a.e - b.e;
  int64_t e = ideal - k;
  if (rem == 0) {
    while (e < ideal && q % 10 == 0) {
      q /= 10;
      ++e;
    }
  }
  return storeShort(res, q, e, a.neg != b.neg, rem != 0, set);
}

// The 128-bit paths and then the general ones, behind a call of their own so
// that the word path pays for no stack frame it does not use.
__attribute__((noinline)) Nurvak* addLong(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                          decContext* set, bool negate) {
  if (shortAdd(res, lhs, rhs, negate, set)) return res;
  return generalAdd(res, lhs, rhs, set, negate);
}

__attribute__((noinline)) Nurvak* multiplyLong(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                               decContext* set) {
  if (shortMultiply(res, lhs, rhs, set)) return res;
  return generalMultiply(res, lhs, rhs, set);
}

__attribute__((noinline)) Nurvak* divideLong(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                             decContext* set) {
  if (shortDivide(res, lhs, rhs, set)) return res;
  return generalDivide(res, lhs, rhs, set);
}

}  // namespace

Nurvak* addNumbers(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set,
                   bool negate) {
  if (addWord(res, lhs, rhs, negate, set)) return res;
  return addLong(res, lhs, rhs, set, negate);
}

Nurvak* multiplyNumbers(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  if (multiplyWord(res, lhs, rhs, set)) return res;
  return multiplyLong(res, lhs, rhs, set);
}

Nurvak* divideNumbers(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  if (divideWord(res, lhs, rhs, set)) return res;
  return divideLong(res, lhs, rhs, set);
}

}  // namespace tqz::dec

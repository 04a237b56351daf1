// 128-bit arithmetic for short operands, with the same results and conditions
// as the general path wherever it is used.
#include "decimal/NvFast.hpp"

#include "decimal/NvWork.hpp"

namespace tqz::dec {

namespace {

// Coefficients up to this many digits are held in 128-bit integers; sums and
// products up to kU128Digits digits are formed exactly.
constexpr int kShortDigits = 34;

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
  const int bits = hi ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(x) | 1);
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
  v = (v & 0x00FF00FF00FF00FFull) + ((v >> 8) & 0x00FF00FF00FF00FFull) * 10;
  v = (v & 0x0000FFFF0000FFFFull) + ((v >> 16) & 0x0000FFFF0000FFFFull) * 100;
  return (v & 0xFFFFFFFFull) + (v >> 32) * 10000;
}

// The eight digits of v (below 10^8), least significant first, as bytes.
uint64_t eightBytes(uint64_t v) {
  const uint64_t hi4 = v / 10000;
  uint64_t x = (v - hi4 * 10000) | (hi4 << 32);                  // two 4-digit lanes
  const uint64_t h = ((x * 10486) >> 20) & 0x000000FF000000FFull;  // lane / 100
  x = (x - h * 100) | (h << 16);                                   // four 2-digit lanes
  const uint64_t t = ((x * 103) >> 10) & 0x000F000F000F000Full;    // lane / 10
  return (x - t * 10) | (t << 8);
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

// Rounds the exact value x * 10^e (plus a sticky non-zero remainder below it
// when `sticky`) to the context and writes it; false when the result would
// need the subnormal, overflow or clamp rules or the mode is unknown.
bool storeShort(Nurvak* res, u128 x, int64_t e, bool neg, bool sticky, decContext* set) {
  const int64_t p = set->digits;
  if (p > kShortDigits || p < 1 || set->round > ROUND_FLOOR || set->round < ROUND_CEILING)
    return false;
  int nd = digitsOf(x);
  uint32_t status = 0;
  int residue = sticky ? 1 : 0;
  u128 q = x;
  if (nd > p) {
    const int k = nd - static_cast<int>(p);
    u128 r;
    divideU128(x, kPow10.v[k], q, r);
    const u128 half = kPow10.v[k] >> 1;
    if (r != 0) residue = r < half ? 3 : r == half ? 5 + residue : 7;
    nd = static_cast<int>(p);
    e += k;
    status |= DEC_ROUNDED;
  }
  if (residue != 0) status |= DEC_ROUNDED;
  // Before rounding the number must be normal.
  if (e + nd - 1 < set->emin) return false;
  if (residue != 0) {
    status |= DEC_INEXACT;
    bool up = false;
    switch (set->round) {
      case ROUND_CEILING: up = !neg; break;
      case ROUND_UP: up = true; break;
      case ROUND_HALF_UP: up = residue >= 5; break;
      case ROUND_HALF_EVEN: up = residue > 5 || (residue == 5 && (static_cast<unsigned>(q) & 1)); break;
      case ROUND_HALF_DOWN: up = residue > 5; break;
      case ROUND_DOWN: break;
      case ROUND_FLOOR: up = neg; break;
    }
    if (up && ++q == kPow10.v[nd]) {
      // All nines: 10^nd, kept as nd digits with the exponent one higher.
      q = kPow10.v[nd - 1];
      ++e;
    }
  }
  if (e + nd - 1 > set->emax || e > static_cast<int64_t>(set->emax) - p + 1) return false;
  putDigits(q, res->units, nd);
  res->digits = nd;
  res->exponent = static_cast<int32_t>(e);
  res->bits = neg ? NURVAK_NEG : 0;
  if (status) decContextSetStatus(set, status);
  return true;
}

}  // namespace

bool fastAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, bool negate, decContext* set) {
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
  if (a.nd + da > kU128Digits || b.nd + db > kU128Digits) return false;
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

bool fastMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  Short a, b;
  if (!loadShort(lhs, a) || !loadShort(rhs, b) || a.nd + b.nd > kU128Digits) return false;
  return storeShort(res, a.c * b.c, a.e + b.e, a.neg != b.neg, false, set);
}

bool fastDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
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

}  // namespace tqz::dec

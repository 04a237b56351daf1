// 128-bit arithmetic for short operands, with the same results and conditions
// as the general path wherever it is used.
#include "decimal/NvFast.hpp"

#include "decimal/NvWork.hpp"

namespace tqz::dec {

namespace {

constexpr int kShortDigits = 19;

struct Short {
  uint64_t c;
  int64_t e;
  bool neg;
};

bool loadShort(const Nurvak* n, Short& s) {
  if ((n->bits & NURVAK_SPECIAL) || n->digits > kShortDigits) return false;
  // Two digits a step keeps the multiply chain short.
  uint64_t v = 0;
  int32_t i = n->digits;
  if (i & 1) v = n->units[--i];
  while (i > 0) {
    v = v * 100 + n->units[i - 1] * 10u + n->units[i - 2];
    i -= 2;
  }
  s.c = v;
  s.e = n->exponent;
  s.neg = (n->bits & NURVAK_NEG) != 0;
  return true;
}

constexpr u128 pow10Table(int k) {
  u128 v = 1;
  for (int i = 0; i < k; ++i) v *= 10;
  return v;
}

struct Pow10 {
  u128 v[39];
  constexpr Pow10() : v() {
    for (int i = 0; i < 39; ++i) v[i] = pow10Table(i);
  }
};
constexpr Pow10 kPow10;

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

// Writes the digits of v, least significant first; `width` digits at least.
int putDigits(uint64_t v, uint8_t* out, int width) {
  int n = 0;
  while (v >= 100) {
    const unsigned pair = static_cast<unsigned>(v % 100);
    v /= 100;
    out[n++] = static_cast<uint8_t>(pair % 10);
    out[n++] = static_cast<uint8_t>(pair / 10);
  }
  out[n++] = static_cast<uint8_t>(v % 10);
  if (v >= 10) out[n++] = static_cast<uint8_t>(v / 10);
  while (n < width) out[n++] = 0;
  return n;
}

// Digits of x (below 10^38), least significant first, no leading zeros.
int toDigits(u128 x, uint8_t* out) {
  const uint64_t hi = static_cast<uint64_t>(x >> 64);
  if (hi == 0) return putDigits(static_cast<uint64_t>(x), out, 0);
  constexpr uint64_t kTen19 = 10000000000000000000ull;
  uint64_t top, low;
  divide64(x, kTen19, top, low);
  int n = putDigits(low, out, 19);
  if (top) n = 19 + putDigits(top, out + 19, 0);
  while (n > 1 && out[n - 1] == 0) --n;
  return n;
}

// Rounds the exact value x * 10^e (plus a sticky non-zero remainder below it
// when `sticky`) to the context and writes it; false when the result would
// need the subnormal, overflow or clamp rules or the mode is unknown.
bool storeShort(Nurvak* res, u128 x, int64_t e, bool neg, bool sticky, decContext* set) {
  const int64_t p = set->digits;
  if (p > kShortDigits || set->round > ROUND_FLOOR || set->round < ROUND_CEILING) return false;
  uint8_t buf[40];
  int nd = toDigits(x, buf);
  uint8_t* kept = buf;
  uint32_t status = 0;
  int residue = sticky ? 1 : 0;
  if (nd > p) {
    const int k = nd - static_cast<int>(p);
    for (int i = 0; i + 1 < k && residue == 0; ++i) residue = buf[i] != 0;
    const int first = buf[k - 1];
    residue = first > 5 ? 7 : first == 5 ? 5 + residue : first > 0 ? 3 : residue;
    kept = buf + k;
    nd = static_cast<int>(p);
    e += k;
  }
  if (residue != 0 || kept != buf) status |= DEC_ROUNDED;
  // Before rounding the number must be normal.
  if (e + nd - 1 < set->emin) return false;
  if (residue != 0) {
    status |= DEC_INEXACT;
    bool up = false;
    switch (set->round) {
      case ROUND_CEILING: up = !neg; break;
      case ROUND_UP: up = true; break;
      case ROUND_HALF_UP: up = residue >= 5; break;
      case ROUND_HALF_EVEN: up = residue > 5 || (residue == 5 && (kept[0] & 1)); break;
      case ROUND_HALF_DOWN: up = residue > 5; break;
      case ROUND_DOWN: break;
      case ROUND_FLOOR: up = neg; break;
    }
    if (up) {
      int i = 0;
      while (i < nd && kept[i] == 9) kept[i++] = 0;
      if (i < nd) {
        ++kept[i];
      } else {
        // All nines: 10^nd, kept as nd digits with the exponent one higher.
        kept[nd - 1] = 1;
        ++e;
      }
    }
  }
  if (e + nd - 1 > set->emax || e > static_cast<int64_t>(set->emax) - p + 1) return false;
  memcpy(res->units, kept, static_cast<size_t>(nd));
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
  const int64_t e = a.e < b.e ? a.e : b.e;
  const int64_t da = a.e - e, db = b.e - e;
  if (da > kShortDigits || db > kShortDigits) return false;
  const u128 x = static_cast<u128>(a.c) * kPow10.v[da];
  const u128 y = static_cast<u128>(b.c) * kPow10.v[db];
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
  if (!loadShort(lhs, a) || !loadShort(rhs, b)) return false;
  return storeShort(res, static_cast<u128>(a.c) * b.c, a.e + b.e, a.neg != b.neg, false, set);
}

bool fastDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  Short a, b;
  if (!loadShort(lhs, a) || !loadShort(rhs, b) || a.c == 0 || b.c == 0) return false;
  const int64_t p = set->digits;
  if (p > kShortDigits - 2) return false;
  // A quotient of p + 1 digits at least: a * 10^k / b.
  int64_t k = p + rhs->digits - lhs->digits + 1;
  if (k < 0) k = 0;
  if (lhs->digits + k > 38) return false;
  const u128 x = static_cast<u128>(a.c) * kPow10.v[k];
  if ((x >> 64) >= b.c) return false;
  uint64_t q, rem;
  divide64(x, b.c, q, rem);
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

// Moving numbers between the records and the working form; the entry and exit
// steps every operation shares.
#include "decimal/NvWork.hpp"

namespace tqz::dec {

// Establishes what the other routines rely on: at least one digit, even for a record with a count
// of zero, and no leading zeros.
void load(Work& w, const Nurvak* n) {
  w.bits = n->bits;
  w.exp = n->exponent;
  int32_t len = n->digits > 0 ? n->digits : 1;
  w.d.assign(n->units, static_cast<size_t>(len));
  if (len > 1 && w.d[len - 1] == 0) digitsTrimLeading(w.d);
}

// The exponent is narrowed to 32 bits here, so it must already be in range, and n must have room
// for one unit per coefficient digit.
void store(Nurvak* n, const Work& w) {
  n->bits = w.bits;
  n->exponent = static_cast<int32_t>(w.exp);
  n->digits = static_cast<int32_t>(w.d.size());
  memcpy(n->units, w.d.data(), w.d.size());
}

namespace {
// The largest power of ten that fits 64 bits; any 19-digit number fits too, which is why the
// 128-bit conversions split there.
constexpr uint64_t kTen19 = 10000000000000000000ull;
uint64_t digitsToU64(const uint8_t* d, size_t n) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = v * 10 + d[i];
  return v;
}
}  // namespace

u128 toU128(const Work& w) {
  const size_t n = w.d.size();
  if (n <= 19) return digitsToU64(w.d.data(), n);
  return static_cast<u128>(digitsToU64(w.d.data() + 19, n - 19)) * kTen19 +
         digitsToU64(w.d.data(), 19);
}

// For v below 10^38 the quotient by 10^19 has at most 19 digits and fits 64 bits, so only one
// 128-bit division is needed.
void setDigitsU128(Digits& d, u128 v) {
  d.clear();
  uint64_t high = 0, low;
  bool pad = false;
  if (v >> 64) {
    high = static_cast<uint64_t>(v / kTen19);
    low = static_cast<uint64_t>(v - static_cast<u128>(high) * kTen19);
    pad = true;
  } else {
    low = static_cast<uint64_t>(v);
  }
  if (pad) {
    // The low half is written as exactly 19 digits, zeros included, because the high digits have
    // to start at position 19.
    for (int i = 0; i < 19; ++i) {
      d.push_back(static_cast<uint8_t>(low % 10));
      low /= 10;
    }
    low = high;
  }
  do {
    d.push_back(static_cast<uint8_t>(low % 10));
    low /= 10;
  } while (low);
  if (pad) digitsTrimLeading(d);
}

// Whole factors of 10^19 are taken first and the table covers the remaining 0 to 18: k = 25 is
// 10^19 times 10^6. Beyond k = 38 the product no longer fits 128 bits.
u128 pow10U128(int64_t k) {
  u128 v = 1;
  while (k >= 19) {
    v *= kTen19;
    k -= 19;
  }
  static const uint64_t small[19] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull,
      1000000ull, 10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
      1000000000000ull, 10000000000000ull, 100000000000000ull, 1000000000000000ull,
      10000000000000000ull, 100000000000000000ull, 1000000000000000000ull};
  return v * small[k];
}

void setZeroWork(Work& w) {
  w.bits = 0;
  w.exp = 0;
  w.d.clear();
  w.d.push_back(0);
}

void setU64(Work& w, uint64_t v) {
  w.bits = 0;
  w.exp = 0;
  w.d.clear();
  // The loop body runs before the test, so zero still yields one digit.
  do {
    w.d.push_back(static_cast<uint8_t>(v % 10));
    v /= 10;
  } while (v);
}

void setLimbs(Work& w, const Limbs& v) { bigToDigits(w.d, v); }

void toLimbs(Limbs& r, const Work& w) { bigFromDigits(r, w.d.data(), w.d.size()); }

void setNaN(Work& w) {
  setZeroWork(w);
  w.bits = NURVAK_NAN;
}

void setInfinity(Work& w, bool neg) {
  setZeroWork(w);
  w.bits = static_cast<uint8_t>(NURVAK_INF | (neg ? NURVAK_NEG : 0));
}

// Zeros are counted first and removed in one move, and the last digit is kept. With maxExp 2,
// 12000 with exponent 0 becomes 120 with exponent 2.
void trimTo(Work& w, int64_t maxExp) {
  if (w.special()) return;
  if (w.zero()) return;
  size_t n = 0;
  while (n + 1 < w.d.size() && w.d[n] == 0 && w.exp + static_cast<int64_t>(n) < maxExp) ++n;
  if (n == 0) return;
  memmove(w.d.data(), w.d.data() + n, w.d.size() - n);
  w.d.resize(w.d.size() - n);
  w.exp += static_cast<int64_t>(n);
}

// Only the coefficient changes; to keep the value, the caller must lower the exponent by k itself.
// Zero is left alone, since padding it would create leading zeros.
void shiftToMost(Work& w, int64_t k) {
  if (k <= 0 || w.zero()) return;
  size_t old = w.d.size();
  w.d.resize(old + static_cast<size_t>(k));
  memmove(w.d.data() + k, w.d.data(), old);
  memset(w.d.data(), 0, static_cast<size_t>(k));
}

namespace {
// A propagated payload keeps at most the precision's digits (one fewer under
// the clamp rule), the least significant ones.
void fitPayload(Work& r, const decContext* set) {
  if (!set) return;
  int64_t room = static_cast<int64_t>(set->digits) - (set->clamp ? 1 : 0);
  // Precision 1 under the clamp rule would leave no room, but a coefficient needs at least one
  // digit.
  if (room < 1) room = 1;
  if (r.len() > room) {
    r.d.resize(static_cast<size_t>(room));
    // The cut can expose zeros at the top: 1005 cut to two digits is 05 and becomes 5.
    digitsTrimLeading(r.d);
  }
}
}  // namespace

bool nanOperands(Work& r, const Nurvak* lhs, const Nurvak* rhs, uint32_t& status,
                 const decContext* set) {
  // A signalling NaN wins over a quiet one, lhs over rhs.
  for (uint8_t kind : {NURVAK_SNAN, NURVAK_NAN}) {
    const Nurvak* pick = nullptr;
    if (lhs && (lhs->bits & kind))
      pick = lhs;
    else if (rhs && (rhs->bits & kind))
      pick = rhs;
    if (!pick) continue;
    load(r, pick);
    // The result is a quiet NaN even when the operand signals, with its sign and payload kept.
    r.bits = static_cast<uint8_t>((r.bits & NURVAK_NEG) | NURVAK_NAN);
    r.exp = 0;
    fitPayload(r, set);
    // The mark tells complete() to keep this payload rather than replace it with a plain NaN.
    if (kind == NURVAK_SNAN) status |= DEC_INVALID_OPERATION | kSNaNMark;
    return true;
  }
  return false;
}

// The result is written only after the operation body has finished with its operands, so in
// operations that load them into working form res may be one of them.
Nurvak* complete(Nurvak* res, Work& r, decContext* set, uint32_t status) {
  if ((status & DEC_NAN_GROUP) && !(status & kSNaNMark)) setNaN(r);
  if (status & DEC_INSUFFICIENT_STORAGE) setNaN(r);
  store(res, r);
  // The mark is internal and must be cleared before the status reaches the context.
  status &= ~kSNaNMark;
  if (status) decContextSetStatus(set, status);
  return res;
}

int32_t decGetInt(const Work& w) {
  if (w.zero()) return 0;
  int64_t first = 0;  // index of the lowest digit of the integer part
  if (w.exp < 0) {
    // A nonzero number with all its digits after the point is below one, so it cannot be an
    // integer.
    if (-w.exp >= w.len()) return kNotInteger;
    // Digits after the point are allowed if they are zeros: 2.00 gives 2, while 2.5 is not an
    // integer.
    for (int64_t i = 0; i < -w.exp; ++i)
      if (w.d[i] != 0) return kNotInteger;
    first = -w.exp;
  }
  int64_t intDigits = w.len() - first + (w.exp > 0 ? w.exp : 0);
  // At most ten digits remain after this test, so v cannot overflow and the loop that multiplies
  // by ten stays short.
  if (intDigits > 10) return kIntOutOfRange;
  int64_t v = 0;
  for (int64_t i = w.len(); i-- > first;) v = v * 10 + w.d[i];
  for (int64_t i = 0; i < w.exp; ++i) v *= 10;
  if (w.neg()) v = -v;
  // Both limits lie inside the int32_t range and above the two marker values, so a real result
  // cannot be mistaken for one of them.
  if (v > 999999999 || v < -1999999997) return kIntOutOfRange;
  return static_cast<int32_t>(v);
}

namespace {
int compareMagnitude(const Work& a, const Work& b) {
  if (a.inf() || b.inf()) {
    if (a.inf() && b.inf()) return 0;
    return a.inf() ? 1 : -1;
  }
  bool az = a.zero(), bz = b.zero();
  if (az || bz) {
    if (az && bz) return 0;
    return az ? -1 : 1;
  }
  // Coefficients have no leading zeros, so differing adjusted exponents settle the order without
  // looking at digits.
  if (a.adj() != b.adj()) return a.adj() < b.adj() ? -1 : 1;
  int64_t la = a.len(), lb = b.len();
  int64_t n = la > lb ? la : lb;
  // Digits are compared from the top, with the shorter coefficient padded by zeros, so 12 and 12.0
  // compare equal without shifting either one.
  for (int64_t k = 1; k <= n; ++k) {
    int da = k <= la ? a.d[la - k] : 0;
    int db = k <= lb ? b.d[lb - k] : 0;
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}
}  // namespace

int decCompare(const Work& a, const Work& b, bool absOnly) {
  if (absOnly) return compareMagnitude(a, b);
  // Zero counts as sign 0 whatever its sign bit, so -0 equals 0.
  int sa = a.zero() ? 0 : (a.neg() ? -1 : 1);
  int sb = b.zero() ? 0 : (b.neg() ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  int m = compareMagnitude(a, b);
  // Of two negative numbers the one with the larger magnitude is the smaller, so the result is
  // reversed.
  return sa < 0 ? -m : m;
}

}  // namespace tqz::dec

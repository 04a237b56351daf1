// Limb arithmetic beneath multiplication, division, square root and the
// mathematical functions.
#include "decimal/NvBig.hpp"


namespace tqz::dec {

namespace {
// Computes with unsigned whole numbers held as limbs of nine decimal digits, least significant
// limb first. Zero is the empty vector and the top limb is never zero; the operations rely on this
// form in their inputs and restore it with normalize, which is what lets bigCmp go by size first.
// Addition, subtraction, multiplication and division build their results in locals and move them
// out last, so a result may be the same object as an operand. Shifts by powers of ten move whole
// limbs and multiply or divide only for the remaining digits.
constexpr uint32_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                 100000, 1000000, 10000000, 100000000, 1000000000};

void normalize(Limbs& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}
}  // namespace

// Each thread has its own limit, and 0 means none. A test sets it through the returned reference.
size_t& allocationLimitForTesting() {
  static thread_local size_t limit = 0;
  return limit;
}

// Exceeding the test limit looks the same to callers as a failed malloc. The memory comes from
// malloc, so it must be released with free.
void* allocateBytes(size_t bytes) {
  size_t limit = allocationLimitForTesting();
  if (limit != 0 && bytes > limit) throw std::bad_alloc();
  void* p = malloc(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void bigFromDigits(Limbs& r, const uint8_t* d, size_t n) {
  r.clear();
  r.reserve(n / 9 + 1);
  for (size_t i = 0; i < n; i += 9) {
    uint32_t v = 0;
    size_t top = i + 9 < n ? i + 9 : n;
    // Digits also come least significant first, so each group is read from its top: 3, 2, 1
    // becomes 123.
    for (size_t k = top; k > i; --k) v = v * 10 + d[k - 1];
    r.push_back(v);
  }
  normalize(r);
}

void bigToDigits(Digits& r, const Limbs& a) {
  r.clear();
  if (a.empty()) {
    r.push_back(0);
    return;
  }
  r.reserve(a.size() * 9);
  for (size_t i = 0; i < a.size(); ++i) {
    uint32_t v = a[i];
    // Limbs below the top must give all nine digits, zeros included: the limbs 5 and 1 stand for
    // 1000000005. The top limb stops at its last significant digit.
    if (i + 1 < a.size()) {
      for (int k = 0; k < 9; ++k) {
        r.push_back(static_cast<uint8_t>(v % 10));
        v /= 10;
      }
    } else {
      while (v) {
        r.push_back(static_cast<uint8_t>(v % 10));
        v /= 10;
      }
    }
  }
}

void bigFromU64(Limbs& r, uint64_t v) {
  r.clear();
  while (v) {
    r.push_back(static_cast<uint32_t>(v % kLimbBase));
    v /= kLimbBase;
  }
}

bool bigIsZero(const Limbs& a) { return a.empty(); }
// The base is even, so the lowest limb alone decides.
bool bigIsOdd(const Limbs& a) { return !a.empty() && (a[0] & 1); }

int bigCmp(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void bigAdd(Limbs& r, const Limbs& a, const Limbs& b) {
  const Limbs& x = a.size() >= b.size() ? a : b;
  const Limbs& y = a.size() >= b.size() ? b : a;
  Limbs out;
  out.resize(x.size() + 1);
  uint32_t carry = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // Two limbs and a carry stay below twice the base, which fits in 32 bits.
    uint32_t s = x[i] + (i < y.size() ? y[i] : 0) + carry;
    carry = s >= kLimbBase;
    out[i] = carry ? s - kLimbBase : s;
  }
  out[x.size()] = carry;
  normalize(out);
  r = std::move(out);
}

// Needs a >= b. A borrow left after the top limb is dropped, so a larger b would give a wrong
// number and no error.
void bigSub(Limbs& r, const Limbs& a, const Limbs& b) {
  Limbs out;
  out.resize(a.size());
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int64_t s = static_cast<int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
    borrow = s < 0;
    out[i] = static_cast<uint32_t>(borrow ? s + kLimbBase : s);
  }
  normalize(out);
  r = std::move(out);
}

void bigMulSmall(Limbs& a, uint32_t m) {
  uint64_t carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t p = static_cast<uint64_t>(a[i]) * m + carry;
    a[i] = static_cast<uint32_t>(p % kLimbBase);
    carry = p / kLimbBase;
  }
  // With a multiplier above the base the last carry can exceed one limb, hence the loop.
  while (carry) {
    a.push_back(static_cast<uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
  normalize(a);
}

void bigAddSmall(Limbs& a, uint32_t v) {
  uint64_t carry = v;
  for (size_t i = 0; i < a.size() && carry; ++i) {
    uint64_t s = a[i] + carry;
    a[i] = static_cast<uint32_t>(s % kLimbBase);
    carry = s / kLimbBase;
  }
  if (carry) a.push_back(static_cast<uint32_t>(carry));
}

// Divides in place from the top limb down and returns the remainder. As rem stays below d, every
// quotient limb fits below the base; d must not be 0.
uint32_t bigDivSmall(Limbs& a, uint32_t d) {
  uint64_t rem = 0;
  for (size_t i = a.size(); i-- > 0;) {
    uint64_t cur = rem * kLimbBase + a[i];
    a[i] = static_cast<uint32_t>(cur / d);
    rem = cur % d;
  }
  normalize(a);
  return static_cast<uint32_t>(rem);
}

void bigMul(Limbs& r, const Limbs& a, const Limbs& b) {
  if (a.empty() || b.empty()) {
    r.clear();
    return;
  }
  Limbs out;
  out.resize(a.size() + b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    uint64_t ai = a[i];
    if (ai == 0) continue;
    for (size_t j = 0; j < b.size(); ++j) {
      // At most base squared minus 1, even with all limbs at their maximum, so 64 bits are enough.
      uint64_t cur = out[i + j] + ai * b[j] + carry;
      out[i + j] = static_cast<uint32_t>(cur % kLimbBase);
      carry = cur / kLimbBase;
    }
    size_t k = i + b.size();
    while (carry) {
      uint64_t cur = out[k] + carry;
      out[k] = static_cast<uint32_t>(cur % kLimbBase);
      carry = cur / kLimbBase;
      ++k;
    }
  }
  normalize(out);
  r = std::move(out);
}

// Long division by limbs; b must not be zero, and q and r must be different objects.
void bigDivMod(Limbs& q, Limbs& r, const Limbs& a, const Limbs& b) {
  if (bigCmp(a, b) < 0) {
    // The copy is taken before q is cleared, because q may be the same object as a.
    Limbs rem = a;
    q.clear();
    r = std::move(rem);
    return;
  }
  if (b.size() == 1) {
    Limbs quo = a;
    uint32_t rem = bigDivSmall(quo, b[0]);
    q = std::move(quo);
    bigFromU64(r, rem);
    return;
  }
  const size_t n = b.size();
  // Scaling both numbers brings the divisor's top limb to at least half the base, which keeps the
  // estimated quotient limbs close. A top limb of 3 gives f = 250000000. The quotient is not
  // changed by this; the remainder is, and is divided by f at the end.
  const uint32_t f = kLimbBase / (b.back() + 1);
  Limbs u = a;
  Limbs v = b;
  bigMulSmall(v, f);
  bigMulSmall(u, f);
  while (u.size() < a.size() + 1) u.push_back(0);
  const size_t m = u.size() - n - 1;
  Limbs quo;
  quo.resize(m + 1);
  const uint64_t vTop = v[n - 1];
  const uint64_t vNext = v[n - 2];
  for (size_t j = m + 1; j-- > 0;) {
    uint64_t num = static_cast<uint64_t>(u[j + n]) * kLimbBase + u[j + n - 1];
    uint64_t qhat = num / vTop;
    uint64_t rhat = num % vTop;
    // The estimate from the two top limbs can be too large; checking it against the divisor's
    // second limb leaves it at most one too high.
    while (qhat >= kLimbBase || qhat * vNext > rhat * kLimbBase + u[j + n - 2]) {
      --qhat;
      rhat += vTop;
      if (rhat >= kLimbBase) break;
    }
    int64_t borrow = 0;
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t p = qhat * v[i] + carry;
      carry = p / kLimbBase;
      int64_t t = static_cast<int64_t>(u[i + j]) - static_cast<int64_t>(p % kLimbBase) - borrow;
      borrow = t < 0;
      u[i + j] = static_cast<uint32_t>(borrow ? t + kLimbBase : t);
    }
    int64_t t = static_cast<int64_t>(u[j + n]) - static_cast<int64_t>(carry) - borrow;
    // A negative top means the estimate was still one too high: the divisor is added back once,
    // and its carry cancels the negative top.
    if (t < 0) {
      --qhat;
      uint64_t c = 0;
      for (size_t i = 0; i < n; ++i) {
        uint64_t s = static_cast<uint64_t>(u[i + j]) + v[i] + c;
        u[i + j] = static_cast<uint32_t>(s % kLimbBase);
        c = s / kLimbBase;
      }
      t += static_cast<int64_t>(c);
    }
    u[j + n] = static_cast<uint32_t>(t);
    quo[j] = static_cast<uint32_t>(qhat);
  }
  normalize(quo);
  u.resize(n);
  normalize(u);
  bigDivSmall(u, f);
  q = std::move(quo);
  r = std::move(u);
}

void bigMulPow10(Limbs& a, uint64_t k) {
  // Zero must return early, or the shift would give it zero limbs and break the empty form.
  if (a.empty() || k == 0) return;
  uint64_t whole = k / 9;
  uint32_t part = static_cast<uint32_t>(k % 9);
  // For k = 20 the number is multiplied by 100 here and then moved up two limbs.
  if (part) bigMulSmall(a, kPow10[part]);
  if (whole) {
    size_t old = a.size();
    a.resize(old + whole);
    memmove(a.data() + whole, a.data(), old * sizeof(uint32_t));
    memset(a.data(), 0, whole * sizeof(uint32_t));
  }
}

void bigPow10(Limbs& r, uint64_t k) {
  bigFromU64(r, 1);
  bigMulPow10(r, k);
}

// Drops the k lowest digits and tells whether one of them was not zero. For 12000000005 and k =
// 10, the limb 5 goes, 12 becomes 1, and the result is true.
bool bigDivPow10(Limbs& a, uint64_t k) {
  if (k == 0) return false;
  uint64_t whole = k / 9;
  uint32_t part = static_cast<uint32_t>(k % 9);
  bool lost = false;
  // The whole number is shifted out, so something is lost unless it was zero already.
  if (whole >= a.size()) {
    lost = !a.empty();
    a.clear();
    return lost;
  }
  for (size_t i = 0; i < whole; ++i) lost |= a[i] != 0;
  if (whole) {
    memmove(a.data(), a.data() + whole, (a.size() - whole) * sizeof(uint32_t));
    a.resize(a.size() - whole);
  }
  if (part) lost |= bigDivSmall(a, kPow10[part]) != 0;
  return lost;
}

uint64_t bigDigitCount(const Limbs& a) {
  // Zero counts as one digit, matching the single 0 that bigToDigits writes.
  if (a.empty()) return 1;
  uint32_t top = a.back();
  uint64_t n = 0;
  while (top) {
    ++n;
    top /= 10;
  }
  return (a.size() - 1) * 9 + n;
}

void bigIsqrt(Limbs& r, const Limbs& a) {
  if (a.empty()) {
    r.clear();
    return;
  }
  // Start above the root and come down with Newton's step.
  Limbs x;
  // The start must lie above the root for the steps to fall towards it. For a = 10 it is 10,
  // followed by 5 and 3; the next step gives 3 again, which ends the loop with the root rounded
  // down.
  bigPow10(x, (bigDigitCount(a) + 1) / 2);
  Limbs q, rem, y;
  for (;;) {
    bigDivMod(q, rem, a, x);
    bigAdd(y, x, q);
    bigDivSmall(y, 2);
    if (bigCmp(y, x) >= 0) break;
    x = y;
  }
  r = std::move(x);
}

// Unlike limbs, digits keep a single 0 for zero, and an empty vector is given one.
void digitsTrimLeading(Digits& d) {
  size_t n = d.size();
  while (n > 1 && d[n - 1] == 0) --n;
  d.resize(n);
  if (n == 0) d.push_back(0);
}

}  // namespace tqz::dec

// Power (integer exponents by repeated squaring, others through exp and ln)
// and square root.
#include <math.h>

#include "decimal/NvArith.hpp"
#include "decimal/NvMath.hpp"

using namespace tqz::dec;

namespace {

// Rounds to `digits` digits half-even without any exponent limit; true when
// something non-zero was dropped.
bool roundUnbounded(Work& w, int64_t digits) {
  int residue = 0;
  uint32_t st = 0;
  decSetCoeff(w, digits, residue, st);
  // Half-even: up when the dropped part is above half, or exactly half with an odd units digit,
  // which is d[0].
  if (residue > 5 || (residue == 5 && (w.d[0] & 1))) {
    size_t i = 0;
    for (; i < w.d.size() && w.d[i] == 9; ++i) w.d[i] = 0;
    // All nines have turned to zeros, so 999 becomes 100 with the exponent raised by one and the
    // length unchanged.
    if (i == w.d.size()) {
      w.d.back() = 1;
      w.exp += 1;
    } else {
      ++w.d[i];
    }
  }
  return residue != 0;
}

// acc = base^m by repeated squaring, every step rounded half-even to `work`
// digits; true when any step dropped a non-zero digit.
bool powerSteps(Work& acc, const Work& base, uint64_t m, int64_t work) {
  // Finds the highest set bit, so m must not be zero. Starting acc at base accounts for that bit:
  // m = 13 (1101) then passes through the powers 2, 3, 6, 12, 13.
  int top = 63;
  while (!((m >> top) & 1)) --top;
  acc = base;
  bool inexact = false;
  Work prod;
  for (int bit = top - 1; bit >= 0; --bit) {
    multiplyExact(prod, acc, acc);
    inexact |= roundUnbounded(prod, work);
    acc = std::move(prod);
    if ((m >> bit) & 1) {
      multiplyExact(prod, acc, base);
      inexact |= roundUnbounded(prod, work);
      acc = std::move(prod);
    }
  }
  return inexact;
}

// 1 / acc to at least `digits` digits: quotient and whether a remainder was left.
bool reciprocal(Work& r, const Work& acc, int64_t digits) {
  // acc is below 10^len, so the quotient has at least digits + 2 digits: acc = 8 with digits = 3
  // gives 100000 / 8 = 12500, exponent -5. acc must not be zero.
  const int64_t k = digits + acc.len() + 1;
  Limbs one, y, q, rem;
  bigPow10(one, static_cast<uint64_t>(k));
  toLimbs(y, acc);
  bigDivMod(q, rem, one, y);
  setLimbs(r, q);
  r.exp = -k - acc.exp;
  return !bigIsZero(rem);
}

void powerInteger(Work& r, const Work& a, int64_t n, const decContext* set, uint32_t& status) {
  const bool neg = a.neg() && (n & 1);
  const uint64_t m = static_cast<uint64_t>(n < 0 ? -n : n);
  const int64_t p = set->digits;
  int64_t ndig = 0;
  for (uint64_t t = m; t; t /= 10) ++ndig;
  if (p + ndig + 2 >= 999999998) {
    status |= DEC_INVALID_OPERATION;
    return;
  }
  Work base = a;
  base.bits = 0;
  Work acc;
  // A power of modest length is computed exactly, so that its one rounding
  // (or the reciprocal's) is correct; a longer one with guard digits, more of
  // them until its rounding is decided.
  const int64_t exactLen = a.len() * static_cast<int64_t>(m);
  const bool exactFeasible = exactLen <= 2 * p + 400;
  for (int64_t extra = 6;; extra *= 2) {
    const int64_t work = exactFeasible ? exactLen + 1 : p + ndig + extra;
    const bool inexact = powerSteps(acc, base, m, work);
    if (!inexact) {
      if (n > 0) {
        r = std::move(acc);
        r.bits = neg ? NURVAK_NEG : 0;
        finish(r, set, 0, status);
        return;
      }
      const bool remainder = reciprocal(r, acc, p);
      r.bits = neg ? NURVAK_NEG : 0;
      // An exact reciprocal aims for the exponent -acc.exp, while an inexact one keeps its digits
      // and passes residue 1 so that finish knows something follows them.
      if (!remainder) trimTo(r, -acc.exp);
      finish(r, set, remainder ? 1 : 0, status);
      return;
    }
    Work approx;
    if (n > 0)
      approx = std::move(acc);
    else
      reciprocal(approx, acc, work);
    Limbs c;
    toLimbs(c, approx);
    int residue = 0;
    bool forced = false;
    const int64_t slack = 4;  // up to 2 x 64 half-unit step errors
    if (decideRounding(r, residue, c, approx.exp, p, slack, extra > 4 * p + 200, forced)) {
      r.bits = neg ? NURVAK_NEG : 0;
      // Set here because a forced decision can leave residue 0 although powerSteps dropped
      // non-zero digits.
      status |= DEC_INEXACT | DEC_ROUNDED;
      finish(r, set, residue, status);
      return;
    }
  }
}

void paddedOne(Work& r, const decContext* set, uint32_t& status) {
  setU64(r, 1);
  shiftToMost(r, static_cast<int64_t>(set->digits) - 1);
  r.exp = 1 - static_cast<int64_t>(set->digits);
  finish(r, set, 0, status);
  status |= DEC_INEXACT | DEC_ROUNDED;
}

void powerGeneral(Work& r, const Work& a, const Work& b, const decContext* set, uint32_t& status) {
  if (!mathLimits(set, &a, &b, status)) return;
  Work one;
  setU64(one, 1);
  if (decCompare(a, one, false) == 0) {
    paddedOne(r, set, status);
    return;
  }
  // Results far beyond any exponent range need no computation.
  const double la = approxLog10(a);
  const double lnA = la * log(10.0);
  // The floor avoids log10(0) when a is so near 1 that its logarithm vanishes as a double. The
  // shortcut below then does not apply, since the sign of lnA is unknown.
  const double lt = approxLog10(b) + log10(fabs(lnA) > 0 ? fabs(lnA) : 1e-300);
  const bool tPositive = (lnA > 0) != b.neg();
  // lt estimates log10 |b ln a|. Above 7.5 the exponent of e exceeds 3 x 10^7, while the limits
  // checked above keep representable results below about 5 x 10^6.
  if (lnA != 0 && lt > 7.5) {
    setBeyondRange(r, tPositive, false, set, status);
    return;
  }
  const int64_t intDigits = b.adj() >= 0 ? b.adj() + 1 : 0;
  roundApproximation(r, set, status, [&](int64_t w, Limbs& c, int64_t& e, bool& neg) {
    // Multiplying by b magnifies the error of ln a by up to 10^intDigits, so f grows with it: b =
    // 250.5 adds 3 digits.
    const int64_t f = w + 9 + 8 + intDigits + 2;
    Fx l, bf, t;
    lnOf(l, a, f, false);
    fxFromWork(bf, b, f);
    fxMul(t, bf, l, f);
    expApprox(t, f, c, e);
    neg = false;
  });
}

// Parity of an integral number.
bool isOddIntegral(const Work& b) {
  if (b.exp > 0) return false;
  // The units digit sits above the fraction zeros: 123.0 is 1230 with exponent -1, so d[1] = 3
  // decides.
  int64_t pos = -b.exp;
  return pos < b.len() && (b.d[pos] & 1);
}

void powerWork(Work& r, const Work& a, const Work& b, const decContext* set, uint32_t& status) {
  const int32_t n = b.special() ? kNotInteger : decGetInt(b);
  const bool integral = n != kNotInteger;
  const bool odd = integral && (n == kIntOutOfRange ? isOddIntegral(b) : (n & 1));
  if (b.zero()) {
    if (a.zero()) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    setU64(r, 1);
    finish(r, set, 0, status);
    return;
  }
  if (a.inf()) {
    if (a.neg() && !integral) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    const bool neg = a.neg() && odd;
    if (b.neg()) {
      setZeroWork(r);
      r.bits = neg ? NURVAK_NEG : 0;
    } else {
      setInfinity(r, neg);
    }
    return;
  }
  if (b.inf()) {
    if (a.neg() && !a.zero()) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    Work one;
    setU64(one, 1);
    int c = a.zero() ? -1 : decCompare(a, one, true);
    if (c == 0) {
      paddedOne(r, set, status);
      return;
    }
    // A base below 1 tends to zero for +Infinity and grows without bound for -Infinity; above 1
    // the two swap.
    if ((c < 0) != b.neg())
      setZeroWork(r);
    else
      setInfinity(r, false);
    return;
  }
  if (a.zero()) {
    const bool neg = a.neg() && odd;
    if (b.neg()) {
      setInfinity(r, neg);
    } else {
      setZeroWork(r);
      r.bits = neg ? NURVAK_NEG : 0;
    }
    return;
  }
  if (integral && n != kIntOutOfRange) {
    powerInteger(r, a, n, set, status);
    return;
  }
  // Integer exponents in range have already gone to powerInteger, so a negative base here has a
  // fractional or out-of-range exponent.
  if (a.neg()) {
    status |= DEC_INVALID_OPERATION;
    return;
  }
  if (!mathLimits(set, &a, &b, status)) return;
  Work one;
  setU64(one, 1);
  if (integral && decCompare(a, one, false) == 0) {
    // 1 to a huge integer power: exactly 1, rounded to the precision.
    setU64(r, 1);
    if (a.exp < 0) {
      int64_t pad = static_cast<int64_t>(set->digits) - 1;
      shiftToMost(r, pad);
      r.exp = -pad;
      status |= DEC_ROUNDED;
    }
    finish(r, set, 0, status);
    return;
  }
  powerGeneral(r, a, b, set, status);
}

void squareRootWork(Work& r, const Work& a, const decContext* set, uint32_t& status) {
  if (a.zero()) {
    r = a;
    // Halves the exponent rounding down, where plain division would round towards zero: -3 gives
    // -2, not -1.
    r.exp = a.exp >= 0 ? a.exp / 2 : -((-a.exp + 1) / 2);
    finish(r, set, 0, status);
    return;
  }
  if (a.neg()) {
    status |= DEC_INVALID_OPERATION;
    return;
  }
  if (a.inf()) {
    setInfinity(r, false);
    return;
  }
  const int64_t ideal = a.exp >= 0 ? a.exp / 2 : -((-a.exp + 1) / 2);
  Limbs c;
  toLimbs(c, a);
  int64_t e = a.exp;
  if (e & 1) {
    bigMulSmall(c, 10);
    e -= 1;
  }
  int64_t len = static_cast<int64_t>(bigDigitCount(c));
  // Chosen so that the root has digits + 2 digits: for 2 at 3 digits, k = 4 and the root of
  // 200000000 is 14142, exponent -4. The factor 10^2k keeps the halved exponent whole.
  int64_t k = static_cast<int64_t>(set->digits) + 2 - (len + 1) / 2;
  if (k < 0) k = 0;
  bigMulPow10(c, static_cast<uint64_t>(2 * k));
  Limbs root, sq;
  bigIsqrt(root, c);
  bigMul(sq, root, root);
  setLimbs(r, root);
  r.bits = 0;
  r.exp = e / 2 - k;
  if (bigCmp(sq, c) == 0) {
    trimTo(r, ideal);
    finish(r, set, 0, status);
  } else {
    finish(r, set, 1, status);
  }
}

}  // namespace

extern "C" {

Nurvak* NurvakPower(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t& status) {
    powerWork(r, a, b, set, status);
  });
}

Nurvak* NurvakSquareRoot(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    if (nanOperands(r, rhs, nullptr, status, set)) return;
    Work a;
    load(a, rhs);
    // The root is rounded half-even whatever mode the caller set; changing a copy leaves the
    // caller's context mode as it was.
    decContext he = *set;
    he.round = ROUND_HALF_EVEN;
    squareRootWork(r, a, &he, status);
  });
}

}  // extern "C"

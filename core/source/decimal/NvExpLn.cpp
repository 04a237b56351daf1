// exp, ln and log10: correctly rounded (half-even) approximations finished
// under the caller's precision and exponent range.
#include "decimal/NvArith.hpp"
#include "decimal/NvMath.hpp"

using namespace tqz::dec;

namespace tqz::dec {

// Digits of cancellation when ln is taken near 1: how far |x - 1| lies below 1.
int64_t nearOneDigits(const Work& x) {
  // Outside [0.1, 10) x is not close to 1. Inside, 1.001 differs by 0.001, so lead is 3 and 5
  // extra digits are returned.
  if (x.adj() != 0 && x.adj() != -1) return 0;
  Work one, diff;
  setU64(one, 1);
  addMagnitudes(diff, x, one, true);
  if (diff.zero()) return 0;
  int64_t lead = -diff.adj();
  return lead > 0 ? lead + 2 : 0;
}

// ln(x) for finite positive x (not 1) as fixed point with f fraction digits:
// ln(m) + a ln 10 with x = m 10^a, m in [1, 10).
void lnOf(Fx& y, const Work& x, int64_t f, bool base10) {
  // Moves the point behind the first digit: 250 becomes m = 2.50 with a = 2.
  Work m = x;
  const int64_t a = x.adj();
  m.exp = x.exp - a;
  m.bits = 0;
  Fx mf, lm;
  fxFromWork(mf, m, f);
  lnFixed(lm, mf, f);
  if (!base10 && a == 0) {
    y = std::move(lm);
    return;
  }
  Fx ln10, an;
  ln10Fixed(ln10, f);
  // For log10 just the mantissa part is divided by ln 10, since a then enters as an exact integer.
  if (base10) fxDiv(lm, lm, ln10, f);
  bigFromU64(an.m, static_cast<uint64_t>(a < 0 ? -a : a));
  an.neg = a < 0;
  // Both terms must carry f fraction digits. The integer a gets them from 10^f, or from ln 10,
  // which already has them. For 0.5 the sum is ln 5 - ln 10, about -0.693.
  if (base10)
    bigMulPow10(an.m, static_cast<uint64_t>(f));
  else
    bigMul(an.m, an.m, ln10.m);
  fxAdd(y, lm, an);
}

}  // namespace tqz::dec

namespace {

decContext halfEven(const decContext* set) {
  decContext c = *set;
  c.round = ROUND_HALF_EVEN;
  return c;
}

void expWork(Work& r, const Work& x, const decContext* set, uint32_t& status) {
  if (!mathLimits(set, &x, nullptr, status)) return;
  if (x.inf()) {
    if (x.neg())
      setZeroWork(r);
    else
      setInfinity(r, false);
    return;
  }
  if (x.zero()) {
    setU64(r, 1);
    finish(r, set, 0, status);
    return;
  }
  const int64_t p = set->digits;
  // Tiny arguments: 1 followed by zeros.
  const int64_t tinyExp = x.neg() ? -(p + 1) : -p;
  // Below 4 units at this place e^x stays within half a unit of 1. Under 1 the units are ten times
  // finer, so negative arguments have a limit one decade lower. At 3 digits both exp(0.004) and
  // exp(-0.0004) round to 1.00.
  if (x.adj() < tinyExp || (x.adj() == tinyExp && x.d.back() < 4) ||
      (x.adj() == tinyExp && x.d.back() == 4 && x.len() == 1)) {
    setU64(r, 1);
    shiftToMost(r, p - 1);
    r.exp = 1 - p;
    finish(r, set, 0, status);
    // The coefficient written is an exact 1, so finish cannot know that digits were lost and the
    // conditions are set by hand.
    status |= DEC_INEXACT | DEC_ROUNDED;
    return;
  }
  // From a magnitude of 10^7 the decimal exponent of the result exceeds 4 million either way, so
  // no series is evaluated.
  if (x.adj() >= 7) {
    setBeyondRange(r, !x.neg(), false, set, status);
    return;
  }
  roundApproximation(r, set, status, [&](int64_t w, Limbs& c, int64_t& e, bool& neg) {
    const int64_t f = w + 9 + 8;
    Fx xf;
    fxFromWork(xf, x, f);
    expApprox(xf, f, c, e);
    neg = false;
  });
}

void lnWork(Work& r, const Work& x, const decContext* set, uint32_t& status, bool base10) {
  if (!mathLimits(set, &x, nullptr, status)) return;
  // Zero is tested before the sign, so -0 also gives -Infinity, and the sign before infinity, so
  // -Infinity is invalid.
  if (x.zero()) {
    setInfinity(r, true);
    return;
  }
  if (x.neg()) {
    status |= DEC_INVALID_OPERATION;
    return;
  }
  if (x.inf()) {
    setInfinity(r, false);
    return;
  }
  // Exact results: ln 1 and log10 of a power of ten.
  Work t = x;
  // Stripping all trailing zeros exposes powers of ten: 100 becomes 1 with exponent 2, and that
  // exponent is its log10.
  trimTo(t, INT64_MAX);
  if (t.len() == 1 && t.d[0] == 1 && (base10 || t.exp == 0)) {
    int64_t a = t.exp;
    setU64(r, static_cast<uint64_t>(a < 0 ? -a : a));
    r.bits = a < 0 ? NURVAK_NEG : 0;
    finish(r, set, 0, status);
    return;
  }
  const int64_t extra = nearOneDigits(x);
  roundApproximation(r, set, status, [&](int64_t w, Limbs& c, int64_t& e, bool& neg) {
    int64_t f = w + 9 + 8 + extra;
    Fx y;
    for (;;) {
      lnOf(y, x, f, base10);
      int64_t nd = static_cast<int64_t>(bigDigitCount(y.m));
      // A result with fewer than w + 9 digits is computed again with the shortfall added to f; 4
      // digits missing widen f by 4.
      if (nd >= w + 9 || bigIsZero(y.m)) break;
      f += w + 9 - nd;
    }
    neg = y.neg;
    c = std::move(y.m);
    e = -f;
  });
}

Nurvak* mathOp(Nurvak* res, const Nurvak* rhs, decContext* set, int which) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    if (nanOperands(r, rhs, nullptr, status, set)) return;
    Work x;
    load(x, rhs);
    // The half-even mode goes into a copy, leaving the caller's context mode as it was.
    decContext he = halfEven(set);
    if (which == 0)
      expWork(r, x, &he, status);
    else
      lnWork(r, x, &he, status, which == 2);
  });
}

}  // namespace

extern "C" {

Nurvak* NurvakExp(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return mathOp(res, rhs, set, 0);
}

Nurvak* NurvakLn(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return mathOp(res, rhs, set, 1);
}

Nurvak* NurvakLog10(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return mathOp(res, rhs, set, 2);
}

}  // extern "C"

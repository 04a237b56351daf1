#pragma once
// Fixed-point arithmetic (values m / 10^F) for the mathematical functions, and
// the correctly rounded finish of an approximation.
#include "decimal/NvWork.hpp"

namespace tqz::dec {

struct Fx {
  Limbs m;
  bool neg = false;
};

void fxFromWork(Fx& r, const Work& x, int64_t f);
void fxFromDouble(Fx& r, double v, int64_t f);
void fxAdd(Fx& r, const Fx& a, const Fx& b);
void fxMul(Fx& r, const Fx& a, const Fx& b, int64_t f);
void fxDiv(Fx& r, const Fx& a, const Fx& b, int64_t f);

// exp(x) for a fixed-point x with f fraction digits: C * 10^e, relative error
// below about 10^-(f - 8) for |x| < 10^7.
void expApprox(const Fx& x, int64_t f, Limbs& c, int64_t& e);
// ln(m) for a positive fixed-point m (f fraction digits), to f fraction digits.
void lnFixed(Fx& r, const Fx& m, int64_t f);

// ln 10 to f fraction digits.
void ln10Fixed(Fx& r, int64_t f);

// Base-ten logarithm of |x| as a double, for estimates only.
double approxLog10(const Work& x);

// Rounds an approximation C * 10^e whose last `slack` digits are unreliable to
// p digits: true when the rounding is decided (w and residue set).
bool decideRounding(Work& w, int& residue, const Limbs& c, int64_t e, int64_t p, int64_t slack,
                    bool force, bool& forcedExact);

// The limits of the mathematical functions: Invalid context or Invalid
// operation (false) when the context or a non-zero operand is too large.
bool mathLimits(const decContext* set, const Work* a, const Work* b, uint32_t& status);

// Finishes a result that lies beyond the exponent range: an overflow (huge)
// or an underflow to zero or the least subnormal.
void setBeyondRange(Work& r, bool huge, bool neg, const decContext* set, uint32_t& status);

// Digits of cancellation when ln is taken near 1.
int64_t nearOneDigits(const Work& x);
// ln(x) (or log10(x)) of a finite positive x as fixed point with f digits.
void lnOf(Fx& y, const Work& x, int64_t f, bool base10);

// Refines an approximation until its rounding to the context's precision is
// decided; `approx` fills C and e for a working precision of w digits.
template <class Approx>
void roundApproximation(Work& r, const decContext* set, uint32_t& status, Approx approx) {
  const int64_t p = set->digits;
  for (int64_t g = 8;; g *= 2) {
    Limbs c;
    int64_t e = 0;
    bool neg = false;
    approx(p + g, c, e, neg);
    int residue = 0;
    bool exact = false;
    const bool force = g > 4 * p + 200;
    if (decideRounding(r, residue, c, e, p, 9, force, exact)) {
      r.bits = neg ? NURVAK_NEG : 0;
      // An exact value reached this way is still reported as inexact.
      if (exact) status |= DEC_INEXACT | DEC_ROUNDED;
      finish(r, set, residue, status);
      return;
    }
  }
}

}  // namespace tqz::dec

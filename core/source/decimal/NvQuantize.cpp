// Quantize, rescale, reduce, round to integral value and same-quantum.
#include "decimal/NvWork.hpp"

using namespace tqz::dec;

namespace {

// Sets the exponent of finite a to t, rounding with the context's mode; false
// when the coefficient would need more digits than `limit`.
bool toExponent(Work& w, int64_t t, const decContext* set, int64_t limit, uint32_t& status) {
  // Zero has no digits to lose or pad, so it takes any exponent whatever the limit.
  if (w.zero()) {
    w.exp = t;
    return true;
  }
  if (t <= w.exp) {
    // Tested before the shift, so an enormous gap between the exponents is refused without
    // allocating its zeros. With limit 4, moving 123 to exponent -2 would need 12300 and fails.
    if (w.len() + (w.exp - t) > limit) return false;
    shiftToMost(w, w.exp - t);
    w.exp = t;
    return true;
  }
  int residue = 0;
  // The digit count may be zero or negative here when t lies above the top digit; decSetCoeff then
  // leaves a zero coefficient and a residue that can still round it up to 1.
  decSetCoeff(w, w.len() - (t - w.exp), residue, status);
  decApplyRound(w, set, residue, status);
  if (w.exp > t) {
    shiftToMost(w, w.exp - t);
    w.exp = t;
  }
  return w.len() <= limit;
}

// The body works on copies of the operands and moves the lhs copy into the result only on success.
// On failure it sets just the invalid-operation bit, from which complete() makes the NaN.
Nurvak* quantizeOp(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set,
                   bool rescale) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t& status) {
    if (a.inf() || b.inf()) {
      // Two infinities give the lhs infinity with its sign; one infinity beside a finite number is
      // invalid.
      if (a.inf() && b.inf()) {
        r = std::move(a);
        return;
      }
      status |= DEC_INVALID_OPERATION;
      return;
    }
    // Quantize takes the exponent of rhs and ignores its value, while rescale takes its value:
    // 0.001 and -3 both ask for exponent -3.
    int64_t t = b.exp;
    if (rescale) {
      int32_t v = decGetInt(b);
      if (v == kNotInteger || v == kIntOutOfRange) {
        status |= DEC_INVALID_OPERATION;
        return;
      }
      t = v;
    }
    const int64_t etiny = static_cast<int64_t>(set->emin) - set->digits + 1;
    if (t < etiny || t > set->emax) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    // Rounding flags are collected apart, so a rejected result does not also report Inexact or
    // Rounded.
    uint32_t local = 0;
    if (!toExponent(a, t, set, set->digits, local)) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    // An exponent within range can still put the top digit out of it: 123 at exponent emax has
    // adjusted exponent emax + 2.
    if (!a.zero() && a.adj() > set->emax) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    status |= local;
    if (!a.zero() && a.adj() < set->emin) status |= DEC_SUBNORMAL;
    r = std::move(a);
  });
}

}  // namespace

extern "C" {

Nurvak* NurvakQuantize(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return quantizeOp(res, lhs, rhs, set, false);
}

Nurvak* NurvakRescale(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return quantizeOp(res, lhs, rhs, set, true);
}

Nurvak* NurvakNormalize(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    if (nanOperands(r, rhs, nullptr, status, set)) return;
    load(r, rhs);
    if (r.special()) return;
    // Rounding has to precede trimming because a carry can create new trailing zeros: 9.996 at
    // precision 3 becomes 10.0 under half-even and is then trimmed to 1E+1.
    finish(r, set, 0, status);
    if (r.special()) return;
    if (r.zero()) {
      r.exp = 0;
      return;
    }
    int64_t top = INT64_MAX;
    // Under the clamp rule trimming stops at the highest exponent a full-length coefficient may
    // have, so it does not undo the padding that finish() added.
    if (set->clamp) top = static_cast<int64_t>(set->emax) - set->digits + 1;
    trimTo(r, top);
  });
}

Nurvak* NurvakToIntegralValue(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    if (nanOperands(r, rhs, nullptr, status, set)) return;
    load(r, rhs);
    if (r.special() || r.exp >= 0) return;
    decContext work = *set;
    // The precision is widened to the operand's own length in a private copy, and the flags are
    // dropped, so a long integer part survives and no Inexact or Rounded is reported. With
    // half-even, 2.5 gives 2, 3.5 gives 4 and -0.4 gives -0.
    work.digits = static_cast<int32_t>(r.len());
    work.traps = 0;
    uint32_t ignored = 0;
    toExponent(r, 0, &work, INT64_MAX, ignored);
  });
}

// Any two NaNs match, quiet or signalling, and so do two infinities of either sign; finite numbers
// match on exponent alone. The answer is held in a local until both operands have been read, so
// res may be one of them.
Nurvak* NurvakSameQuantum(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs) {
  const uint8_t nanBits = NURVAK_NAN | NURVAK_SNAN;
  bool same;
  if ((lhs->bits & nanBits) || (rhs->bits & nanBits))
    same = (lhs->bits & nanBits) && (rhs->bits & nanBits);
  else if ((lhs->bits & NURVAK_INF) || (rhs->bits & NURVAK_INF))
    same = (lhs->bits & NURVAK_INF) && (rhs->bits & NURVAK_INF);
  else
    same = lhs->exponent == rhs->exponent;
  res->digits = 1;
  res->exponent = 0;
  res->bits = 0;
  res->units[0] = same ? 1 : 0;
  return res;
}

}  // extern "C"

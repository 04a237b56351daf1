// Comparison, maximum and minimum.
#include "decimal/NvWork.hpp"

using namespace tqz::dec;

namespace {

// Chooses between lhs and rhs for max (wantMax) or min; NaNs follow the rules
// of the operations: a quiet NaN loses to a number.
Nurvak* choose(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set, bool wantMax) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    const bool lnan = lhs->bits & (NURVAK_NAN | NURVAK_SNAN);
    const bool rnan = rhs->bits & (NURVAK_NAN | NURVAK_SNAN);
    const bool anySNaN = (lhs->bits | rhs->bits) & NURVAK_SNAN;
    // With one quiet NaN the other operand is the result: a finite number goes through finish like
    // any computed value, while an infinity is left as loaded.
    if (lnan || rnan) {
      if (anySNaN || (lnan && rnan)) {
        nanOperands(r, lhs, rhs, status, set);
        return;
      }
      load(r, lnan ? rhs : lhs);
      if (!r.special()) finish(r, set, 0, status);
      return;
    }
    Work a, b;
    load(a, lhs);
    load(b, rhs);
    int c = decCompare(a, b, false);
    // Numerically equal operands still need an order. Signs can differ here just for zeros, so -0
    // counts below +0; with equal signs the exponent decides, reversed for negatives. Thus 1.0
    // ranks above 1.00, but -1.0 ranks below -1.00.
    if (c == 0) {
      if (a.neg() != b.neg()) {
        c = a.neg() ? -1 : 1;
      } else if (!a.neg()) {
        c = a.exp < b.exp ? -1 : (a.exp > b.exp ? 1 : 0);
      } else {
        c = a.exp > b.exp ? -1 : (a.exp < b.exp ? 1 : 0);
      }
    }
    // c is still 0 when sign and exponent match too, and then both max and min take lhs.
    const bool pickA = wantMax ? c >= 0 : c <= 0;
    r = pickA ? std::move(a) : std::move(b);
    if (!r.special()) finish(r, set, 0, status);
  });
}

}  // namespace

extern "C" {

Nurvak* NurvakCompare(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t&) {
    int c = decCompare(a, b, false);
    // The result is 0 or 1, and the sign bit then turns the 1 into -1 when lhs is smaller.
    setU64(r, c == 0 ? 0 : 1);
    if (c < 0) r.bits = NURVAK_NEG;
  });
}

Nurvak* NurvakMax(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return choose(res, lhs, rhs, set, true);
}

Nurvak* NurvakMin(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return choose(res, lhs, rhs, set, false);
}

}  // extern "C"

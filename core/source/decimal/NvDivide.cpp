// Division, integer division, remainder and remainder-near.
#include "decimal/NvArith.hpp"
#include "decimal/NvFast.hpp"

using namespace tqz::dec;

namespace {

// Expects finite operands and a non-zero b; generalDivide settles the other cases first. The
// dividend is scaled by 10^k so that one integer division yields more digits than the precision,
// and finish does the rounding.
void divideFinite(Work& r, const Work& a, const Work& b, const decContext* set,
                  uint32_t& status) {
  const bool neg = a.neg() != b.neg();
  const int64_t ideal = a.exp - b.exp;
  if (a.zero()) {
    setZeroWork(r);
    r.bits = neg ? NURVAK_NEG : 0;
    r.exp = ideal;
    finish(r, set, 0, status);
    return;
  }
  // Scaling gives the dividend digits + b.len() + 1 digits, so the quotient has at least digits +
  // 1. For 1 / 3 at 3 digits, k is 4 and 10000 / 3 gives 3333 with remainder 1, one digit more
  // than is kept. A long dividend needs no scaling, hence the floor at 0.
  int64_t k = static_cast<int64_t>(set->digits) + b.len() - a.len() + 1;
  if (k < 0) k = 0;
  // A divisor of up to 19 digits fits 64 bits, and the scaled dividend must fit the 128-bit digit
  // limit.
  if (a.len() + k <= kU128Digits && b.len() <= 19) {
    const u128 x = toU128(a) * pow10U128(k);
    const uint64_t y = static_cast<uint64_t>(toU128(b));
    const u128 q = x / y;
    const bool exact = x - q * y == 0;
    setDigitsU128(r.d, q);
    r.bits = neg ? NURVAK_NEG : 0;
    r.exp = ideal - k;
    // An exact quotient sheds the zeros that scaling added, but not past the ideal exponent: 1 / 4
    // at 3 digits gives 2500 with exponent -4, which becomes 25 with exponent -2.
    if (exact) trimTo(r, ideal);
    finish(r, set, exact ? 0 : 1, status);
    return;
  }
  Limbs x, y, q, rem;
  toLimbs(x, a);
  toLimbs(y, b);
  bigMulPow10(x, static_cast<uint64_t>(k));
  bigDivMod(q, rem, x, y);
  setLimbs(r, q);
  r.bits = neg ? NURVAK_NEG : 0;
  r.exp = ideal - k;
  if (bigIsZero(rem)) {
    trimTo(r, ideal);
    finish(r, set, 0, status);
  } else {
    finish(r, set, 1, status);
  }
}

enum class IntDiv { kInteger, kRemainder, kRemainderNear };

// Needs finite operands and a non-zero b, which intDivOp ensures. Both coefficients are brought to
// the smaller exponent e, so the integer quotient needs no exponent and the remainder has exponent
// e.
void integerDivide(Work& r, const Work& a, const Work& b, IntDiv kind, const decContext* set,
                   uint32_t& status) {
  const bool neg = a.neg() != b.neg();
  const int64_t e = a.exp < b.exp ? a.exp : b.exp;
  Limbs q, rem, x, y;
  bool qIsZero = a.zero() || a.adj() < b.adj();
  // A gap of g between the adjusted exponents means a quotient of at least g digits. Stopping here
  // also avoids scaling by a huge power of ten for a quotient that could not be kept.
  if (!a.zero() && a.adj() - b.adj() > set->digits) {
    status |= DEC_DIVISION_IMPOSSIBLE;
    return;
  }
  // Aligned coefficients; when the quotient is 0 the divisor is only needed
  // for remainder-near, and then lies within a digit of the dividend.
  toLimbs(x, a);
  bigMulPow10(x, static_cast<uint64_t>(a.exp - e));
  // If a lies two or more decades below b, then 2a < b, so remainder-near keeps the dividend and b
  // need not be scaled.
  const bool needDivisor = !qIsZero || (kind == IntDiv::kRemainderNear && a.adj() >= b.adj() - 1);
  if (needDivisor) {
    toLimbs(y, b);
    bigMulPow10(y, static_cast<uint64_t>(b.exp - e));
  }
  if (qIsZero) {
    rem = x;
  } else {
    bigDivMod(q, rem, x, y);
  }
  bool remNeg = a.neg();
  if (kind == IntDiv::kRemainderNear && needDivisor && !bigIsZero(rem)) {
    Limbs twice;
    bigAdd(twice, rem, rem);
    int c = bigCmp(twice, y);
    // Rounds the quotient to nearest, ties to even. For 7 and 2, q is 3 and rem is 1; twice rem
    // equals 2 and q is odd, so q becomes 4 and the remainder 2 - 1 with its sign flipped, -1.
    if (c > 0 || (c == 0 && bigIsOdd(q))) {
      bigAddSmall(q, 1);
      bigSub(rem, y, rem);
      remNeg = !remNeg;
    }
  }
  // The earlier test lets a gap equal to the precision through: 1000 / 1 at 3 digits has gap 3 but
  // a 4-digit quotient. The limit applies to the remainder operations as well, after any step up
  // to the nearest quotient.
  if (static_cast<int64_t>(bigDigitCount(q)) > set->digits) {
    status |= DEC_DIVISION_IMPOSSIBLE;
    return;
  }
  if (kind == IntDiv::kInteger) {
    setLimbs(r, q);
    r.exp = 0;
    r.bits = neg ? NURVAK_NEG : 0;
  } else {
    setLimbs(r, rem);
    r.exp = e;
    r.bits = (bigIsZero(rem) ? a.neg() : remNeg) ? NURVAK_NEG : 0;
  }
  finish(r, set, 0, status);
}

Nurvak* intDivOp(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set, IntDiv kind) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t& status) {
    const bool neg = a.neg() != b.neg();
    if (a.inf()) {
      // An infinite dividend has a result just for integer division by a finite number; no
      // remainder of it is defined.
      if (b.inf() || kind != IntDiv::kInteger) {
        status |= DEC_INVALID_OPERATION;
        return;
      }
      setInfinity(r, neg);
      return;
    }
    if (b.inf()) {
      if (kind == IntDiv::kInteger) {
        setZeroWork(r);
        r.bits = neg ? NURVAK_NEG : 0;
      } else {
        // A finite number divided by infinity leaves itself as remainder, still rounded to the
        // context by finish.
        r = std::move(a);
      }
      finish(r, set, 0, status);
      return;
    }
    if (b.zero()) {
      if (a.zero())
        status |= DEC_DIVISION_UNDEFINED;
      else if (kind == IntDiv::kInteger) {
        status |= DEC_DIVISION_BY_ZERO;
        setInfinity(r, neg);
      } else
        status |= DEC_INVALID_OPERATION;
      return;
    }
    integerDivide(r, a, b, kind, set, status);
  });
}

}  // namespace

// The general path, reached from the short ones (NvFast.cpp) when they cannot
// answer.
Nurvak* tqz::dec::generalDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                decContext* set) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t& status) {
    const bool neg = a.neg() != b.neg();
    if (a.inf()) {
      if (b.inf()) {
        status |= DEC_INVALID_OPERATION;
        return;
      }
      setInfinity(r, neg);
      return;
    }
    if (b.inf()) {
      setZeroWork(r);
      r.bits = neg ? NURVAK_NEG : 0;
      // The zero gets the lowest exponent the context allows, emin - digits + 1; with emin -99 and
      // 5 digits that is -103.
      r.exp = static_cast<int64_t>(set->emin) - set->digits + 1;
      status |= DEC_CLAMPED;
      return;
    }
    if (b.zero()) {
      if (a.zero()) {
        status |= DEC_DIVISION_UNDEFINED;
      } else {
        status |= DEC_DIVISION_BY_ZERO;
        setInfinity(r, neg);
      }
      return;
    }
    divideFinite(r, a, b, set, status);
  });
}

extern "C" {

Nurvak* NurvakDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return divideNumbers(res, lhs, rhs, set);
}

Nurvak* NurvakDivideInteger(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return intDivOp(res, lhs, rhs, set, IntDiv::kInteger);
}

Nurvak* NurvakRemainder(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return intDivOp(res, lhs, rhs, set, IntDiv::kRemainder);
}

Nurvak* NurvakRemainderNear(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return intDivOp(res, lhs, rhs, set, IntDiv::kRemainderNear);
}

}  // extern "C"

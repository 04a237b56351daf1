// Addition, subtraction, plus, minus, abs and multiplication.
#include "decimal/NvArith.hpp"
#include "decimal/NvFast.hpp"

using namespace tqz::dec;

namespace tqz::dec {

// Adds and multiplies decimal numbers in a working form whose digits are held least significant
// first. The two-operand entry points start on the short paths and come to generalAdd or
// generalMultiply when those cannot answer; plus, minus and abs go straight to addWork with a zero
// as left operand. addWork settles infinities, zeros and signs, leaves the digit work to
// addMagnitudes, which does not touch the sign of the result, and passes the exact result to
// finish for rounding. Multiplication likewise forms the exact product first and rounds once.
int addMagnitudes(Work& r, const Work& a, const Work& b, bool subtract) {
  const int64_t e = a.exp < b.exp ? a.exp : b.exp;
  const int64_t offA = a.exp - e, offB = b.exp - e;
  const int64_t lenA = a.len() + offA, lenB = b.len() + offB;
  // One position more than the longer aligned operand, for the last carry: 95 + 7E1 aligns to
  // exponent 0 with lengths 2 and 2, so n is 3 and holds 165.
  const int64_t n = (lenA > lenB ? lenA : lenB) + 1;
  int cmp = 0;
  const Work* big = &a;
  const Work* small = &b;
  int64_t offBig = offA, offSmall = offB;
  if (subtract) {
    // Ordering the operands by magnitude guarantees that no borrow is left after the top digit.
    // Equal operands give all zeros, trimmed below to a single 0.
    cmp = decCompare(a, b, true);
    if (cmp < 0) {
      big = &b;
      small = &a;
      offBig = offB;
      offSmall = offA;
    }
  }
  Digits out;
  out.resize(static_cast<size_t>(n));
  const int64_t bl = big->len(), sl = small->len();
  int carry = 0;
  for (int64_t i = 0; i < n; ++i) {
    int x = (i >= offBig && i - offBig < bl) ? big->d[i - offBig] : 0;
    int y = (i >= offSmall && i - offSmall < sl) ? small->d[i - offSmall] : 0;
    int s;
    if (subtract) {
      s = x - y - carry;
      carry = s < 0;
      if (carry) s += 10;
    } else {
      s = x + y + carry;
      carry = s >= 10;
      if (carry) s -= 10;
    }
    out[i] = static_cast<uint8_t>(s);
  }
  digitsTrimLeading(out);
  r.d = std::move(out);
  r.exp = e;
  return cmp;
}

void addWork(Work& r, const Work& a, const Work& b, bool negateB, const decContext* set,
             uint32_t& status) {
  const bool aneg = a.neg();
  const bool bneg = b.neg() != negateB;
  if (a.inf() || b.inf()) {
    // Infinities of unlike sign have no sum. Only the status is set; r is left as it came. NaNs
    // are not tested for here, so a caller such as unaryAdd must deal with them first.
    if (a.inf() && b.inf() && aneg != bneg) {
      status |= DEC_INVALID_OPERATION;
      return;
    }
    setInfinity(r, a.inf() ? aneg : bneg);
    return;
  }
  if (a.zero() || b.zero()) {
    if (a.zero() && b.zero()) {
      setZeroWork(r);
      r.exp = a.exp < b.exp ? a.exp : b.exp;
      // Two negative zeros give a negative zero; zeros of unlike sign give a positive one, except
      // when rounding towards the floor.
      bool neg = aneg && bneg;
      if (aneg != bneg && set->round == ROUND_FLOOR) neg = true;
      r.bits = neg ? NURVAK_NEG : 0;
      finish(r, set, 0, status);
      return;
    }
    const Work& x = a.zero() ? b : a;
    const Work& z = a.zero() ? a : b;
    r.d = x.d;
    r.exp = x.exp;
    r.bits = (a.zero() ? bneg : aneg) ? NURVAK_NEG : 0;
    // The result should take the smaller exponent even though the other operand is zero, as far as
    // the precision has room. With 12E3 + 0E0 and 5 digits, pad is 3 and the result 12000; with 4
    // digits pad is 2, giving 1200E1 and DEC_ROUNDED.
    if (x.exp > z.exp) {
      int64_t want = x.exp - z.exp;
      int64_t room = static_cast<int64_t>(set->digits) - x.len();
      if (room < 0) room = 0;
      int64_t pad = want < room ? want : room;
      shiftToMost(r, pad);
      r.exp -= pad;
      if (pad < want) status |= DEC_ROUNDED;
    }
    finish(r, set, 0, status);
    return;
  }
  // Let A be the operand with the larger adjusted exponent; when B lies wholly
  // below the rounding digit of any result, only its sign matters, so it is
  // stood in by a single digit just below that point.
  const bool aFirst = a.adj() >= b.adj();
  const Work& A = aFirst ? a : b;
  const Work& B0 = aFirst ? b : a;
  const bool Aneg = aFirst ? aneg : bneg;
  const bool Bneg = aFirst ? bneg : aneg;
  int64_t low = A.adj() - set->digits;
  if (A.exp < low) low = A.exp;
  Work tiny;
  const Work* B = &B0;
  if (B0.adj() < low - 1) {
    tiny.d[0] = 1;
    tiny.exp = low - 2;
    B = &tiny;
  }
  const bool subtract = Aneg != Bneg;
  int cmp = addMagnitudes(r, A, *B, subtract);
  if (subtract && cmp == 0) {
    r.bits = set->round == ROUND_FLOOR ? NURVAK_NEG : 0;
  } else {
    // The sign follows the larger magnitude: for 3 + -5 cmp is negative, so B's sign is taken and
    // the result is -2.
    r.bits = (subtract && cmp < 0 ? Bneg : Aneg) ? NURVAK_NEG : 0;
  }
  finish(r, set, 0, status);
}

void multiplyExact(Work& r, const Work& a, const Work& b) {
  r.bits = (a.neg() != b.neg()) ? NURVAK_NEG : 0;
  r.exp = a.exp + b.exp;
  // Two coefficients of 19 digits have a product below 10^38, which still fits in 128 bits.
  if (a.len() + b.len() <= kU128Digits && a.len() <= 19 && b.len() <= 19) {
    setDigitsU128(r.d, toU128(a) * toU128(b));
    return;
  }
  Limbs x, y, p;
  toLimbs(x, a);
  toLimbs(y, b);
  bigMul(p, x, y);
  setLimbs(r, p);
}

}  // namespace tqz::dec

// The general paths, reached from the short ones (NvFast.cpp) when they
// cannot answer.
Nurvak* tqz::dec::generalAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set,
                             bool negate) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t& status) {
    addWork(r, a, b, negate, set, status);
  });
}

Nurvak* tqz::dec::generalMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs,
                                  decContext* set) {
  return runBinary(res, lhs, rhs, set, [&](Work& r, Work& a, Work& b, uint32_t& status) {
    const bool neg = a.neg() != b.neg();
    if (a.inf() || b.inf()) {
      // Zero times infinity is invalid, so it must be caught before the infinity is set as the
      // result.
      if (a.zero() || b.zero()) {
        status |= DEC_INVALID_OPERATION;
        return;
      }
      setInfinity(r, neg);
      return;
    }
    multiplyExact(r, a, b);
    finish(r, set, 0, status);
  });
}

namespace {

// 0 + rhs or 0 - rhs, the zero taking rhs's exponent.
Nurvak* unaryAdd(Nurvak* res, const Nurvak* rhs, decContext* set, int mode) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    if (nanOperands(r, rhs, nullptr, status, set)) return;
    Work zero, b;
    load(b, rhs);
    // Matching exponents keep addWork from padding the operand: 1E3 stays 1E3, where a zero with
    // exponent 0 would turn it into 1000.
    if (!b.special()) zero.exp = b.exp;
    // Mode 2 negates just the negative operands. Since this is a real addition to zero, minus
    // applied to 0 gives a positive 0 unless rounding towards the floor.
    bool negate = mode < 0 || (mode == 2 && b.neg());
    addWork(r, zero, b, negate, set, status);
  });
}

}  // namespace

extern "C" {

Nurvak* NurvakAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return addNumbers(res, lhs, rhs, set, false);
}

Nurvak* NurvakSubtract(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return addNumbers(res, lhs, rhs, set, true);
}

Nurvak* NurvakPlus(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return unaryAdd(res, rhs, set, 1);
}

Nurvak* NurvakMinus(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return unaryAdd(res, rhs, set, -1);
}

Nurvak* NurvakAbs(Nurvak* res, const Nurvak* rhs, decContext* set) {
  return unaryAdd(res, rhs, set, 2);
}

Nurvak* NurvakMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set) {
  return multiplyNumbers(res, lhs, rhs, set);
}

}  // extern "C"

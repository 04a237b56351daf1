// Shortening a coefficient to the precision, applying the rounding mode, and
// the subnormal, overflow and clamp rules at the edges of the exponent range.
#include "decimal/NvWork.hpp"

namespace tqz::dec {

namespace {

bool allNines(const Digits& d) {
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] != 9) return false;
  return true;
}

// The top digit is last in the array, so back() must be 1 and everything before it 0; a lone 1
// counts as well.
bool isPowerOfTen(const Digits& d) {
  if (d.back() != 1) return false;
  for (size_t i = 0; i + 1 < d.size(); ++i)
    if (d[i] != 0) return false;
  return true;
}

// Etiny is the lowest exponent a result may have, emin - (digits - 1). Underflow is raised only
// when the subnormal result is also inexact.
void setSubnormal(Work& w, const decContext* set, int& residue, uint32_t& status) {
  const int64_t etiny = static_cast<int64_t>(set->emin) - (set->digits - 1);
  if (w.zero()) {
    if (w.exp < etiny) {
      w.exp = etiny;
      status |= DEC_CLAMPED;
    }
    return;
  }
  status |= DEC_SUBNORMAL;
  if (w.exp >= etiny) {
    if (residue != 0) decApplyRound(w, set, residue, status);
    if (status & DEC_INEXACT) status |= DEC_UNDERFLOW;
    return;
  }
  // With digits 7 and emin -95, etiny is -101, so 123E-103 keeps one digit and becomes 1E-101
  // under half-even. The count can drop to zero or below for smaller values.
  int64_t keep = w.len() - (etiny - w.exp);
  decSetCoeff(w, keep, residue, status);
  decApplyRound(w, set, residue, status);
  if (status & DEC_INEXACT) status |= DEC_UNDERFLOW;
  // A carry out of all nines raises the exponent by one: 99E-102 rounds to 1E-100 and is written
  // back as 10E-101.
  if (w.exp > etiny) {
    shiftToMost(w, w.exp - etiny);
    w.exp = etiny;
  }
  if (w.zero()) status |= DEC_CLAMPED;
}

}  // namespace

// Drops low digits without rounding and describes them in residue: 0 exact, 1 to 4 below half a
// unit, 5 exactly half, 6 or 7 above half. A negative residue means the kept coefficient is
// slightly too large. decApplyRound acts on it later.
void decSetCoeff(Work& w, int64_t digits, int& residue, uint32_t& status) {
  const int64_t len = w.len();
  const int64_t drop = len - digits;
  if (drop <= 0) {
    if (residue != 0) status |= DEC_INEXACT | DEC_ROUNDED;
    return;
  }
  w.exp += drop;
  status |= DEC_ROUNDED;
  // A residue from an earlier cut now lies below the digits being dropped, so only the fact that
  // something was there still matters.
  if (residue > 1) residue = 1;
  // Here even the top digit falls below the first dropped position, so the value is under a tenth
  // of a unit and cannot reach half.
  if (drop > len) {
    if (residue == 0 && !digitsAreZero(w.d)) residue = 1;
    w.d.clear();
    w.d.push_back(0);
    if (residue != 0) status |= DEC_INEXACT;
    return;
  }
  bool lowNonZero = false;
  for (int64_t i = 0; i + 1 < drop; ++i) {
    if (w.d[i] != 0) {
      lowNonZero = true;
      break;
    }
  }
  if (lowNonZero) residue = 1;
  // The highest dropped digit decides, and the digits under it only break a tie. Cutting to four
  // digits, 12345 gives 5, 123451 gives 6, 12349 gives 7 and 12341 gives 3. When it is 0 the
  // residue stays 0 or 1, so 1200 cut to two digits is Rounded but not Inexact.
  int first = w.d[drop - 1];
  if (first > 5)
    residue = 7;
  else if (first == 5)
    residue += 5;
  else if (first >= 1)
    residue = 3;
  if (digits <= 0) {
    w.d.clear();
    w.d.push_back(0);
  } else {
    memmove(w.d.data(), w.d.data() + drop, static_cast<size_t>(digits));
    w.d.resize(static_cast<size_t>(digits));
  }
  if (residue != 0) status |= DEC_INEXACT;
}

// The bump applies to the magnitude, which is why the directed modes look at the sign. A negative
// residue moves the coefficient down only in modes that round this sign toward zero.
void decApplyRound(Work& w, const decContext* set, int residue, uint32_t& status) {
  if (residue == 0) return;
  const bool neg = w.neg();
  int bump = 0;
  switch (set->round) {
    case ROUND_CEILING:
      if (!neg && residue > 0) bump = 1;
      if (neg && residue < 0) bump = -1;
      break;
    case ROUND_UP:
      if (residue > 0) bump = 1;
      break;
    case ROUND_HALF_UP:
      if (residue >= 5) bump = 1;
      break;
    case ROUND_HALF_EVEN:
      if (residue > 5 || (residue == 5 && (w.d[0] & 1))) bump = 1;
      break;
    case ROUND_HALF_DOWN:
      if (residue > 5) bump = 1;
      break;
    case ROUND_DOWN:
      if (residue < 0) bump = -1;
      break;
    case ROUND_FLOOR:
      if (neg && residue > 0) bump = 1;
      if (!neg && residue < 0) bump = -1;
      break;
    default:
      status |= DEC_INVALID_CONTEXT;
      return;
  }
  if (bump > 0) {
    // Turning 999 into 100 with the exponent raised by one keeps the length, so the precision
    // still holds; only this carry can push the number past emax.
    if (allNines(w.d)) {
      for (size_t i = 0; i < w.d.size(); ++i) w.d[i] = 0;
      w.d.back() = 1;
      w.exp += 1;
      if (w.adj() > set->emax) decSetOverflow(w, set, status);
      return;
    }
    // The loop needs no bound because a digit other than 9 is known to exist.
    for (size_t i = 0;; ++i) {
      if (w.d[i] == 9) {
        w.d[i] = 0;
      } else {
        ++w.d[i];
        break;
      }
    }
    return;
  }
  if (bump < 0) {
    if (isPowerOfTen(w.d)) {
      const int64_t etiny = static_cast<int64_t>(set->emin) - (set->digits - 1);
      const size_t n = w.d.size();
      // The exponent cannot go lower at etiny, so the coefficient loses a digit instead: 1000
      // becomes 999, and 1 becomes 0.
      if (w.exp == etiny) {
        if (n == 1) {
          w.d[0] = 0;
        } else {
          w.d.resize(n - 1);
          for (size_t i = 0; i < n - 1; ++i) w.d[i] = 9;
        }
        status |= DEC_UNDERFLOW | DEC_SUBNORMAL | DEC_INEXACT | DEC_ROUNDED;
      } else {
        // A little less than 1000 is 999.9 at the same length, hence all nines and an exponent one
        // lower.
        for (size_t i = 0; i < n; ++i) w.d[i] = 9;
        w.exp -= 1;
      }
      return;
    }
    for (size_t i = 0;; ++i) {
      if (w.d[i] == 0) {
        w.d[i] = 9;
      } else {
        --w.d[i];
        break;
      }
    }
    digitsTrimLeading(w.d);
  }
}

void decSetOverflow(Work& w, const decContext* set, uint32_t& status) {
  const bool neg = w.neg();
  if (w.zero()) {
    int64_t top = set->clamp ? static_cast<int64_t>(set->emax) - set->digits + 1 : set->emax;
    if (w.exp > top) {
      w.exp = top;
      status |= DEC_CLAMPED;
    }
    return;
  }
  // Modes that round this sign toward zero stop at the largest finite number: with digits 3 and
  // emax 9 that is 999E+7. The other modes give infinity.
  const bool toLargest = set->round == ROUND_DOWN || (set->round == ROUND_CEILING && neg) ||
                         (set->round == ROUND_FLOOR && !neg);
  if (toLargest) {
    w.d.clear();
    w.d.resize(static_cast<size_t>(set->digits));
    for (size_t i = 0; i < w.d.size(); ++i) w.d[i] = 9;
    w.exp = static_cast<int64_t>(set->emax) - set->digits + 1;
    w.bits = neg ? NURVAK_NEG : 0;
  } else {
    setInfinity(w, neg);
  }
  status |= DEC_OVERFLOW | DEC_INEXACT | DEC_ROUNDED;
}

// Expects a coefficient already within the precision, as finish() arranges. Rounding comes before
// the upper range tests because a carry can raise the exponent.
void decFinalize(Work& w, const decContext* set, int& residue, uint32_t& status) {
  if (w.adj() < set->emin && w.exp < 0) {
    setSubnormal(w, set, residue, status);
    return;
  }
  if (residue != 0) {
    decApplyRound(w, set, residue, status);
    residue = 0;
    if (w.special()) return;
  }
  const int64_t top = static_cast<int64_t>(set->emax) - set->digits + 1;
  if (w.exp <= top) return;
  // This is the test adj() > emax rearranged. With digits 7 and emax 96, top is 90, so 1E+92 does
  // not overflow; it is left alone without clamp and becomes 100E+90 with it.
  if (w.exp > static_cast<int64_t>(set->emax) - w.len() + 1) {
    decSetOverflow(w, set, status);
    return;
  }
  if (!set->clamp) return;
  if (!w.zero()) shiftToMost(w, w.exp - top);
  w.exp = top;
  status |= DEC_CLAMPED;
}

// The cut only records a residue and decFinalize does the rounding, so a subnormal result can be
// cut a second time and still be rounded once.
void finish(Work& w, const decContext* set, int residue, uint32_t& status) {
  decSetCoeff(w, set->digits, residue, status);
  decFinalize(w, set, residue, status);
}

}  // namespace tqz::dec

#pragma once
// The working form of a number inside an operation (64-bit exponent, coefficient
// of any length), the rounding and finalisation steps every operation ends
// with, and the entry and exit steps shared by the operations.
#include <stdint.h>

#include "Nurvak.h"
#include "decimal/NvBig.hpp"

namespace tqz::dec {

// Marks, inside an operation, an invalid operation caused by a signalling NaN.
constexpr uint32_t kSNaNMark = 0x40000000u;

struct Work {
  uint8_t bits = 0;
  int64_t exp = 0;
  Digits d;  // coefficient, least significant digit first, no leading zeros

  Work() { d.push_back(0); }
  bool special() const { return (bits & NURVAK_SPECIAL) != 0; }
  bool neg() const { return (bits & NURVAK_NEG) != 0; }
  bool inf() const { return (bits & NURVAK_INF) != 0; }
  bool nan() const { return (bits & (NURVAK_NAN | NURVAK_SNAN)) != 0; }
  bool snan() const { return (bits & NURVAK_SNAN) != 0; }
  bool zero() const { return !special() && digitsAreZero(d); }
  int64_t len() const { return static_cast<int64_t>(d.size()); }
  int64_t adj() const { return exp + len() - 1; }
};

void load(Work& w, const Nurvak* n);
void store(Nurvak* n, const Work& w);
void setZeroWork(Work& w);
void setU64(Work& w, uint64_t v);
void setLimbs(Work& w, const Limbs& v);
void toLimbs(Limbs& r, const Work& w);
void setNaN(Work& w);
void setInfinity(Work& w, bool neg);
// Removes trailing zeros while the exponent stays at or below maxExp.
void trimTo(Work& w, int64_t maxExp);
// Coefficient times 10^k.
void shiftToMost(Work& w, int64_t k);

// Coefficients of up to 38 digits as 128-bit integers (the fast paths).
using u128 = unsigned __int128;
constexpr int64_t kU128Digits = 38;
u128 toU128(const Work& w);  // w.len() <= 38
void setDigitsU128(Digits& d, u128 v);
u128 pow10U128(int64_t k);  // k <= 38

// Rounding and finalisation.
void decSetCoeff(Work& w, int64_t digits, int& residue, uint32_t& status);
void decApplyRound(Work& w, const decContext* set, int residue, uint32_t& status);
void decFinalize(Work& w, const decContext* set, int& residue, uint32_t& status);
void decSetOverflow(Work& w, const decContext* set, uint32_t& status);
// Shortens to the context's precision and finalises.
void finish(Work& w, const decContext* set, int residue, uint32_t& status);

// Residue of a value that lies strictly between kept and kept + 1 units, from
// a comparison of the dropped part with one half (-1 below, 0 equal, 1 above).
inline int residueFromHalf(int cmpHalf) { return cmpHalf < 0 ? 3 : cmpHalf == 0 ? 5 : 7; }

// NaN operands (either may be null): true when the result is decided.
bool nanOperands(Work& r, const Nurvak* lhs, const Nurvak* rhs, uint32_t& status,
                 const decContext* set);
// Writes the result (a quiet NaN when an invalid-operation bit is set) and
// reports the conditions to the context.
Nurvak* complete(Nurvak* res, Work& r, decContext* set, uint32_t status);

// Integer value of a finite number: the value, kNotInteger or kIntOutOfRange.
constexpr int32_t kNotInteger = INT32_MIN;
constexpr int32_t kIntOutOfRange = INT32_MIN + 1;
int32_t decGetInt(const Work& w);

// Signed comparison of two non-NaN numbers (magnitude only when absOnly).
int decCompare(const Work& a, const Work& b, bool absOnly);

// Runs an operation body, turning a failed allocation into Insufficient storage.
template <class Body>
Nurvak* runOperation(Nurvak* res, decContext* set, Body body) {
  Work r;
  uint32_t status = 0;
  try {
    body(r, status);
  } catch (const std::bad_alloc&) {
    status |= DEC_INSUFFICIENT_STORAGE;
  }
  return complete(res, r, set, status);
}

// Runs a two-operand operation: NaN operands decide the result by the common
// rule, otherwise the body gets both operands in working form.
template <class Body>
Nurvak* runBinary(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set, Body body) {
  return runOperation(res, set, [&](Work& r, uint32_t& status) {
    if (nanOperands(r, lhs, rhs, status, set)) return;
    Work a, b;
    load(a, lhs);
    load(b, rhs);
    body(r, a, b, status);
  });
}

}  // namespace tqz::dec

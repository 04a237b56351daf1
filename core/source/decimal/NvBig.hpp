#pragma once
// Natural numbers in base 10^9 limbs (least significant first, no leading zero
// limbs, zero is empty) and the digit arrays of the number records (one digit
// per unit, least significant first).
#include <stdint.h>

#include "decimal/NvSmallVec.hpp"

namespace tqz::dec {

using Limbs = SmallVec<uint32_t, 20>;
using Digits = SmallVec<uint8_t, 80>;

constexpr uint32_t kLimbBase = 1000000000u;

void bigFromDigits(Limbs& r, const uint8_t* d, size_t n);
void bigToDigits(Digits& r, const Limbs& a);  // at least one digit
void bigFromU64(Limbs& r, uint64_t v);
int bigCmp(const Limbs& a, const Limbs& b);
bool bigIsZero(const Limbs& a);
void bigAdd(Limbs& r, const Limbs& a, const Limbs& b);
void bigSub(Limbs& r, const Limbs& a, const Limbs& b);  // a >= b
void bigMulSmall(Limbs& a, uint32_t m);
void bigAddSmall(Limbs& a, uint32_t v);
uint32_t bigDivSmall(Limbs& a, uint32_t d);  // returns the remainder
void bigMul(Limbs& r, const Limbs& a, const Limbs& b);
void bigDivMod(Limbs& q, Limbs& r, const Limbs& a, const Limbs& b);
void bigMulPow10(Limbs& a, uint64_t k);
void bigPow10(Limbs& r, uint64_t k);
// Drops the k least significant digits; returns true when any was non-zero.
bool bigDivPow10(Limbs& a, uint64_t k);
uint64_t bigDigitCount(const Limbs& a);
void bigIsqrt(Limbs& r, const Limbs& a);
bool bigIsOdd(const Limbs& a);

// Digit arrays.
inline bool digitsAreZero(const Digits& d) { return d.size() == 1 && d[0] == 0; }
void digitsTrimLeading(Digits& d);  // keeps one digit for zero

}  // namespace tqz::dec

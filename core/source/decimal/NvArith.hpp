#pragma once
// Working-form steps shared between the operations.
#include "decimal/NvWork.hpp"

namespace tqz::dec {

// r = a + b (b negated when negateB); rounded and finalised.
void addWork(Work& r, const Work& a, const Work& b, bool negateB, const decContext* set,
             uint32_t& status);
// Exact product of the coefficients into r (sign and exponent set too).
void multiplyExact(Work& r, const Work& a, const Work& b);
// Exact magnitude sum or difference of two finite numbers aligned to the smaller
// exponent: r = |a| + |b| or ||a| - |b||; returns the sign of |a| - |b| for the
// difference (0 when equal).
int addMagnitudes(Work& r, const Work& a, const Work& b, bool subtract);

}  // namespace tqz::dec

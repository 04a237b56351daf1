#pragma once
// Add, subtract, multiply and divide: finite operands of at most 19 digits
// whose result needs no subnormal, overflow or clamp handling are computed in
// 64- and 128-bit integers and written straight to the result; up to 34
// digits in 128 and 256 bits; anything else takes the general path. Results
// and conditions are the same on every path. Each returns res.
#include "Nurvak.h"

namespace tqz::dec {

Nurvak* addNumbers(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set,
                   bool negate);
Nurvak* multiplyNumbers(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);
Nurvak* divideNumbers(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);

// The general paths (NvArith.cpp, NvDivide.cpp).
Nurvak* generalAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set,
                   bool negate);
Nurvak* generalMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);
Nurvak* generalDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);

}  // namespace tqz::dec

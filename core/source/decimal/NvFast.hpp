#pragma once
// Short-operand paths of add, subtract, multiply and divide: finite operands
// of at most 19 digits whose result needs no subnormal, overflow or clamp
// handling are computed in 128-bit integers and written straight to the
// result. Each returns false (having changed nothing) when the general path
// must run instead.
#include "Nurvak.h"

namespace tqz::dec {

bool fastAdd(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, bool negate, decContext* set);
bool fastMultiply(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);
bool fastDivide(Nurvak* res, const Nurvak* lhs, const Nurvak* rhs, decContext* set);

}  // namespace tqz::dec

#pragma once
// What the keys and procedures catalog functions share with their tests.
#include <cstdint>

#include "catalog/odbccat.hpp"
#include "statements/odbcreq_kinds.hpp"

namespace odbccat {

extern const CONST_COL_INFO primKeyColInfo[6];
extern const CONST_COL_INFO forKeyColInfo[14];

// A key name the host sent as zero bytes becomes blanks (a varying one the
// empty name); nothing is written outside the field.
void blankEmptyKeyName(unsigned char* value, const ReplyField& field);

}  // namespace odbccat

#pragma once
// What the keys and procedures catalog functions share with their tests.
#include <cstdint>

#include "odbccat.hpp"

namespace odbccat {

// Statement kinds of the results (the fetch reads them).
constexpr std::uint16_t kKindPrimaryKeys = 5;
constexpr std::uint16_t kKindProcedures = 8;
constexpr std::uint16_t kKindProcedureColumns = 9;
constexpr std::uint16_t kKindForeignKeys = 10;

extern const CONST_COL_INFO primKeyColInfo[6];
extern const CONST_COL_INFO forKeyColInfo[14];

// A key name the host sent as zero bytes becomes blanks (a varying one the
// empty name); nothing is written outside the field.
void blankEmptyKeyName(unsigned char* value, const ReplyField& field);

}  // namespace odbccat

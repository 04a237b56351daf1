#pragma once
// The request kinds of the keys and procedures catalog functions: the fetch
// turns raw procedure-parameter rows into ODBC columns by the kind alone.
#include <cstdint>

namespace odbccat {

constexpr std::uint16_t kKindPrimaryKeys = 5;
constexpr std::uint16_t kKindProcedures = 8;
constexpr std::uint16_t kKindProcedureColumns = 9;
constexpr std::uint16_t kKindForeignKeys = 10;

}  // namespace odbccat

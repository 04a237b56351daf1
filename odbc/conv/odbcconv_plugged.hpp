#pragma once
// What a family's plug-in function returns for a cell: its member, or none.
// Whether there is one is kept beside the address, because the tables are
// built at compile time and a sanitizer build does not let a constant
// expression compare a function's address with null.
#include <cstddef>

#include "odbcconv.hpp"

namespace odbcconv {

struct Plugged {
  ConvMember member = nullptr;
  bool present = false;

  constexpr Plugged() = default;
  constexpr Plugged(std::nullptr_t) {}  // NOLINT: "return nullptr" means no member
  constexpr Plugged(ConvMember m) : member(m), present(true) {}  // NOLINT: a member's address

  // As a member address (null when there is none), and "!= nullptr" as the
  // test of whether there is one.
  constexpr operator ConvMember() const { return member; }  // NOLINT
  constexpr bool operator!=(std::nullptr_t) const { return present; }
  constexpr bool operator==(std::nullptr_t) const { return !present; }
};

}  // namespace odbcconv

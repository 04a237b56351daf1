#pragma once
// An unsigned 128-bit integer with decimal text conversion: the magnitude of
// an ODBC numeric structure. It carries every value up to 2^128 - 1, which has
// 39 decimal digits.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tqz::hostconv {

struct Int128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // Digits a value may have, and the size of the text toChar writes.
  static constexpr std::size_t kMaxDigits = 39;
  static constexpr std::size_t kTextSize = kMaxDigits + 1;

  // Sets the value from `length` characters '0'-'9' (leading zeros allowed).
  // Returns 1, value 0, when the text holds anything but digits or the value
  // exceeds 2^128 - 1; an empty text gives 0.
  int fromChar(const char* digits, std::size_t length);
  int fromChar(const char* digits);

  // Writes the value as 39 digits, right-aligned and padded with '0', and a
  // NUL. Returns 1 without writing when `size` is below kTextSize.
  int toChar(char* out, std::size_t size) const;

  bool operator==(const Int128& o) const { return high == o.high && low == o.low; }
  bool operator!=(const Int128& o) const { return !(*this == o); }
};

// tableInt128[p][d] = d * 10^p, for the 39 decimal positions of a 128-bit value.
extern const std::array<std::array<Int128, 10>, Int128::kMaxDigits> tableInt128;

}  // namespace tqz::hostconv

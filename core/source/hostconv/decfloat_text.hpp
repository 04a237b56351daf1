#pragma once
// The scientific text of a DECFLOAT value.
#include <cstddef>
#include <cstdint>

namespace tqz::hostconv {

// Room for the text of any decimal128 value and its NUL.
constexpr std::size_t kDecFloatTextSize = 48;

// Writes the scientific text of the 8-byte (precision 16) or 16-byte (any
// other precision) image at `dpd` into `out` (kDecFloatTextSize bytes), with
// ',' as the point when separatorCode is 1, else '.'; returns `out`.
char* decimalFloatToString(const unsigned char* dpd, char* out, std::uint16_t precision, std::uint16_t separatorCode);

}  // namespace tqz::hostconv

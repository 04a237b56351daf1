#pragma once
// Host packed and zoned decimal fields as plain ASCII decimal text: an
// optional '-', the integer digits without leading zeros (none when fraction
// digits follow, except for zero itself) and, with a scale, '.' and exactly
// scale fraction digits ("12.30", ".50", "0.00", "-.05", "-0").
#include <cstddef>
#include <cstdint>

namespace tqz::hostconv {

// Bytes a text buffer needs for a field of n bytes at this scale.
inline std::size_t decimalTextSize(std::uint64_t n, unsigned scale) {
  return static_cast<std::size_t>(2 * n + scale + 4);
}

// Both return the length of the NUL-terminated text. Sign nibble (packed) or
// zone of the last byte (zoned) 0xB or 0xD is negative. Digit nibbles are not
// checked: one above 9 ends the digits taken.
std::size_t packedToChar(const unsigned char* source, char* text, std::uint64_t n, unsigned scale);
// formatted false: one character per byte, (byte & 0x0F) | 0x30, no sign or
// point; a negative value's last character becomes 'p'-'y'.
std::size_t zonedToChar(const unsigned char* source, char* text, std::uint64_t n, unsigned scale, bool formatted);

}  // namespace tqz::hostconv

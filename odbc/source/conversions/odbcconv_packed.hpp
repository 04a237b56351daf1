#pragma once
// Host packed and zoned decimal fields to decimal text and back.
//
// Packed: precision digits in precision / 2 + 1 bytes, high nibble first, the
// last nibble the sign (0xB or 0xD negative, written 0xD or 0xF), a pad
// nibble 0 first when the precision is even. Zoned: one digit per byte in its
// low nibble, zone 0xF, the zone of the last byte the sign (0xB or 0xD
// negative, written 0xD).
//
// Decimal text: an optional '-', the integer digits without leading zeros
// (none when the integer part is 0), then '.' and exactly `scale` fraction
// digits when the scale is above 0; zero, negative zero included, is "0".
#include <cstddef>

struct ConversionContext;

namespace odbcconv {

// Room the text of a field needs (its NUL included): sign, digits, point,
// the zeros a scale beyond the digits brings.
constexpr std::size_t decimalTextSize(std::size_t digits, int scale) {
  return 3 + digits + (scale > 0 ? static_cast<std::size_t>(scale) : 0);
}

// The text of a packed field of `bytes` bytes (2 x bytes - 1 digits) or of a
// zoned field of `bytes` bytes (as many digits) into target, NUL-terminated.
// Returns the text's length, or 0 with nothing written when targetSize is
// below decimalTextSize.
std::size_t packedToChar(const unsigned char* field, char* target, std::size_t targetSize, std::size_t bytes,
                         int scale);
std::size_t zonedToChar(const unsigned char* field, char* target, std::size_t targetSize, std::size_t bytes,
                        int scale);

// Numeric text into a packed field of precision / 2 + 1 bytes or a zoned
// field of precision bytes with `scale` fraction digits, the digits taken
// from the parsed value (its exponent applied). Returns 0; 30019 for text
// that is no number and 30160 for integer digits beyond precision - scale
// (both with the field unchanged); 30126 when fraction digits beyond the
// scale were dropped (the rest is stored). Zero is written with a positive
// sign.
unsigned int charToPacked(const char* text, unsigned char* target, int precision, int scale,
                          ConversionContext& context);
unsigned int charToZoned(const char* text, unsigned char* target, int precision, int scale,
                         ConversionContext& context);

}  // namespace odbcconv

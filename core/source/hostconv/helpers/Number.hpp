#pragma once
// Numeric text read into a normalised digit string: sign, integer digits
// without leading zeros, the point as written, fraction digits without
// trailing zeros, and the exponent as written. The state machine works over
// any text buffer, so a caller with a longer record can run it too.
#include <cstddef>
#include <cstdint>

namespace tqz::hostconv {

enum NumberStatus : std::uint32_t {
  kNumberValid = 0,
  kNumberFractionLost = 1,  // digits after the point were dropped
  kNumberSyntax = 2,        // not a number
  kNumberOutOfRange = 3,    // too large, or too long for the record
};

struct NumberFields {
  std::uint32_t status = kNumberValid;
  std::uint32_t intDigits = 0;   // digits before the point, leading zeros not counted
  std::uint32_t fracDigits = 0;  // digits after the point, trailing zeros not counted
  std::uint32_t length = 0;      // characters in the text
  std::uint8_t isZero = 1;       // no digit 1-9 was read
  std::uint8_t isNegative = 0;   // a '-' sign was read
};

// Parses the NUL-terminated `in` into `fields` and the normalised `text` of
// `capacity` bytes (its NUL included). Blanks (tab, space) may surround the
// number; anything else after it is a syntax error. A stored form that does
// not fit the capacity sets kNumberOutOfRange.
void parseNumberText(const char* in, NumberFields& fields, char* text, std::size_t capacity);

// The exponent written in a normalised text, 0 when it has none; its
// magnitude is capped at kExponentLimit.
constexpr std::int64_t kExponentLimit = 1000000000;
std::int64_t numberExponent(const char* text);

// The value of a normalised text times 10^shift (its exponent applied too),
// as integer digits without leading zeros and fraction digits without
// trailing zeros. Integer digits are written only when all of them fit
// intCap (`fits`); at most fracCap fraction digits are written, and fracMore
// says that more, non-zero, ones followed. A text that did not parse (syntax
// or too long) never fits.
struct DigitSplit {
  bool fits = true;
  std::size_t intLen = 0;
  std::size_t fracLen = 0;  // digits written to fracOut
  bool fracMore = false;
};
DigitSplit splitNumberDigits(const char* text, const NumberFields& fields, std::int64_t shift, char* intOut,
                             std::size_t intCap, char* fracOut, std::size_t fracCap);

class Number : public NumberFields {
 public:
  static constexpr std::size_t kTextSize = 100;
  char text[kTextSize] = {};

  void parse(const char* in) { parseNumberText(in, *this, text, kTextSize); }

  // The value as a signed 64-bit integer with the exponent applied; sets
  // kNumberOutOfRange (returning 0) beyond the 64-bit range, and
  // kNumberFractionLost when digits after the point were dropped.
  explicit operator long();

  // Multiplies by 10^-places (places < 0) or divides by 10^places by moving
  // the point, then parses the result again. Returns 0, or 31004 with the
  // number unchanged when the result would not fit the record.
  unsigned scale(int places, char point);

  std::int64_t exponent() const { return numberExponent(text); }
  DigitSplit split(std::int64_t shift, char* intOut, std::size_t intCap, char* fracOut,
                   std::size_t fracCap) const {
    return splitNumberDigits(text, *this, shift, intOut, intCap, fracOut, fracCap);
  }
};

}  // namespace tqz::hostconv

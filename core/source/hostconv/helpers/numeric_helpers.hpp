#pragma once
// Helpers the conversions of both directions share: narrowing of 16-bit
// text, the checked narrowing of double to float, the rounding options of
// decimal floating point, moving the point of digit text, host zoned fields
// and ODBC numeric structures from numeric text, and the number/text steps
// that must not depend on the process locale.
#include <cstddef>
#include <cstdint>

#include "decContext.h"
#include "tqzdbconv.h"

namespace tqz::hostconv {

// The shared empty text ANSIString hands out for null input; never freed.
extern const char pszEmptyString[1];

// An owned narrow copy of 16-bit text (units in the client's byte order):
// units below 128 are kept, every other unit becomes 0x1A.
class ANSIString {
 public:
  ANSIString(const void* units, std::size_t byteLength);
  ~ANSIString();
  ANSIString(const ANSIString&) = delete;
  ANSIString& operator=(const ANSIString&) = delete;
  const char* text() const { return text_; }
  std::size_t length() const { return length_; }

 private:
  const char* text_ = pszEmptyString;
  std::size_t length_ = 0;  // characters before the NUL
};

// Rounds to float; 31004 when that raised invalid, divide-by-zero, overflow
// or underflow (inexact alone is fine). The float is stored in every case.
unsigned doubleToFloat(double value, float& out);

// Rounding option 0-6 to the decimal context's rounding mode; any other
// option gives 7, which is no mode (a conversion that must round then fails).
enum rounding roundingMode(std::uint32_t option);

// Moves the point of the decimal text in `text` (a buffer of `size` bytes):
// places < 0 multiplies by 10^-places, places >= 0 divides by 10^places,
// padding with zeros. Returns 0, or 31004 with the text unchanged when the
// result would not fit the buffer.
unsigned adjustScale(char* text, std::size_t size, int places);

// Writes the host zoned-decimal field of `precision` bytes for numeric text.
// Returns 0, 31011 (fraction digits dropped), 31012 (integer digits do not
// fit, field untouched) or 31005 (not a number, field untouched).
unsigned charToZoned(const char* text, unsigned char* field, unsigned precision, unsigned scale);

// Fills the 19 bytes of an ODBC numeric structure from numeric text: the
// digits before the point after scaling by 10^scale form the magnitude.
// Returns 0, 31007 (fraction dropped), 31012 (beyond the precision or 128
// bits) or 31005 (not a number).
constexpr std::size_t kNumericSize = 19;
unsigned charToNumeric(const char* text, unsigned char* numeric, unsigned precision, unsigned scale);

// Reads decimal text ('.' or ',' as the point) as a double, correctly
// rounded and whatever the process locale; 31004 when the value overflows
// (the infinity is stored), else 0.
unsigned decimalTextToDouble(const char* text, double& out);
// The same as a float, rounded once from the decimal value (no double
// rounding through a double); 31004 when the value overflows single
// precision or underflows it (becomes 0 or loses precision below its normal
// range). The rounded value is stored in every case.
unsigned decimalTextToFloat(const char* text, float& out);

// The shortest text that reads back to the same value ("1234567", "0.1",
// "1.5E+300"; a float as a float); "INF" or "-INF" for infinities. NaN is the
// caller's to refuse. Returns the text's length; the buffer needs 32 bytes.
constexpr std::size_t kShortestTextSize = 32;
std::size_t shortestText(double value, char* out);
std::size_t shortestText(float value, char* out);

}  // namespace tqz::hostconv

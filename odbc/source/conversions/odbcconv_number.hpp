#pragma once
// Numeric text of the driver's conversions: the number record
// odbcconv::Number (the host data conversion's parser run over a record of
// 318 characters) and the helpers that turn numeric text into ODBC numeric
// structures and integers, posting their own diagnostics on the context's list.
//
// A value's exponent is applied decimally before any range check ("1E3" is
// 1000); only blanks may follow a number; a text whose digits do not fit the
// record is refused: 22003 (30160) when its integer digits overflow it,
// 22018 (30019) otherwise. Errors carry the context's current column or
// parameter number, syntax errors and warnings none.
#include <sql.h>

#include <cstddef>
#include <cstdint>

#include "hostconv/helpers/Number.hpp"

struct ConversionContext;

namespace odbcconv {

class Number : public tqz::hostconv::NumberFields {
 public:
  static constexpr std::size_t kTextChars = 318;
  // Optional '-', digits without leading zeros, the point as written, the
  // fraction digits without trailing zeros, any exponent as written.
  char text[kTextChars + 1] = {};

  void parse(const char* in) { tqz::hostconv::parseNumberText(in, *this, text, sizeof text); }

  // Moves the point of the value: shift < 0 multiplies by 10^-shift, shift >
  // 0 divides by 10^shift (`point` is the point character a text without one
  // gets), then parses the result again. False, with status 3, when the
  // result would not fit the record.
  bool scale(int shift, char point);

  // The value as a signed 64-bit integer, exponent applied, fraction
  // dropped: status 1 when a fraction was dropped, 3 (and 0) beyond the
  // 64-bit range. A record that did not parse gives 0 and keeps its status.
  explicit operator long long();

  // The value times 10^shift (exponent applied) as integer digits and at most
  // fracCap fraction digits (Number.hpp).
  tqz::hostconv::DigitSplit split(std::int64_t shift, char* intOut, std::size_t intCap, char* fracOut,
                                  std::size_t fracCap) const {
    return tqz::hostconv::splitNumberDigits(text, *this, shift, intOut, intCap, fracOut, fracCap);
  }

  // Why the record cannot be used: 0 when it parsed; 30019 for a syntax
  // error or digits beyond the record after the point; 30160 when its
  // integer digits ran past the record.
  unsigned int refusal() const;
};

// Fills an SQL_NUMERIC_STRUCT: the digits before the point of text x
// 10^scale form the 128-bit magnitude (all 39 digits of it). Returns 0
// (warning 30074 when a fraction was dropped), 30160 (more integer digits
// than the precision, or above 2^128 - 1; target unchanged) or 30019.
unsigned int charToNumeric(const char* text, SQL_NUMERIC_STRUCT& target, int precision, int scale,
                           ConversionContext& context);

// Unsigned targets in the client's byte order: 0 (warning 30074 for a
// dropped fraction), 30019 (target unchanged) or 30160 (a negative value or
// one above the type's limit; target 0).
unsigned int charToU8(const char* text, std::uint8_t& target, ConversionContext& context);
unsigned int charToU16(const char* text, std::uint16_t& target, ConversionContext& context);
unsigned int charToU32(const char* text, std::uint32_t& target, ConversionContext& context);
unsigned int charToU64(const char* text, std::uint64_t& target, ConversionContext& context);

// Host integers, big-endian at target (2, 4 or 8 bytes): 0, 30019 (target
// unchanged), 30160 (out of range: target 0) or 30126 (a fraction, which a
// host integer does not take: the integer part is stored).
unsigned int charToSMALLINT(const char* text, unsigned char* target, ConversionContext& context);
unsigned int charToINTEGER(const char* text, unsigned char* target, ConversionContext& context);
unsigned int charToBIGINT(const char* text, unsigned char* target, ConversionContext& context);

// The value of n decimal digit characters (each its low four bits).
std::uint64_t ctoll(const char* digits, std::size_t n);

// Rounds to single precision; 30018 when that raised invalid, divide by
// zero, overflow or underflow (the rounded value is stored in every case).
unsigned int doubleToFloat(double value, float& target, ConversionContext& context);

// The value in "%.*E" form without trailing fraction zeros (1.500000E+01 is
// 1.5E+01, 1.000E+01 is 1.E+01) into a buffer of `size` bytes. Returns the
// text's length, or 0 with an empty text when it does not fit.
std::size_t ConvToExpSz(char* buffer, std::size_t size, int precision, double value);

}  // namespace odbcconv

#pragma once
// Constant tables the host data conversions share: the fixed EBCDIC/ASCII
// translation, hexadecimal digits, the characters numeric text may hold,
// digit weights of date and time fields and the days before each month.
#include <array>
#include <cstdint>

namespace tqz::hostconv {

// Host code page 277 to ISO 8859-1 and back; both are permutations of 0-255.
extern const std::array<unsigned char, 256> E2A;
extern const std::array<unsigned char, 256> A2E;

// Value of a hexadecimal digit byte ('0'-'9', 'A'-'F', 'a'-'f', and the
// EBCDIC digits 0xF0-0xF9 and 0xB0-0xB9); 0xFF for every other byte.
extern const std::array<unsigned char, 256> A2X;
// "0123456789ABCDEF".
extern const std::array<char, 16> X2A;
// Upper-case hexadecimal text of every byte value, two characters each.
extern const std::array<std::array<char, 2>, 256> hexAsciiTable;

// 1 for tab, blank, '+', ',', '-', '.', '0'-'9', 'E' and 'e'.
extern const std::array<unsigned char, 256> isValidNumericLiteralChar;

// Digit weights d * 10^k for d = 0-9.
extern const std::array<std::uint32_t, 10> times10;
extern const std::array<std::uint32_t, 10> times100;
extern const std::array<std::uint32_t, 10> times1000;
extern const std::array<std::uint32_t, 10> times10000;
extern const std::array<std::uint32_t, 10> times100000;

// Days before months 1-12, then the year's length.
extern const std::array<std::uint16_t, 13> leapYearDays;
extern const std::array<std::uint16_t, 13> nonLeapYearDays;

}  // namespace tqz::hostconv

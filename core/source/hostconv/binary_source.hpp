#pragma once
// Reading host binary integers, shared by the plain and the with-scale rows.
#include <cstddef>
#include <cstdint>

namespace tqz::hostconv {

// The big-endian two's complement value of `width` bytes, sign-extended;
// false when the source is shorter.
bool readBigEndian(const unsigned char* src, std::uint64_t srcLen, unsigned width, std::int64_t& value);

// Decimal text of a value ("%lld"); the buffer needs kIntegerTextSize bytes.
constexpr std::size_t kIntegerTextSize = 24;
std::size_t integerText(std::int64_t v, char* out);

// The ODBC rule of a C BIT for an integer: 0 and 1 as they are, 31012 else.
std::uint32_t integerBit(std::int64_t v, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);

// The host bytes as they are: `width` bytes, 31001 with a shorter target.
std::uint32_t rawInteger(const unsigned char* src, unsigned width, unsigned char* dst, std::uint64_t dstLen,
                         std::uint64_t& outLen);

}  // namespace tqz::hostconv

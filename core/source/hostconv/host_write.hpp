#pragma once
// Building blocks of the C-to-host members: the host targets by kind, their
// length prefixes, text written as host character or graphic fields, and the
// host numbers (binary integers, packed decimal, floating point, DECFLOAT)
// written from numeric text.
#include <cstddef>
#include <cstdint>

#include "hostconv/conv_types.hpp"
#include "hostconv/helpers/Number.hpp"

namespace tqz::hostconv {

// The host targets of the C-to-host members, named as the members name them.
enum class HostKind {
  CHAR,
  VARCHAR,
  CLOB,
  GRAPHIC,
  VARGRAPHIC,
  DBCLOB,
  BLOB,
  BINARY,
  VARBINARY,
  SMALLINT,
  SMALLINT_WITH_SCALE,
  INTEGER,
  INTEGER_WITH_SCALE,
  BIGINT,
  PACKED_DEC,
  ZONED_DEC,
  FLOAT,
  DATE,
  TIME,
  TIMESTAMP,
  DECFLOAT,
  BOOLEAN,
};

// Bytes of the big-endian length prefix in front of the data area (0, 2, 4).
int prefixBytes(HostKind kind);
bool isCharText(HostKind kind);     // CHAR, VARCHAR, CLOB
bool isGraphicText(HostKind kind);  // GRAPHIC, VARGRAPHIC, DBCLOB
// Width of a binary integer target (2, 4, 8), 0 for the others.
unsigned hostIntWidth(HostKind kind);
bool isScaledInt(HostKind kind);

// The big-endian prefix holding `value`.
void putPrefix(unsigned char* at, int bytes, std::uint64_t value);
// `value` as `width` bytes, most significant first.
void storeBigEndian(unsigned char* dst, unsigned width, std::uint64_t value);

// The blank of a host character field: 0x20 for UTF-8 (1208), else 0x40.
unsigned char charBlank(std::uint16_t ccsid);

// ASCII text as a host character field behind the kind's prefix: the first
// min(length, dstLen) characters (unchanged for 1208, else through A2E), the
// rest of the data area blank, the prefix holding the characters written.
// outLen = length; 31011 when the text was cut.
std::uint32_t writeCharText(HostKind kind, const char* text, std::size_t length, unsigned char* dst,
                            std::uint64_t dstLen, std::uint16_t ccsid, std::uint64_t& outLen);

// ASCII text as big-endian UTF-16 units behind the kind's prefix: the target
// CCSID must be 1200, 13488 or 61952 (else 31002, outLen 0 and a zero
// prefix); min(dstLen / 2, length) units, the rest 00 20 units (an odd last
// byte untouched), the prefix holding the units written. outLen = length;
// 31011 when the text was cut.
std::uint32_t writeGraphicText(HostKind kind, const char* text, std::size_t length, unsigned char* dst,
                               std::uint64_t dstLen, std::uint16_t ccsid, std::uint64_t& outLen);

// Either of the two above, by the kind.
std::uint32_t writeText(HostKind kind, const char* text, std::size_t length, unsigned char* dst, std::uint64_t dstLen,
                        std::uint16_t ccsid, std::uint64_t& outLen);

// What a binary integer target gets when the number does not fit it, and
// what dropped fraction digits report.
enum class IntRules {
  // Numeric text: 31012 with the low 16 bits stored (SMALLINT, at most five
  // integer digits) or 0; fraction dropped 31011.
  kText,
  // Binary floating point: 31004 with nothing stored; fraction dropped 31011
  // (the whole part stored), as for text.
  kFloat,
};

// A parsed number times 10^scale (its exponent applied), truncated toward
// zero, into a big-endian integer of `width` bytes. The caller has checked the
// target length. Not a number: 31005 with nothing stored.
std::uint32_t numberToHostInt(const Number& n, unsigned width, unsigned scale, unsigned char* dst, IntRules rules);

// Numeric text into the host packed decimal field of precision / 2 + 1 bytes
// (`precision` digits, `scale` of them after the point; sign nibble D or F):
// the field is zeroed first. 0; 31011 (fraction digits dropped); 31012 (too
// many integer digits); 31005 (not a number).
unsigned charToPacked(const char* text, unsigned char* field, unsigned precision, unsigned scale);

// Numeric text into a host FLOAT target: 4 bytes (IEEE single) when dstLen is
// 4, else 8 (double); big-endian. "1E999" and "-1E999" are the infinities; a
// value beyond the target's range, or one that vanishes in a single, gives
// 31004 with nothing stored. Not a number 31005. outLen = the width.
std::uint32_t textToHostFloat(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);
// A binary value into the same targets (double narrowed with the same tests).
std::uint32_t doubleToHostFloat(double value, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);

// The code of a decimal context's status after reading text: the first bit
// of the table (syntax 31002, division 31013, invalid operation 31016,
// invalid context 31015, storage 31019, overflow 31018, underflow 31017,
// inexact 31020, rounded 31001, clamped 31014, subnormal 31021), 0 for none.
std::uint32_t decimalStatusCode(std::uint32_t status);

// The bytes of a DECFLOAT image of that precision: 8 for 16, else 16.
std::uint64_t decFloatBytes(std::uint16_t precision);

// NUL-terminated numeric text into the DECFLOAT target (decimal64 when the
// target precision is 16, else decimal128) under the rounding option, with
// `point` as the decimal point of the text. The target must be 8 or 16 bytes
// and hold the image (else 31004, nothing written). outLen = image bytes.
std::uint32_t textToDecFloat(const char* text, char point, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint32_t roundingOption, std::uint64_t& outLen);

// 1 for a true word (1, T, TRUE, ON, YES, Y), 0 for a false word (0, F,
// FALSE, OFF, NO, N), any case, blanks around it ignored; -1 otherwise.
int isTrueString(const char* text, std::size_t length);

// The target of a fixed-width host value must hold it; else 31011.
inline bool holds(std::uint64_t dstLen, std::uint64_t width) { return dstLen >= width; }

}  // namespace tqz::hostconv

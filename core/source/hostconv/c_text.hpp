#pragma once
// C text into host types: the work of the C CHAR members, which the wide,
// numeric and floating-point families reuse for the text they make.
#include <cstdint>

#include "hostconv/host_write.hpp"

namespace tqz::hostconv {

// Narrow C text of `length` bytes (not necessarily terminated) into the host
// target, by the rules of the C CHAR row: character and graphic targets
// through the converter from the source column's CCSID, CCSID 65535 and BLOB
// targets from hexadecimal digit pairs, the numbers parsed (exponents
// applied), dates and times from their escape clauses or fixed positions.
std::uint32_t textToHost(HostKind kind, const char* text, std::uint64_t length, unsigned char* dst,
                         std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                         std::uint64_t& outLen, PiNlConversionDetail* detail, const TqzDbConvInfo& info);

// The same for NUL-terminated numeric text the library made itself, with
// '.' as its point (never the caller's DECFLOAT separator).
std::uint32_t numericTextToHost(HostKind kind, const char* text, unsigned char* dst, std::uint64_t dstLen,
                                const TqzDbColInfo& dstCol, std::uint64_t& outLen, const TqzDbConvInfo& info);

// Character and graphic targets through the shared converter from srcCcsid
// to the target column's CCSID (SI/SO handling for character targets, the
// blank pad when padOutput asks for it, never for CLOB and DBCLOB). The
// prefix holds what was written (bytes, or characters for graphic kinds);
// outLen is what the converter produced or needed. Returns the converter's
// code, or 31005 (zero prefix, outLen 0) when the pair has no converter.
std::uint32_t convertTextToHost(HostKind kind, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                                std::uint64_t dstLen, std::uint16_t srcCcsid, const TqzDbColInfo& dstCol,
                                std::uint64_t& outLen, PiNlConversionDetail* detail, const TqzDbConvInfo& info);

// Hexadecimal digit pairs into bytes behind the kind's prefix (CHAR,
// VARCHAR, BLOB): `chars` characters of `unitBytes` bytes each (1 narrow, 2
// wide: its low 8 bits are the character); a last odd character is ignored;
// the rest of the data area 0x40; prefix and outLen the pairs converted.
// 31011 when characters were left over (more than 2 x dstLen), else 31005 when a character was no
// hexadecimal digit (its nibble is 0), else 0.
std::uint32_t hexToHost(HostKind kind, const unsigned char* src, std::uint64_t chars, unsigned unitBytes,
                        unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen);

// The ODBC numeric structure's value as decimal text with `point` (sign,
// integer digits, point and fraction digits; no leading or trailing zeros)
// into a buffer of Number::kTextSize bytes. Returns 0, or 31012 when the
// text would be longer than 99 characters (nothing written).
unsigned numericToChar(const unsigned char* numeric, char* text, char point);

// Date, time and timestamp text (text_datetime_to_sql.cpp).
std::uint32_t textToHostDate(const char* text, std::uint64_t length, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint64_t& outLen, PiNlConversionDetail* detail,
                             const TqzDbConvInfo& info);
std::uint32_t textToHostTime(const char* text, std::uint64_t length, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint64_t& outLen);
std::uint32_t textToHostTimestamp(const char* text, std::uint64_t length, unsigned char* dst, std::uint64_t dstLen,
                                  const TqzDbColInfo& dstCol, std::uint64_t& outLen);

}  // namespace tqz::hostconv

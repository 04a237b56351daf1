#pragma once
// The work of the character and graphic families, shared by the members of
// the fixed, varying and large-object forms: each passes the data behind its
// length prefix.
#include "hostconv/conv_types.hpp"

namespace tqz::hostconv {

// Width of a fixed-width C target (BIT, NUMERIC, the integers, FLOAT, DOUBLE,
// the date/time structures); 0 for the others.
std::uint64_t fixedWidth(CType type);

// ASCII numeric, date or time text into a fixed-width C target, by the rules
// of host character data (the source column gives the date/time format).
std::uint32_t textValueToC(CType type, const char* text, std::size_t length, unsigned char* dst,
                           std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                           std::uint64_t& outLen);

// Host character data of n bytes into the C type.
std::uint32_t charDataToC(CType type, const unsigned char* data, std::uint64_t n, unsigned char* dst,
                          std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                          std::uint64_t& outLen, PiNlConversionDetail* detail);

// Host graphic data of n bytes into the C type.
std::uint32_t graphicDataToC(CType type, const unsigned char* data, std::uint64_t n, unsigned char* dst,
                             std::uint64_t dstLen, const TqzDbColInfo& srcCol, const TqzDbColInfo& dstCol,
                             std::uint64_t& outLen, PiNlConversionDetail* detail);

}  // namespace tqz::hostconv

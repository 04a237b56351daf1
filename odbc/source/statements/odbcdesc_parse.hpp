#pragma once
// What the builders of descriptor records share: the check of a format's
// entries, and the name helpers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datastream/odbcds_reader.hpp"

class STATEMENT_INFO;
struct COLUMN_INFO;

namespace odbcdesc {

// A block of result data is laid out by the reply reader.
using odbcds::ResultLayout;

// Whether an entry of a data format or parameter-marker format describes a
// field its host type can have: for a known type a length the type allows
// (within the host's row limit, a LOB's within its largest size), a
// decimal's precision and scale and a binary integer's scale within its
// digits, a TIMESTAMP's digits when the entry gives them (timestampDigits).
// A type the driver does not know fits whatever it says.
bool entryFits(std::uint16_t hostType, std::uint32_t length, std::uint16_t at8, std::uint16_t at10, bool sxFormat,
               bool timestampDigits);

// Host text (the statement's host CCSID) or client text to 4-byte
// characters, at most maxChars of them.
std::wstring hostToWide(STATEMENT_INFO& s, const unsigned char* text, std::size_t bytes, std::size_t maxChars);
std::wstring clientToWide(STATEMENT_INFO& s, const unsigned char* text, std::size_t bytes, std::size_t maxChars);
// A column's name: trailing blanks off, "_COLUMN_n" for none, delimited
// when the connection asks for it.
std::wstring columnName(const STATEMENT_INFO& s, std::wstring name, std::uint32_t number);
// Precision, scale, lengths and display length of a mapped record.
void deriveSizes(STATEMENT_INFO& s, COLUMN_INFO& r, bool sxFormat, std::uint16_t at8, std::uint16_t at10);

}  // namespace odbcdesc

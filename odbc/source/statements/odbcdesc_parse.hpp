#pragma once
// What the builders of descriptor records share: the checks of a format and
// a block, and the name helpers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datastream/odbcds_reader.hpp"

class DESCRIPTOR_INFO;
class STATEMENT_INFO;
struct COLUMN_INFO;

namespace odbcdesc {

// A block of result data is laid out by the reply reader.
using odbcds::ResultLayout;

// Whether an entry of a data format or parameter-marker format describes a
// field its host type can have: a known type, a length the type allows
// (within the host's row limit, a LOB's within its largest size), a
// decimal's precision and scale and a binary integer's scale within its
// digits, a TIMESTAMP's digits when the entry gives them (timestampDigits).
bool entryFits(std::uint16_t hostType, std::uint32_t length, std::uint16_t at8, std::uint16_t at10, bool sxFormat,
               bool timestampDigits);
// Whether every null indicator of a block is one the host defines: 0 (a
// value), -1 (NULL) or -2 (NULL for a value the host could not map). With
// the descriptor the host's description built, -1 also needs a column it
// describes as nullable.
bool indicatorsDefined(const ResultLayout& block, const DESCRIPTOR_INFO* described);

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

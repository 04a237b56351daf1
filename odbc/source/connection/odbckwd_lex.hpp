#pragma once
// The reader of connection-string syntax, shared by the keyword set (which
// stores the pairs) and the trace (which masks the password values), so both
// see the same pairs in the same places.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kwdlex {

struct Pair {
  std::size_t keyBegin = 0;  // the keyword, trailing blanks dropped
  std::size_t keyEnd = 0;
  std::size_t rawBegin = 0;  // the value as written (braces and quotes included)
  std::size_t rawEnd = 0;
  std::string value;         // the value as read
};

// The length of the string as the parser sees it: up to length bytes or
// the first zero byte.
std::size_t effectiveLength(const char* text, std::size_t length);

// Reads the pairs of a connection string in order and calls visit(pair)
// for each; a non-zero result of visit ends the walk with it. Returns 0,
// visit's result, or 30137 when the string is not well formed (a ";" inside
// a keyword, a keyword without "=", nothing after the last "=", a "{" or an
// opening quote of a value that is never closed); then *malformedAt, when
// given, is the offset where the pair that is not well formed begins.
template <class Visit>
unsigned int walk(const char* text, std::size_t length, Visit&& visit, std::size_t* malformedAt = nullptr);

// Wipes a pair's value (it may be a password).
void wipeValue(Pair& pair) noexcept;

// A number as the C library's atoi reads it (leading blanks, a sign,
// digits), as an unsigned 32-bit number (-1 is 0xFFFFFFFF); false for one
// that does not fit 32 bits, signed or unsigned.
bool parseNumber(const char* text, std::uint32_t& out);

// One pair starting at position i (blanks and ";" before it already
// skipped); i ends at the ";" that ended the value or at the end. 0 or 30137.
unsigned int readPair(const char* text, std::size_t n, std::size_t& i, Pair& pair);

template <class Visit>
unsigned int walk(const char* text, std::size_t length, Visit&& visit, std::size_t* malformedAt) {
  const std::size_t n = effectiveLength(text, length);
  std::size_t i = 0;
  struct WipedPair : Pair {
    ~WipedPair() { wipeValue(*this); }
  } pair;
  for (;;) {
    while (i < n && (text[i] == ' ' || text[i] == ';')) ++i;
    if (i == n) return 0;
    const std::size_t begin = i;
    if (const unsigned int rc = readPair(text, n, i, pair)) {
      if (malformedAt != nullptr) *malformedAt = begin;
      return rc;
    }
    if (const unsigned int rc = visit(static_cast<const Pair&>(pair))) return rc;
  }
}

}  // namespace kwdlex

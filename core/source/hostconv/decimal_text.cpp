/*
 * Turns packed and zoned decimal fields into ASCII text with a fixed number of fraction digits.
 * Both converters first write a raw text of sign, digits and point from the bytes; normalise then
 * trims it in place, and fitScale pads or cuts the fraction and returns the length. normalise has
 * to run first, because it removes stray characters that fitScale would otherwise count as
 * fraction digits. The unformatted zoned form skips both steps.
 */
#include "hostconv/decimal_text.hpp"

#include <cstring>

namespace tqz::hostconv {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isPoint(char c) { return c == '.' || c == ','; }

// Normalises the raw text in place: sign, integer digits without leading
// zeros, point and fraction digits without trailing zeros; "0" when no digit
// is left. Everything from the first other character on is dropped.
void normalise(char* t) {
  std::size_t i = 0, o = 0;
  while (t[i] == ' ') ++i;
  if (t[i] == '+') ++i;
  if (t[i] == '-') {
    t[o++] = '-';
    ++i;
  }
  // Marks where the digits begin, so that a text left with no digits can be recognised below.
  const std::size_t signEnd = o;
  while (t[i] == ' ') ++i;
  while (t[i] == '0') ++i;
  while (isDigit(t[i])) t[o++] = t[i++];
  if (isPoint(t[i])) {
    t[o++] = t[i++];
    while (isDigit(t[i])) t[o++] = t[i++];
    while (t[o - 1] == '0') --o;
    // The trimming stops at the point at the latest. "12.00" becomes "12", and "-0.00" shrinks to
    // "-" and then gets its "0" back.
    if (isPoint(t[o - 1])) --o;
  }
  if (o == signEnd) t[o++] = '0';
  t[o] = '\0';
}

// Gives the text exactly `scale` fraction digits (no point for scale 0).
std::size_t fitScale(char* t, unsigned scale) {
  std::size_t len = std::strlen(t);
  std::size_t point = 0;
  while (point < len && !isPoint(t[point])) ++point;
  // A point is added even for scale 0, so the arithmetic below has one case; it is cut off again
  // at the end.
  if (point == len) t[len++] = '.';
  const std::size_t have = len - point - 1;
  if (have < scale) {
    std::memset(t + len, '0', scale - have);
    len += scale - have;
  } else {
    // Extra fraction digits are cut, not rounded.
    len = point + 1 + scale;
  }
  if (scale == 0) len = point;
  t[len] = '\0';
  return len;
}

}  // namespace

// The bytes 01 23 4C at scale 2 hold the digits 01234 and a positive sign, and give "12.34".
std::size_t packedToChar(const unsigned char* source, char* text, std::uint64_t n, unsigned scale) {
  const std::uint64_t digits = n ? 2 * n - 1 : 0;
  const unsigned sign = n ? source[n - 1] & 0x0F : 0x0C;
  char* o = text;
  if (sign == 0x0B || sign == 0x0D) *o++ = '-';
  const char* afterSign = o;
  bool skipping = true;
  if (scale > digits) {
    // More fraction digits than the field has: the missing ones lead with zeros.
    *o++ = '.';
    std::memset(o, '0', scale - digits);
    o += scale - digits;
    skipping = false;
  }
  for (std::uint64_t i = 0; i < digits; ++i) {
    // With scale 0 this index is past the last digit, so no point is written.
    if (scale <= digits && i == digits - scale) {
      *o++ = '.';
      skipping = false;
    }
    const unsigned nibble = (i % 2 == 0) ? source[i / 2] >> 4 : source[i / 2] & 0x0F;
    // A nibble above 9 becomes one of ':' to '?', and normalise ends the text there.
    const char c = static_cast<char>(nibble | 0x30);
    if (skipping && c == '0') continue;
    skipping = false;
    *o++ = c;
  }
  if (o == afterSign) *o++ = '0';
  *o = '\0';
  normalise(text);
  return fitScale(text, scale);
}

std::size_t zonedToChar(const unsigned char* source, char* text, std::uint64_t n, unsigned scale, bool formatted) {
  const unsigned zone = n ? source[n - 1] >> 4 : 0x0F;
  const bool negative = zone == 0x0B || zone == 0x0D;
  char* o = text;
  auto digit = [](unsigned char b) { return static_cast<char>((b & 0x0F) | 0x30); };
  if (!formatted) {
    for (std::uint64_t i = 0; i < n; ++i) *o++ = digit(source[i]);
    // Setting these bits turns '0'-'9' into 'p'-'y': F1 D2 gives "1r".
    if (negative && n) o[-1] = static_cast<char>(o[-1] | 0x70);
    *o = '\0';
    return static_cast<std::size_t>(o - text);
  }
  if (negative) *o++ = '-';
  // Two digits at scale 4 need two leading zeros: F1 F2 gives ".0012". The split also keeps n -
  // scale below from wrapping.
  if (scale > n) {
    *o++ = '.';
    std::memset(o, '0', scale - n);
    o += scale - n;
    for (std::uint64_t i = 0; i < n; ++i) *o++ = digit(source[i]);
  } else {
    for (std::uint64_t i = 0; i < n - scale; ++i) *o++ = digit(source[i]);
    if (scale) *o++ = '.';
    for (std::uint64_t i = n - scale; i < n; ++i) *o++ = digit(source[i]);
  }
  *o = '\0';
  normalise(text);
  return fitScale(text, scale);
}

}  // namespace tqz::hostconv

// Numeric text into SQL_C_CHAR and SQL_C_WCHAR buffers.
#include "odbcconv_numtext.hpp"

#include <cstdint>
#include <cstring>

#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace odbcconv {

namespace {

// Writes n characters (bytes or 16-bit units) and a terminator at target.
void put(unsigned char* target, bool wide, const char* part, std::size_t n, std::size_t& at) {
  // The position counts characters, not bytes, and is advanced for the caller, so successive calls
  // append.
  for (std::size_t i = 0; i < n; ++i, ++at) {
    if (wide) {
      const std::uint16_t unit = static_cast<unsigned char>(part[i]);
      // Copied bytewise because target need not be aligned for 16-bit units.
      std::memcpy(target + 2 * at, &unit, 2);
    } else {
      target[at] = static_cast<unsigned char>(part[i]);
    }
  }
}

void terminate(unsigned char* target, bool wide, std::size_t at) {
  if (wide) {
    target[2 * at] = 0;
    target[2 * at + 1] = 0;
  } else {
    target[at] = 0;
  }
}

}  // namespace

// Only fraction digits may be cut, without rounding; integer digits and the exponent are kept
// whole or the value is refused.
unsigned int numericTextToC(ConversionContext& context, const char* text, std::size_t length, bool wide,
                            unsigned char* target, SQLLEN targetLength, SQLLEN& outLength) {
  const std::size_t unit = wide ? 2 : 1;
  // Set before any exit, so the caller learns the full length in bytes, without terminator, even
  // when the text is cut or refused.
  outLength = static_cast<SQLLEN>(length * unit);
  // An odd last byte of a wide buffer is not used.
  const SQLLEN slots = targetLength > 0 ? targetLength / static_cast<SQLLEN>(unit) : 0;
  if (target == nullptr || slots == 0) {
    // No buffer to write to: the caller learns the length only.
    context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
    return 0;
  }
  const std::size_t room = static_cast<std::size_t>(slots - 1);  // characters before the terminator
  std::size_t at = 0;
  if (length <= room) {
    put(target, wide, text, length, at);
    terminate(target, wide, at);
    return 0;
  }
  std::size_t expPos = 0;
  while (expPos < length && text[expPos] != 'E' && text[expPos] != 'e') ++expPos;
  std::size_t pointPos = 0;
  while (pointPos < expPos && text[pointPos] != '.' && text[pointPos] != ',') ++pointPos;
  const std::size_t whole = pointPos;          // sign and integer digits
  const std::size_t exponent = length - expPos;
  // Refused before anything is written. Text without a point ends here too, since it has no
  // fraction to shorten.
  if (whole + exponent > room) {
    return context.messageList->fail(odbcmsg::kNumericOutOfRange, context.currentColumn);
  }
  const std::size_t fraction = pointPos < expPos ? expPos - pointPos - 1 : 0;
  std::size_t keep = 0;
  // One place goes to the point. "1.2345E+10" with room for 8 keeps two fraction digits and gives
  // "1.23E+10"; with no place for a digit the point is left out as well.
  if (room > whole + exponent + 1) keep = room - whole - exponent - 1;
  if (keep > fraction) keep = fraction;
  bool wholeDigits = false;
  for (std::size_t i = 0; i < whole; ++i) wholeDigits = wholeDigits || (text[i] >= '0' && text[i] <= '9');
  if (keep == 0 && !wholeDigits) {
    // Nothing but a sign before the point (-.001): the value cut is 0.
    if (room > exponent) put(target, wide, "0", 1, at);
  } else {
    put(target, wide, text, whole, at);
    // One more than keep, to include the point.
    if (keep > 0) put(target, wide, text + pointPos, keep + 1, at);
  }
  put(target, wide, text + expPos, exponent, at);
  terminate(target, wide, at);
  context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
  return 0;
}

}  // namespace odbcconv

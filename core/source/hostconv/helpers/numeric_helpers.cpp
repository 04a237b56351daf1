/*
 * Converts numbers between text, binary floating point, zoned decimal and the ODBC numeric layout,
 * reporting lost or unrepresentable values through return codes. The decimal targets parse the
 * text first and then place its digits directly, so they avoid binary rounding. Reading floating
 * point goes through the C library with a fixed "C" locale, so the process locale does not decide
 * what a decimal point is. Text scaling works in place within the caller's buffer.
 */
#include "hostconv/helpers/numeric_helpers.hpp"

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>

#include "hostconv/helpers/Int128.hpp"
#include "hostconv/helpers/Number.hpp"
#include "platform/c_library_locks.hpp"
#include "platform/return_codes.hpp"

namespace tqz::hostconv {

const char pszEmptyString[1] = {'\0'};

ANSIString::ANSIString(const void* units, std::size_t byteLength) {
  if (units == nullptr) return;
  const std::size_t n = byteLength / 2;
  char* text = new char[byteLength + 1];
  const auto* in = static_cast<const unsigned char*>(units);
  // Each 16-bit unit becomes one character, and units from 128 up become 0x1A, so a surrogate pair
  // gives two of them. An odd last byte is ignored, and memcpy allows unaligned input.
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t u;
    std::memcpy(&u, in + 2 * i, 2);
    text[i] = u < 128 ? static_cast<char>(u) : '\x1A';
  }
  text[n] = '\0';
  text_ = text;
  length_ = n;
}

ANSIString::~ANSIString() {
  // The shared empty string is static storage and must not be deleted; other texts were allocated
  // by the constructor.
  if (text_ != pszEmptyString) delete[] text_;
}

unsigned doubleToFloat(double value, float& out) {
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile double in = value;  // keeps the narrowing at run time, after the clear
  volatile float narrowed = static_cast<float>(in);
  out = narrowed;
  // Inexact results are not counted, so 0.1 passes although it is rounded, while 1e39 overflows
  // and is reported. The narrowed value is stored in either case.
  return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW) ? rc::kConvNotRepresentable
                                                                                     : rc::kOk;
}

enum rounding roundingMode(std::uint32_t option) {
  // The option is the index into this table, so the order of the entries is part of the interface.
  static const enum rounding kModes[7] = {ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_DOWN,  ROUND_CEILING,
                                          ROUND_FLOOR,     ROUND_HALF_DOWN, ROUND_UP};
  return option < 7 ? kModes[option] : static_cast<enum rounding>(7);
}

unsigned adjustScale(char* text, std::size_t size, int places) {
  std::size_t len = std::strlen(text);
  if (places < 0) {
    const std::size_t k = static_cast<std::size_t>(-static_cast<long>(places));
    // Checked before the first write, so a refusal leaves the text unchanged.
    if (len + k + 2 > size) return rc::kConvNotRepresentable;  // zeros, a point, the NUL
    std::memset(text + len, '0', k);
    len += k;
    text[len] = '\0';
    char* point = std::strpbrk(text, ",.");
    // For "1.5" with places -2 the text is now "1.500", and moving the point two digits right
    // gives "150.0". A comma is replaced by '.' here.
    if (point) {
      std::memmove(point, point + 1, k);
      point[k] = '.';
    }
    return rc::kOk;
  }
  const std::size_t k = static_cast<std::size_t>(places);
  if (len + k + 2 > size) return rc::kConvNotRepresentable;
  const std::size_t sign = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // k zeros after the sign guarantee enough digits for the point to cross: "1.5" with places 2
  // becomes "001.5" and then "0.015".
  std::memmove(text + sign + k, text + sign, len - sign + 1);
  std::memset(text + sign, '0', k);
  len += k;
  char* point = std::strchr(text, '.');
  if (!point) {
    point = text + len;
    point[0] = '.';
    point[1] = '\0';
  }
  std::memmove(point - k + 1, point - k, k);
  point[-static_cast<std::ptrdiff_t>(k)] = '.';
  return rc::kOk;
}

unsigned charToZoned(const char* text, unsigned char* field, unsigned precision, unsigned scale) {
  Number n;
  n.parse(text);
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  const unsigned intRoom = precision > scale ? precision - scale : 0;
  const unsigned fracRoom = precision - intRoom;
  char intDigits[Number::kTextSize];
  char fracLocal[Number::kTextSize];
  std::unique_ptr<char[]> fracHeap;
  char* fracDigits = fracLocal;
  if (fracRoom > sizeof fracLocal) {
    fracHeap.reset(new char[fracRoom]);
    fracDigits = fracHeap.get();
  }
  const DigitSplit d = n.split(0, intDigits, intRoom < sizeof intDigits ? intRoom : sizeof intDigits,
                               fracDigits, fracRoom);
  if (!d.fits) return rc::kConvOutOfRange;
  // Filling with zero digits first covers the padding on both sides. "-12.5" with precision 5 and
  // scale 2 gives F0 F1 F2 F5 D0.
  std::memset(field, 0xF0, precision);
  for (std::size_t i = 0; i < d.intLen; ++i)
    field[intRoom - d.intLen + i] = static_cast<unsigned char>(intDigits[i] | 0xF0);
  for (std::size_t i = 0; i < d.fracLen; ++i)
    field[intRoom + i] = static_cast<unsigned char>(fracDigits[i] | 0xF0);
  // The sign lives in the zone of the last byte: clearing bit 0x20 turns zone F into D.
  if (n.isNegative && precision > 0) field[precision - 1] &= 0xDF;
  return d.fracMore ? rc::kConvHostFieldTooSmall : rc::kOk;
}

unsigned charToNumeric(const char* text, unsigned char* numeric, unsigned precision, unsigned scale) {
  Number n;
  n.parse(text);
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  char digits[Int128::kMaxDigits];
  char unused[1];
  // Shifting by the scale makes the stored magnitude an integer: "12.345" with scale 2 gives 1234,
  // and the dropped 5 sets fracMore.
  const DigitSplit d = n.split(scale, digits, sizeof digits, unused, 0);
  if (!d.fits || d.intLen > precision) return rc::kConvOutOfRange;
  Int128 magnitude;
  if (magnitude.fromChar(digits, d.intLen) != 0) return rc::kConvOutOfRange;
  numeric[0] = static_cast<unsigned char>(precision);
  numeric[1] = static_cast<unsigned char>(scale);
  numeric[2] = n.isNegative ? 0 : 1;
  // The magnitude is stored least significant byte first, whatever the machine's byte order: 1234
  // is 0x04D2, so numeric[3] is D2 and numeric[4] is 04.
  for (int i = 0; i < 8; ++i) {
    numeric[3 + i] = static_cast<unsigned char>(magnitude.low >> (8 * i));
    numeric[11 + i] = static_cast<unsigned char>(magnitude.high >> (8 * i));
  }
  return d.fracMore ? rc::kConvFractionTruncated : rc::kOk;
}

namespace {

locale_t cLocale() {
  // Created once and kept for the life of the process. If creation fails the handle stays null,
  // and the readers fall back to the current locale.
  static const locale_t c = [] {
    platform::CLibraryHold locales(platform::CLibraryLock::kLocales);
    return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return c;
}

double strtodC(const char* text) {
  const locale_t c = cLocale();
  return c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

float strtofC(const char* text) {
  const locale_t c = cLocale();
  return c ? strtof_l(text, nullptr, c) : std::strtof(text, nullptr);
}

// Text whose point is a comma, read through a copy with '.' (on the stack up
// to 128 bytes).
template <typename F, typename Read>
F readWithPoint(const char* text, Read read) {
  const char* comma = std::strchr(text, ',');
  if (!comma) return read(text);
  const std::size_t len = std::strlen(text);
  char local[128];
  std::unique_ptr<char[]> heap;
  char* copy = local;
  if (len + 1 > sizeof local) {
    heap.reset(new char[len + 1]);
    copy = heap.get();
  }
  std::memcpy(copy, text, len + 1);
  copy[comma - text] = '.';
  return read(copy);
}

}  // namespace

unsigned decimalTextToFloat(const char* text, float& out) {
  errno = 0;
  out = readWithPoint<float>(text, strtofC);
  // ERANGE separates a value too small for float from a real zero: "1e-50" is refused, "0" is
  // accepted. errno is cleared beforehand because a successful call does not reset it.
  const bool underflow = errno == ERANGE && std::fabs(out) < std::numeric_limits<float>::min();
  return std::isinf(out) || underflow ? rc::kConvNotRepresentable : rc::kOk;
}

unsigned decimalTextToDouble(const char* text, double& out) {
  out = readWithPoint<double>(text, strtodC);
  // Only overflow is reported here; a value too small for double is accepted as read.
  return std::isinf(out) ? rc::kConvNotRepresentable : rc::kOk;
}

namespace {

template <typename F>
std::size_t shortest(F value, char* out) {
  if (std::isinf(value)) {
    const char* t = value < 0 ? "-INF" : "INF";
    std::strcpy(out, t);
    return std::strlen(t);
  }
  // One byte is held back for the NUL, so `out` must have kShortestTextSize bytes.
  const auto r = std::to_chars(out, out + kShortestTextSize - 1, value);
  *r.ptr = '\0';
  for (char* p = out; p < r.ptr; ++p)
    if (*p == 'e') *p = 'E';
  return static_cast<std::size_t>(r.ptr - out);
}

}  // namespace

std::size_t shortestText(double value, char* out) { return shortest(value, out); }
// The float overload matters: 0.1f gives "0.1", while widening it to double first would give many
// more digits.
std::size_t shortestText(float value, char* out) { return shortest(value, out); }

}  // namespace tqz::hostconv

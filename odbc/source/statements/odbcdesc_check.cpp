// What a host description may hold: each entry of a data format or
// parameter-marker format of a known type within what that type can be. A
// reply that breaks it has been changed on the way; the caller refuses it
// whole. A type the driver does not know is one a later host level may
// describe: it passes here (character data, its values refused when
// converted), its field bounded by the row like any other. Runs once per
// description, never per value read.
#include "statements/odbcdesc_parse.hpp"

namespace odbcdesc {

namespace {

// The longest field of a row other than a LOB: the host's row limit.
constexpr std::uint64_t kMaxField = 32766;
// The longest BLOB or CLOB (and DBCLOB, in bytes).
constexpr std::uint64_t kMaxLob = 0x7FFFFFFF;
// Digits of a packed or zoned decimal.
constexpr std::uint16_t kMaxDecimalDigits = 63;

bool decimalDigits(std::uint16_t precision, std::uint16_t scale) {
  return precision >= 1 && precision <= kMaxDecimalDigits && scale <= precision;
}

}  // namespace

bool entryFits(std::uint16_t hostType, std::uint32_t length, std::uint16_t at8, std::uint16_t at10, bool sxFormat,
               bool timestampDigits) {
  const std::uint64_t n = length;
  auto between = [n](std::uint64_t low, std::uint64_t high) { return n >= low && n <= high; };
  switch (hostType) {
    case 384: return between(6, 10);  // DATE in the job's date format: yy/ddd to yyyy-mm-dd
    case 388: return n == 8;          // TIME
    case 392:                         // TIMESTAMP: at 8 its digits, at 10 its fraction digits
      return between(19, 32) && (!timestampDigits || (at8 <= 32 && at10 <= 12));
    case 396: case 448: case 456: case 904: case 908:  // 2-byte length prefix
      return between(2, 2 + kMaxField);
    case 464: case 472: return between(2, 2 + kMaxField) && n % 2 == 0;
    case 452: case 912: return between(1, kMaxField);
    case 468: return between(2, kMaxField) && n % 2 == 0;
    case 404: case 408: return between(4, 4 + kMaxLob);  // 4-byte length prefix
    case 412: return between(4, 4 + kMaxLob) && n % 2 == 0;
    case 480: return n == 4 || n == 8;
    case 484: return decimalDigits(at10, at8) && n == at10 / 2u + 1;  // packed
    case 488: return decimalDigits(at10, at8) && n == at10;           // zoned
    case 492: return n == 8;
    case 496: return n == 4 && at8 <= 10;  // a binary field may carry a scale, never beyond its digits
    case 500: return n == 2 && at8 <= 5;
    case 996: return !sxFormat || n == 4 || n == 8 || n == 16;
    case 2436: return n == 1;
    // Locators and the types whose field length the build replaces (100,
    // 960, 964, 968, 988, 2452), and a type the driver does not know:
    // nothing its entry says can be checked.
    default: return true;
  }
}

}  // namespace odbcdesc

/*
 * Picks date, time and timestamp fields out of fixed character positions and stores them as
 * numbers. The format code selects the positions, and the text length is checked before any
 * character is read. Values are collected in locals where a later check can still fail, so such a
 * failure does not leave a half-filled structure.
 */
#include "hostconv/helpers/datetime_read.hpp"

#include <cstdint>

#include "hostconv/helpers/tables.hpp"
#include "platform/return_codes.hpp"

namespace tqz::hostconv {

namespace {

unsigned digit(const char* t, std::size_t i) { return static_cast<unsigned char>(t[i]) & 0x0F; }

// Weights by arithmetic, not through the digit-weight tables: a character that
// is no digit has a low nibble up to 15, past the end of those tables.
unsigned two(const char* t, std::size_t i) { return digit(t, i) * 10 + digit(t, i + 1); }
unsigned three(const char* t, std::size_t i) { return digit(t, i) * 100 + two(t, i + 1); }
unsigned four(const char* t, std::size_t i) { return digit(t, i) * 1000 + three(t, i + 1); }

unsigned century(unsigned yy) { return yy < 40 ? 2000 + yy : 1900 + yy; }

bool isLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::size_t dateLayoutLength(unsigned formatCode) {
  if (formatCode == 0) return 6;
  if (formatCode <= 3) return 8;
  return 10;
}

unsigned charToDate(const char* text, std::size_t length, unsigned formatCode, TqzDbDate& date) {
  // This check must come first, because dateLayoutLength answers 10 for unknown codes too.
  if (formatCode > 7) {
    date = TqzDbDate{};
    return rc::kConvNotSupported;
  }
  if (length < dateLayoutLength(formatCode)) return rc::kConvInvalidChar;
  unsigned year = 0, month = 0, day = 0;
  switch (formatCode) {
    case 0: {
      year = century(two(text, 0));
      const unsigned dayOfYear = three(text, 3);
      // The tables serve as running day totals, with days[m] the last day of month m. Day 60 of a
      // leap year passes 31, stops at 60 and gives month 2, day 60 - 31 = 29.
      const auto& days = isLeap(year) ? leapYearDays : nonLeapYearDays;
      // The upper bound also guarantees that the month search stops by index 12.
      if (dayOfYear == 0 || dayOfYear > days[12]) return rc::kConvInvalidChar;
      month = 1;
      while (days[month] < dayOfYear) ++month;
      day = dayOfYear - days[month - 1];
      break;
    }
    case 1:
      month = two(text, 0);
      day = two(text, 3);
      year = century(two(text, 6));
      break;
    case 2:
      day = two(text, 0);
      month = two(text, 3);
      year = century(two(text, 6));
      break;
    case 3:
      year = century(two(text, 0));
      month = two(text, 3);
      day = two(text, 6);
      break;
    case 4:
      month = two(text, 0);
      day = two(text, 3);
      year = four(text, 6);
      break;
    case 6:
      day = two(text, 0);
      month = two(text, 3);
      year = four(text, 6);
      break;
    default:  // 5 and 7
      year = four(text, 0);
      month = two(text, 5);
      day = two(text, 8);
      break;
  }
  // The structure is written only after this test, so a rejected month leaves the caller's date as
  // it was.
  if (month < 1 || month > 12) return rc::kConvInvalidChar;
  date.year = static_cast<std::int16_t>(year);
  date.month = static_cast<std::uint16_t>(month);
  date.day = static_cast<std::uint16_t>(day);
  return rc::kOk;
}

unsigned charToTime(const char* text, std::size_t length, unsigned formatCode, TqzDbTime& time) {
  if (formatCode > 4) return rc::kConvNotSupported;
  if (length < kTimeLayoutLength) return rc::kConvInvalidChar;
  unsigned hour = two(text, 0);
  const unsigned minute = two(text, 3);
  unsigned second = 0;
  if (formatCode == 1) {
    // Only the first letter of the marker is read, and anything but 'a' or 'A' counts as PM.
    // "12:05 AM" gives hour 0, "01:30 PM" gives 13, and "12:30 PM" stays 12.
    const bool am = text[6] == 'a' || text[6] == 'A';
    if (am && hour == 12) hour = 0;
    if (!am && hour != 12) hour += 12;
  } else {
    second = two(text, 6);
  }
  time.hour = static_cast<std::uint16_t>(hour);
  time.minute = static_cast<std::uint16_t>(minute);
  time.second = static_cast<std::uint16_t>(second);
  return rc::kOk;
}

unsigned charToTimeStamp(const char* text, std::size_t length, TqzDbTimestamp& ts) {
  if (length < kTimestampLayoutLength) return rc::kConvInvalidChar;
  ts.year = static_cast<std::int16_t>(four(text, 0));
  ts.month = static_cast<std::uint16_t>(two(text, 5));
  ts.day = static_cast<std::uint16_t>(two(text, 8));
  ts.hour = static_cast<std::uint16_t>(two(text, 11));
  ts.minute = static_cast<std::uint16_t>(two(text, 14));
  ts.second = static_cast<std::uint16_t>(two(text, 17));
  std::uint32_t micro = 0;
  for (std::size_t i = 20; i < 26; ++i) micro = micro * 10 + digit(text, i);
  // Microseconds become nanoseconds: "000123" gives 123000. Even six nibbles of 15 give
  // 1666665000, which fits 32 bits.
  ts.fraction = micro * 1000;
  return rc::kOk;
}

}  // namespace tqz::hostconv

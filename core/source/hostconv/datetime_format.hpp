#pragma once
// Host date, time and timestamp text from the ODBC structures, and today's
// local date for a time that goes into a timestamp.
#include <cstddef>
#include <cstdint>

#include "tqzdbconv.h"

namespace tqz::hostconv {

// Text buffers: dates and times need 11 bytes, the timestamp 27.
constexpr std::size_t kDateTimeTextSize = 11;
constexpr std::size_t kTimestampTextSize = 27;
constexpr std::size_t kTimestampTextLength = 26;

// A real calendar date in the years 1-9999; a time of day with hour 0-23,
// minute and second 0-59; a fraction below 10^9 nanoseconds.
bool isValidDate(int year, unsigned month, unsigned day);
bool isValidTime(unsigned hour, unsigned minute, unsigned second);

// The date in the layout of the format code (0 Julian yy.ddd, 1 MDY, 2 DMY,
// 3 YMD, 4 USA, 5 ISO, 6 EUR, 7 JIS) with the separator of the separator
// code (1 '-', 2 '.', 3 ',', 4 blank, otherwise '/'). Returns 0 with the
// terminated text and its length (6, 8 or 10), or 31009 with length 0 and
// nothing written: not a real date, an unknown format code, or a two-digit
// year format (0-3) for a year outside 1940-2039.
unsigned dateToChar(const TqzDbDate& date, char* text, std::size_t& length, unsigned formatCode,
                    unsigned separatorCode);

// The time in the layout of the format code (0, 2, 3, 4 hh s mm s ss on the
// 24-hour clock; 1 hh s mm AM/PM on the 12-hour clock, 00:mm as 12:mm AM and
// 12:mm as 12:mm PM) with the separator of the code (1 '.', 2 ',', 3 blank,
// otherwise ':'). Returns 0 with the terminated text, length 8, or 31008 with
// length 0 and nothing written for an invalid time or format code.
unsigned timeToChar(const TqzDbTime& time, char* text, std::size_t& length, unsigned formatCode,
                    unsigned separatorCode);

// The host timestamp yyyy-mm-dd-hh.mm.ss.nnnnnn (26 characters and a NUL).
// Returns 0; 31009 (date) or 31008 (time of day, or fraction of 10^9 or more)
// with nothing written; 31010 when the text had to drop nanoseconds below a
// microsecond (the text is written).
unsigned timestampToChar(const TqzDbTimestamp& ts, char* text);

// Today's date in the local time zone, through a seam tests can set.
struct LocalDate {
  int year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};
using LocalDateSource = LocalDate (*)();
LocalDate currentLocalDate();
// nullptr: the system clock again.
void setLocalDateSourceForTesting(LocalDateSource source);

}  // namespace tqz::hostconv

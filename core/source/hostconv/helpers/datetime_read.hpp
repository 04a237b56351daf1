#pragma once
// Readers of host date, time and timestamp text into the ODBC structures.
// Fields sit at fixed positions; each digit is its character's low four bits,
// so ASCII and EBCDIC digits read alike and separators are not examined.
#include <cstddef>

#include "tqzdbconv.h"

namespace tqz::hostconv {

// Date layouts by format code: 0 yy.ddd (6 characters), 1 mm/dd/yy, 2 dd/mm/yy,
// 3 yy/mm/dd (8), 4 mm/dd/yyyy, 5 and 7 yyyy-mm-dd, 6 dd.mm.yyyy (10). Two-digit
// years below 40 are 20yy, others 19yy. Returns 0; 31002 for a code above 7
// (structure zeroed); 31005 when the text is shorter than its layout, the month
// is outside 1-12 or the day of year outside the year (structure untouched).
std::size_t dateLayoutLength(unsigned formatCode);
unsigned charToDate(const char* text, std::size_t length, unsigned formatCode, TqzDbDate& date);

// Time layouts: codes 0, 2, 3, 4 hh.mm.ss; code 1 hh:mm AM or PM (second 0;
// 12 AM is hour 0, 12 PM hour 12). All take 8 characters. Returns 0; 31002
// for another code; 31005 for a shorter text (structure untouched).
constexpr std::size_t kTimeLayoutLength = 8;
unsigned charToTime(const char* text, std::size_t length, unsigned formatCode, TqzDbTime& time);

// The host timestamp yyyy-mm-dd-hh.mm.ss.ffffff (26 characters), the fraction
// in nanoseconds. Returns 0, or 31005 for a shorter text (structure untouched).
constexpr std::size_t kTimestampLayoutLength = 26;
unsigned charToTimeStamp(const char* text, std::size_t length, TqzDbTimestamp& timestamp);

}  // namespace tqz::hostconv

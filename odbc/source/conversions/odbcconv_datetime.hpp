#pragma once
// Dates, times and timestamps between the ODBC structures and the host's
// text, in the connection's formats (DFT, DSP, TFT, TSP). Host text here is
// already in the client's code page.
//
// Date formats (s the date separator): 0 yy s ddd (day of year), 1 mm s dd s
// yy, 2 dd s mm s yy, 3 yy s mm s dd, 4 mm s dd s yyyy, 5 and 7 yyyy s mm s
// dd, 6 dd s mm s yyyy. Time formats (t the time separator): 0, 2, 3, 4 hh t
// mm t ss; 1 hh t mm AM or PM (12-hour clock: hour 0 is 12 AM, hour 12 is
// 12 PM). Host timestamp: yyyy-mm-dd-hh.mm.ss.ffffffffffff (32 characters).
//
// Fields are checked before they are used: a structure with a month, day,
// time field, year or fraction out of range is 22008 (30121), text whose
// digits are not digits or that is shorter than its layout 22018 (30019);
// nothing is indexed or written with a field out of range.
#include <sql.h>

#include <cstddef>

struct ConversionContext;

namespace odbcconv {

// Room the formatters need for their text and its NUL.
constexpr std::size_t kDateTextSize = 11;
constexpr std::size_t kTimeTextSize = 9;
constexpr std::size_t kTimestampTextSize = 33;

// Separator characters of the DSP and TSP codes; layout length of a date
// format (0 for a code above 7).
char dateSeparator(unsigned int code);
char timeSeparator(unsigned int code);
std::size_t dateTextLength(unsigned int format);

// Gregorian leap years and days of a month (0 for a month outside 1-12).
bool isLeapYear(int year);
int daysInMonth(int year, int month);
// A day of the calendar between years 1 and 9999.
bool validDate(int year, int month, int day);

// The connection's date format into target (kDateTextSize bytes),
// NUL-terminated. Returns 0; 30019 for a two-digit-year format (0-3) and a
// year outside 1940-2039 (nothing written, length = the format's length);
// 30080 for a format above 7 (length 0); 30121 for a field out of range.
unsigned int dateToChar(const SQL_DATE_STRUCT& date, char* target, std::size_t& length, ConversionContext& context);
// The connection's time format into target (kTimeTextSize bytes). Returns 0
// with length 8; 30079 for a format above 4 (length 0); 30121.
unsigned int timeToChar(const SQL_TIME_STRUCT& time, char* target, std::size_t& length, ConversionContext& context);
// The host timestamp text, nanoseconds as nine digits and "000", into target
// (kTimestampTextSize bytes). Returns 0 with length 32, or 30121.
unsigned int timeStampToChar(const SQL_TIMESTAMP_STRUCT& timestamp, char* target, std::size_t& length,
                             ConversionContext& context);

// Readers of `length` characters of text; they post nothing. Two-digit years
// below 40 are 20yy, others 19yy. Return 0; 30009 for an unknown format
// (charToDate clears the structure then); 30019 for malformed text; 30121 for
// a month, day or day of year out of range. The structure is written only on
// success.
unsigned int charToDate(const char* text, std::size_t length, unsigned int format, SQL_DATE_STRUCT& date);
unsigned int charToTime(const char* text, std::size_t length, unsigned int format, SQL_TIME_STRUCT& time);
// The host timestamp layout; a shorter text reads as if padded with '0'.
// Returns 0, 30019, 30121, or 30125 when the text is longer than 32
// characters (the structure is filled from the first 32).
unsigned int charToTimeStamp(const char* text, std::size_t length, SQL_TIMESTAMP_STRUCT& timestamp);

// An ODBC timestamp text ("yyyy-mm-dd hh:mm:ss.ffffff", or that inside a
// whole "{ts '...'}" escape) as host timestamp text into a target of
// targetSize bytes: its characters up to targetSize - 1, the rest '0', the
// separators of the host layout, a NUL at the end of the target. Never reads
// past n characters.
void convCharToTimestamp(const char* text, char* target, std::size_t n, std::size_t targetSize);

}  // namespace odbcconv

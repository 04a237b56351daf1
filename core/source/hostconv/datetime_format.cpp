/*
 * Turns date, time and timestamp structures into text and supplies the current local date. Each
 * formatter first checks the ranges of its fields and then writes left to right through a moving
 * pointer, using one shared digit writer and separators chosen by code. The caller owns the
 * buffers, and no size is passed, so they must hold the longest form plus a NUL. The only shared
 * state is an atomic pointer that can replace the system clock as the source of the local date.
 */
#include "hostconv/datetime_format.hpp"

#include <atomic>
#include <ctime>

#include "hostconv/helpers/tables.hpp"
#include "platform/c_library_locks.hpp"
#include "platform/return_codes.hpp"

namespace tqz::hostconv {

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Writes `count` decimal digits of v (its last ones).
char* digits(char* out, unsigned v, int count) {
  // Fills from the right, so short numbers get leading zeros and surplus high digits are dropped:
  // 7 with count 3 gives 007, and 2024 with count 2 gives 24.
  for (int i = count - 1; i >= 0; --i) {
    out[i] = X2A[v % 10];
    v /= 10;
  }
  return out + count;
}

char dateSeparator(unsigned code) {
  switch (code) {
    case 1:
      return '-';
    case 2:
      return '.';
    case 3:
      return ',';
    case 4:
      return ' ';
    default:
      return '/';
  }
}

char timeSeparator(unsigned code) {
  switch (code) {
    case 1:
      return '.';
    case 2:
      return ',';
    case 3:
      return ' ';
    default:
      return ':';
  }
}

LocalDate systemLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  {
    // localtime_r reads the process-wide time zone settings, so the lock is held around it. The
    // inner block releases the lock before the result is built.
    platform::CLibraryHold zone(platform::CLibraryLock::kTimeZone);
    localtime_r(&now, &local);
  }
  // std::tm counts years from 1900 and months from 0, hence the two corrections.
  return {local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)};
}

std::atomic<LocalDateSource> g_localDateSource{nullptr};

}  // namespace

bool isValidDate(int year, unsigned month, unsigned day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const auto& days = isLeap(year) ? leapYearDays : nonLeapYearDays;
  // The tables hold running day totals, so the difference of two neighbours is the length of a
  // month: 60 - 31 = 29 for February in a leap year. The month must be checked first because it is
  // the index.
  return day <= static_cast<unsigned>(days[month] - days[month - 1]);
}

bool isValidTime(unsigned hour, unsigned minute, unsigned second) { return hour < 24 && minute < 60 && second < 60; }

// On failure length is 0 and text is left untouched, not even terminated. The longest result is 10
// characters and the NUL.
unsigned dateToChar(const TqzDbDate& date, char* text, std::size_t& length, unsigned formatCode,
                    unsigned separatorCode) {
  length = 0;
  const int year = date.year;
  if (!isValidDate(year, date.month, date.day) || formatCode > 7) return rc::kConvDateNotFormattable;
  // Formats 0 to 3 print a two-digit year. Within these hundred years each pair of digits stands
  // for one year only: 40 to 99 for 19xx and 00 to 39 for 20xx.
  if (formatCode <= 3 && (year < 1940 || year > 2039)) return rc::kConvDateNotFormattable;
  const char s = dateSeparator(separatorCode);
  const unsigned y = static_cast<unsigned>(year);
  char* o = text;
  switch (formatCode) {
    case 0: {
      const auto& days = isLeap(year) ? leapYearDays : nonLeapYearDays;
      o = digits(o, y, 2);
      *o++ = s;
      // Day of the year: the days before the month plus the day. 1 March 2024 is 60 + 1, written
      // as 24/061 with the default separator.
      o = digits(o, days[date.month - 1] + date.day, 3);
      break;
    }
    case 1:
    case 4:
      o = digits(o, date.month, 2);
      *o++ = s;
      o = digits(o, date.day, 2);
      *o++ = s;
      o = digits(o, y, formatCode == 1 ? 2 : 4);
      break;
    case 2:
    case 6:
      o = digits(o, date.day, 2);
      *o++ = s;
      o = digits(o, date.month, 2);
      *o++ = s;
      o = digits(o, y, formatCode == 2 ? 2 : 4);
      break;
    default:  // 3 YMD, 5 ISO, 7 JIS
      o = digits(o, y, formatCode == 3 ? 2 : 4);
      *o++ = s;
      o = digits(o, date.month, 2);
      *o++ = s;
      o = digits(o, date.day, 2);
      break;
  }
  *o = '\0';
  length = static_cast<std::size_t>(o - text);
  return rc::kOk;
}

unsigned timeToChar(const TqzDbTime& time, char* text, std::size_t& length, unsigned formatCode,
                    unsigned separatorCode) {
  length = 0;
  if (!isValidTime(time.hour, time.minute, time.second) || formatCode > 4) return rc::kConvUnknownTimeFormat;
  const char s = timeSeparator(separatorCode);
  char* o = text;
  if (formatCode == 1) {
    // Hours 0 and 12 both show as 12, and AM or PM tells them apart; 13 becomes 01 PM. This format
    // leaves out the seconds.
    const unsigned h12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    o = digits(o, h12, 2);
    *o++ = s;
    o = digits(o, time.minute, 2);
    *o++ = ' ';
    *o++ = time.hour < 12 ? 'A' : 'P';
    *o++ = 'M';
  } else {
    o = digits(o, time.hour, 2);
    *o++ = s;
    o = digits(o, time.minute, 2);
    *o++ = s;
    o = digits(o, time.second, 2);
  }
  *o = '\0';
  length = static_cast<std::size_t>(o - text);
  return rc::kOk;
}

// Writes 26 characters and a NUL when the fields are valid and nothing otherwise.
unsigned timestampToChar(const TqzDbTimestamp& ts, char* text) {
  if (!isValidDate(ts.year, ts.month, ts.day)) return rc::kConvDateNotFormattable;
  if (!isValidTime(ts.hour, ts.minute, ts.second) || ts.fraction >= 1000000000u) return rc::kConvUnknownTimeFormat;
  char* o = digits(text, static_cast<unsigned>(ts.year), 4);
  *o++ = '-';
  o = digits(o, ts.month, 2);
  *o++ = '-';
  o = digits(o, ts.day, 2);
  *o++ = '-';
  o = digits(o, ts.hour, 2);
  *o++ = '.';
  o = digits(o, ts.minute, 2);
  *o++ = '.';
  o = digits(o, ts.second, 2);
  *o++ = '.';
  // The fraction is in billionths and the text has six digits, so 123456789 is cut to 123456, not
  // rounded. The text is still complete when kConvDateTimePartLost is returned.
  o = digits(o, ts.fraction / 1000, 6);
  *o = '\0';
  return ts.fraction % 1000 ? rc::kConvDateTimePartLost : rc::kOk;
}

LocalDate currentLocalDate() {
  // Loaded once, so the test and the call use the same pointer even if another thread replaces the
  // source in between.
  const LocalDateSource source = g_localDateSource.load();
  return source ? source() : systemLocalDate();
}

// Passing null brings back the system clock.
void setLocalDateSourceForTesting(LocalDateSource source) { g_localDateSource.store(source); }

}  // namespace tqz::hostconv

// Date, time and timestamp helpers.
#include "odbcconv_datetime.hpp"

#include <cstring>

#include "hostconv/helpers/tables.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace odbcconv {

namespace {

unsigned int postWithColumn(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id, context.currentColumn);
}

// Writes v as exactly `width` digits.
char* putDigits(char* p, unsigned int v, int width) {
  // Filled from the right, so short values get leading zeros (7 in width 2 gives 07) and digits
  // beyond the width are lost from the left. Returning the next free position lets the calls be
  // chained.
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return p + width;
}

// Reads `width` digits at text + at; false when one is not a digit.
bool readDigits(const char* text, std::size_t at, int width, int& value) {
  // Collected apart from value, which therefore changes only when every digit was good. The caller
  // must have made sure that the text reaches at + width.
  int v = 0;
  for (int i = 0; i < width; ++i) {
    const char c = text[at + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// Entry m holds the days up to the end of month m and entry 0 is 0, so neighbouring entries give a
// month's length and entry m - 1 the days before month m.
const std::array<std::uint16_t, 13>& cumulativeDays(int year) {
  return isLeapYear(year) ? tqz::hostconv::leapYearDays : tqz::hostconv::nonLeapYearDays;
}

// Two-digit years fall between 1940 and 2039: 39 gives 2039 and 40 gives 1940. dateToChar refuses
// years outside the same window, so a two-digit year reads back as the year that was written.
int fullYear(int twoDigits) { return twoDigits < 40 ? 2000 + twoDigits : 1900 + twoDigits; }

}  // namespace

bool validDate(int year, int month, int day) {
  // The month is tested before daysInMonth is asked, and the year range keeps the text forms to
  // four digits.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

char dateSeparator(unsigned int code) {
  switch (code) {
    case 1: return '-';
    case 2: return '.';
    case 3: return ',';
    case 4: return ' ';
    default: return '/';
  }
}

char timeSeparator(unsigned int code) {
  switch (code) {
    case 1: return '.';
    case 2: return ',';
    case 3: return ' ';
    default: return ':';
  }
}

// Format 0 is a two-digit year, a separator and a three-digit day of the year; 1 to 3 have
// two-digit years and 4 to 7 four-digit ones. The terminator is not counted, and 0 marks an
// unknown format.
std::size_t dateTextLength(unsigned int format) {
  if (format == 0) return 6;
  if (format <= 3) return 8;
  if (format <= 7) return 10;
  return 0;
}

// 2000 is a leap year because 400 divides it, while 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  // 0 makes a day in such a month invalid and keeps the table index in range.
  if (month < 1 || month > 12) return 0;
  const auto& days = cumulativeDays(year);
  return days[static_cast<std::size_t>(month)] - days[static_cast<std::size_t>(month - 1)];
}

unsigned int dateToChar(const SQL_DATE_STRUCT& date, char* target, std::size_t& length, ConversionContext& context) {
  const ConversionOptions& opt = context.options();
  // Taken from the connection's options, not from the context's dateFormat.
  const unsigned int format = opt.DFT;
  if (format > 7) {
    length = 0;
    return postWithColumn(context, odbcmsg::kInvalidDateFormat);
  }
  if (!validDate(date.year, date.month, date.day)) {
    length = 0;
    return postWithColumn(context, odbcmsg::kDateTimeOverflow);
  }
  // Set before the year window is tested, so on that error length is 6 or 8 although nothing was
  // written to target; callers must go by the return value.
  length = dateTextLength(format);
  // Formats 0 to 3 keep only two digits of the year, and outside this window they would read back
  // as another century.
  if (format <= 3 && (date.year < 1940 || date.year > 2039)) {
    return postWithColumn(context, odbcmsg::kInvalidCharacterValue);
  }
  const char s = dateSeparator(opt.DSP);
  const unsigned int yy = static_cast<unsigned int>(date.year % 100);
  const unsigned int yyyy = static_cast<unsigned int>(date.year);
  const unsigned int mm = date.month;
  const unsigned int dd = date.day;
  char* p = target;
  // Writes three fields with the separator between them and moves p on, so that the terminator
  // lands right after the last digit.
  auto three = [&](unsigned int a, int wa, unsigned int b, int wb, unsigned int c, int wc) {
    p = putDigits(p, a, wa);
    *p++ = s;
    p = putDigits(p, b, wb);
    *p++ = s;
    p = putDigits(p, c, wc);
  };
  switch (format) {
    case 0: {
      // For 1 March 2024 the table gives 60 days before March, so the day of the year is 61 and
      // the text, with the default separator, is 24-061.
      const unsigned int dayOfYear = cumulativeDays(date.year)[mm - 1] + dd;
      p = putDigits(p, yy, 2);
      *p++ = s;
      p = putDigits(p, dayOfYear, 3);
      break;
    }
    case 1: three(mm, 2, dd, 2, yy, 2); break;
    case 2: three(dd, 2, mm, 2, yy, 2); break;
    case 3: three(yy, 2, mm, 2, dd, 2); break;
    case 4: three(mm, 2, dd, 2, yyyy, 4); break;
    case 6: three(dd, 2, mm, 2, yyyy, 4); break;
    // Formats 5 and 7 give the same order of fields and both use the separator from the options.
    default: three(yyyy, 4, mm, 2, dd, 2); break;  // 5, 7
  }
  *p = '\0';
  return 0;
}

unsigned int timeToChar(const SQL_TIME_STRUCT& time, char* target, std::size_t& length, ConversionContext& context) {
  const ConversionOptions& opt = context.options();
  const unsigned int format = opt.TFT;
  if (format > 4) {
    length = 0;
    return postWithColumn(context, odbcmsg::kInvalidTimeFormat);
  }
  // Second 60 is refused, so a leap second cannot be written.
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    length = 0;
    return postWithColumn(context, odbcmsg::kDateTimeOverflow);
  }
  const char t = timeSeparator(opt.TSP);
  char* p = target;
  if (format == 1) {
    // 12-hour clock: hour 0 is 12 AM, 12 is 12 PM, 13 to 23 are 1 to 11 PM.
    const unsigned int hour = time.hour == 0 ? 12 : (time.hour > 12 ? time.hour - 12u : time.hour);
    p = putDigits(p, hour, 2);
    *p++ = t;
    p = putDigits(p, time.minute, 2);
    *p++ = ' ';
    *p++ = time.hour >= 12 ? 'P' : 'A';
    *p++ = 'M';
  } else {
    p = putDigits(p, time.hour, 2);
    *p++ = t;
    p = putDigits(p, time.minute, 2);
    *p++ = t;
    p = putDigits(p, time.second, 2);
  }
  *p = '\0';
  // Both forms come to eight characters, hh:mm AM as well as hh:mm:ss; the target needs a ninth
  // for the terminator.
  length = 8;
  return 0;
}

unsigned int timeStampToChar(const SQL_TIMESTAMP_STRUCT& ts, char* target, std::size_t& length,
                             ConversionContext& context) {
  // The fraction counts nanoseconds, so 1000000000 would be a full second and would not fit its
  // nine digits.
  if (!validDate(ts.year, ts.month, ts.day) || ts.hour > 23 || ts.minute > 59 || ts.second > 59 ||
      ts.fraction >= 1000000000u) {
    length = 0;
    return postWithColumn(context, odbcmsg::kDateTimeOverflow);
  }
  char* p = putDigits(target, static_cast<unsigned int>(ts.year), 4);
  *p++ = '-';
  p = putDigits(p, ts.month, 2);
  *p++ = '-';
  p = putDigits(p, ts.day, 2);
  *p++ = '-';
  p = putDigits(p, ts.hour, 2);
  *p++ = '.';
  p = putDigits(p, ts.minute, 2);
  *p++ = '.';
  p = putDigits(p, ts.second, 2);
  *p++ = '.';
  p = putDigits(p, ts.fraction, 9);
  // The structure stops at nanoseconds, so the last three of the twelve fraction digits are zeros.
  p = putDigits(p, 0, 3);
  *p = '\0';
  // 19 characters for date and time, the point and 12 fraction digits; the target needs 33 bytes
  // with the terminator.
  length = 32;
  return 0;
}

// Returns a message id without posting it, as charToTime and charToTimeStamp do, so the caller has
// to report it. The separators are skipped by position and never compared, so it does not matter
// which ones the text uses.
unsigned int charToDate(const char* text, std::size_t length, unsigned int format, SQL_DATE_STRUCT& date) {
  if (format > 7) {
    date = SQL_DATE_STRUCT{};
    return odbcmsg::kRestrictedDataType;
  }
  // Once this length is assured, the fixed offsets below stay inside the text. Characters beyond
  // it are ignored.
  if (text == nullptr || length < dateTextLength(format)) return odbcmsg::kInvalidCharacterValue;
  int year = 0, month = 0, day = 0;
  bool ok = false;
  switch (format) {
    case 0: {
      int dayOfYear = 0;
      ok = readDigits(text, 0, 2, year) && readDigits(text, 3, 3, dayOfYear);
      if (!ok) break;
      year = fullYear(year);
      const auto& days = cumulativeDays(year);
      // Entry 12 is the whole year, 365 or 366. Without this bound the search below could run past
      // the end of the table.
      if (dayOfYear < 1 || dayOfYear > days[12]) return odbcmsg::kDateTimeOverflow;
      // Looks for the first month whose end reaches the day. For 24/060 the year is 2024, January
      // ends at 31 and February at 60, so the month is 2 and the day 60 - 31 = 29.
      month = 1;
      while (days[static_cast<std::size_t>(month)] < dayOfYear) ++month;
      day = dayOfYear - days[static_cast<std::size_t>(month - 1)];
      break;
    }
    case 1:
      ok = readDigits(text, 0, 2, month) && readDigits(text, 3, 2, day) && readDigits(text, 6, 2, year);
      // Runs even when a read failed; that does no harm because ok is tested before the year is
      // used.
      year = fullYear(year);
      break;
    case 2:
      ok = readDigits(text, 0, 2, day) && readDigits(text, 3, 2, month) && readDigits(text, 6, 2, year);
      year = fullYear(year);
      break;
    case 3:
      ok = readDigits(text, 0, 2, year) && readDigits(text, 3, 2, month) && readDigits(text, 6, 2, day);
      year = fullYear(year);
      break;
    case 4:
      ok = readDigits(text, 0, 2, month) && readDigits(text, 3, 2, day) && readDigits(text, 6, 4, year);
      break;
    case 6:
      ok = readDigits(text, 0, 2, day) && readDigits(text, 3, 2, month) && readDigits(text, 6, 4, year);
      break;
    default:  // 5, 7
      ok = readDigits(text, 0, 4, year) && readDigits(text, 5, 2, month) && readDigits(text, 8, 2, day);
      break;
  }
  if (!ok) return odbcmsg::kInvalidCharacterValue;
  if (!validDate(year, month, day)) return odbcmsg::kDateTimeOverflow;
  // Reached only when everything was valid, so apart from an unknown format, which clears it, date
  // is unchanged on errors.
  date.year = static_cast<SQLSMALLINT>(year);
  date.month = static_cast<SQLUSMALLINT>(month);
  date.day = static_cast<SQLUSMALLINT>(day);
  return 0;
}

unsigned int charToTime(const char* text, std::size_t length, unsigned int format, SQL_TIME_STRUCT& time) {
  if (format > 4) return odbcmsg::kRestrictedDataType;
  int hour = 0, minute = 0, second = 0;
  if (format == 1) {
    // hh:mm AM: 12 AM is hour 0, 12 PM hour 12, other PM hours + 12.
    if (text == nullptr || length < 7 || !readDigits(text, 0, 2, hour) || !readDigits(text, 3, 2, minute)) {
      return odbcmsg::kInvalidCharacterValue;
    }
    // A letter other than A counts as PM.
    const bool am = text[6] == 'A' || text[6] == 'a';
    if (am) {
      if (hour == 12) hour = 0;
    } else if (hour != 12) {
      hour += 12;
    }
  } else if (text == nullptr || length < 8 || !readDigits(text, 0, 2, hour) || !readDigits(text, 3, 2, minute) ||
             !readDigits(text, 6, 2, second)) {
    return odbcmsg::kInvalidCharacterValue;
  }
  time.hour = static_cast<SQLUSMALLINT>(hour);
  time.minute = static_cast<SQLUSMALLINT>(minute);
  time.second = static_cast<SQLUSMALLINT>(second);
  return 0;
}

unsigned int charToTimeStamp(const char* text, std::size_t length, SQL_TIMESTAMP_STRUCT& timestamp) {
  char buf[32];
  // Prefilled with the digit 0 so that missing parts read as zero: 2024-01-02 alone becomes
  // midnight with no fraction. A null or empty text reads as year 0, which validDate refuses.
  std::memset(buf, '0', sizeof buf);
  if (text != nullptr) std::memcpy(buf, text, length < sizeof buf ? length : sizeof buf);
  int year, month, day, hour, minute, second, nanos;
  // Only digit positions are checked, so any separators will do. Nine fraction digits are read
  // from offset 20, and the last three of a 32-character text are ignored.
  if (!readDigits(buf, 0, 4, year) || !readDigits(buf, 5, 2, month) || !readDigits(buf, 8, 2, day) ||
      !readDigits(buf, 11, 2, hour) || !readDigits(buf, 14, 2, minute) || !readDigits(buf, 17, 2, second) ||
      !readDigits(buf, 20, 9, nanos)) {
    return odbcmsg::kInvalidCharacterValue;
  }
  if (!validDate(year, month, day)) return odbcmsg::kDateTimeOverflow;
  timestamp.year = static_cast<SQLSMALLINT>(year);
  timestamp.month = static_cast<SQLUSMALLINT>(month);
  timestamp.day = static_cast<SQLUSMALLINT>(day);
  timestamp.hour = static_cast<SQLUSMALLINT>(hour);
  timestamp.minute = static_cast<SQLUSMALLINT>(minute);
  timestamp.second = static_cast<SQLUSMALLINT>(second);
  timestamp.fraction = static_cast<SQLUINTEGER>(nanos);
  // Text beyond 32 characters is reported only after the timestamp has been filled from the first
  // 32.
  return length > sizeof buf ? odbcmsg::kStringTooLong : 0;
}

// Rewrites timestamp text into the host's layout, filling the target to targetSize - 1 characters.
// Digits are not checked. With a size of 27, {ts '2024-01-02 03:04:05'} becomes
// 2024-01-02-03.04.05.000000.
void convCharToTimestamp(const char* text, char* target, std::size_t n, std::size_t targetSize) {
  if (target == nullptr || targetSize == 0) return;
  const std::size_t chars = targetSize - 1;
  static const char kEscape[] = "{ts '";
  constexpr std::size_t kEscapeLength = sizeof kEscape - 1;
  if (text == nullptr) n = 0;
  // The length is compared first, so a null text, whose n was just set to 0, never reaches memcmp.
  if (n >= kEscapeLength && std::memcmp(text, kEscape, kEscapeLength) == 0) {
    // The value ends at the escape's closing quote.
    text += kEscapeLength;
    n -= kEscapeLength;
    const void* quote = std::memchr(text, '\'', n);
    // Without a closing quote the rest of the text is taken as it is.
    if (quote != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(quote) - text);
  }
  const std::size_t copy = n < chars ? n : chars;
  if (copy > 0) std::memcpy(target, text, copy);
  // Missing places become zeros before the separators go in, so a date alone turns into midnight.
  std::memset(target + copy, '0', chars - copy);
  // The host layout: '-' between date and time, '.' between the time fields.
  if (chars > 10) target[10] = '-';
  // These positions are overwritten whatever the text held there, so a blank or a colon is
  // replaced; the test leaves out separators that a short target has no room for.
  for (const std::size_t at : {13, 16, 19}) {
    if (at < chars) target[at] = '.';
  }
  target[chars] = '\0';
}

}  // namespace odbcconv

// Host DATE, TIME and TIMESTAMP values (character text in the column's
// CCSID, EBCDIC unless 1208) into text, binary and the ODBC date and time
// structures, in the statement's date and time formats.
//
// Text targets follow ODBC: a date needs room for all of "yyyy-mm-dd" and its
// terminator, a time for "hh:mm:ss", a timestamp for "yyyy-mm-dd hh:mm:ss"
// (shorter buffers are 22003, nothing written); a timestamp's fraction digits
// are cut to fit (01004). A structure that cannot hold all of the value
// takes what it can with 01S07. Host text shorter than its form is 22018.
#include <cstring>

#include "hostconv/helpers/tables.hpp"
#include "odbcconv_datetime.hpp"
#include "odbcconv_fromhost.hpp"
#include "odbcconv_fromhost_common.hpp"
#include "odbcconv_tohost.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using namespace odbcconv::fromhost;

constexpr std::uint16_t kUtf8Ccsid = 1208;
constexpr std::size_t kDateChars = 10;       // yyyy-mm-dd
constexpr std::size_t kTimeChars = 8;        // hh:mm:ss
constexpr std::size_t kTimestampWhole = 19;  // yyyy-mm-dd hh:mm:ss
constexpr std::size_t kMaxFraction = 12;     // digits a host timestamp has at most
constexpr std::size_t kFractionAt = 20;      // first fraction digit

// The host text in the client's characters: at most `limit` bytes of the
// value, NUL-terminated in `text` (limit + 1 bytes).
std::size_t prepare(const unsigned char* source, SQLLEN sourceLength, const COLUMN_INFO& column, char* text,
                    std::size_t limit) {
  std::size_t n = source != nullptr && sourceLength > 0 ? static_cast<std::size_t>(sourceLength) : 0;
  if (n > limit) n = limit;
  for (std::size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>(column.ccsid == kUtf8Ccsid ? source[i] : tqz::hostconv::E2A[source[i]]);
  }
  text[n] = '\0';
  return n;
}

void putDigits(char* p, unsigned int v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// n characters and a terminator as bytes (unit 1) or 16-bit units (unit 2).
void putText(unsigned char* target, std::size_t unit, const char* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (unit == 2) {
      const std::uint16_t u = static_cast<unsigned char>(text[i]);
      std::memcpy(target + 2 * i, &u, 2);
    } else {
      target[i] = static_cast<unsigned char>(text[i]);
    }
  }
  std::memset(target + n * unit, 0, unit);
}

// Characters (of `unit` bytes) a buffer holds before its terminator, or -1
// when it holds not even the terminator.
SQLLEN charsBeforeTerminator(const unsigned char* target, SQLLEN targetLength, std::size_t unit) {
  if (target == nullptr || targetLength < static_cast<SQLLEN>(unit)) return -1;
  return targetLength / static_cast<SQLLEN>(unit) - 1;
}

// A date or time text of fixed length into a text buffer: all of it or
// nothing (22003).
unsigned int fixedTextToC(ConversionContext& context, const char* text, std::size_t n, std::size_t unit,
                          unsigned char* target, SQLLEN targetLength, SQLLEN& outLength) {
  outLength = static_cast<SQLLEN>(n * unit);
  if (charsBeforeTerminator(target, targetLength, unit) < static_cast<SQLLEN>(n)) {
    return refuse(context, odbcmsg::kNumericOutOfRange);
  }
  putText(target, unit, text, n);
  return 0;
}

unsigned int readDate(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                      const COLUMN_INFO& column, SQL_DATE_STRUCT& date) {
  char text[kDateChars + 2];
  const std::size_t n = prepare(source, sourceLength, column, text, kDateChars + 1);
  const unsigned int rc = odbcconv::charToDate(text, n, context.dateFormat, date);
  return rc != 0 ? refuse(context, rc) : 0;
}

unsigned int readTime(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                      const COLUMN_INFO& column, SQL_TIME_STRUCT& time) {
  char text[kTimeChars + 2];
  const std::size_t n = prepare(source, sourceLength, column, text, kTimeChars + 1);
  const unsigned int rc = odbcconv::charToTime(text, n, context.timeFormat, time);
  if (rc != 0) return refuse(context, rc);
  // The host's end of day 24:00:00 passes; nothing else beyond the clock.
  const bool endOfDay = time.hour == 24 && time.minute == 0 && time.second == 0;
  if ((time.hour > 23 && !endOfDay) || time.minute > 59 || time.second > 59) {
    return refuse(context, odbcmsg::kDateTimeOverflow);
  }
  return 0;
}

// The value of each byte as a digit of host text (EBCDIC through the
// host-to-client table, or UTF-8 as it is), 0xFF where it is no digit.
struct DigitTables {
  unsigned char ebcdic[256];
  unsigned char utf8[256];
  DigitTables() {
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char e = tqz::hostconv::E2A[b];
      ebcdic[b] = e >= '0' && e <= '9' ? static_cast<unsigned char>(e - '0') : 0xFF;
      utf8[b] = b >= '0' && b <= '9' ? static_cast<unsigned char>(b - '0') : 0xFF;
    }
  }
};

// A host timestamp read into the structure; `cut` tells whether non-zero
// fraction digits beyond the ninth were dropped. The digits are read where
// the form has them, straight from the host bytes: the separators are not
// looked at, and a text shorter than the whole form reads as if zeros
// followed it.
unsigned int readTimestamp(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                           const COLUMN_INFO& column, SQL_TIMESTAMP_STRUCT& ts, bool& cut) {
  static const DigitTables tables;
  std::size_t n = source != nullptr && sourceLength > 0 ? static_cast<std::size_t>(sourceLength) : 0;
  if (n > odbcconv::kTimestampTextSize) n = odbcconv::kTimestampTextSize;
  if (n < kTimestampWhole) return refuse(context, odbcmsg::kInvalidCharacterValue);
  const unsigned char* digit = column.ccsid == kUtf8Ccsid ? tables.utf8 : tables.ebcdic;
  // Every digit ORed together: 0xFF, no digit, shows above the low nibble.
  unsigned int seen = 0;
  auto field = [&](std::size_t at, std::size_t width) {
    unsigned int v = 0;
    for (std::size_t i = at; i < at + width; ++i) {
      const unsigned int d = i < n ? digit[source[i]] : 0;
      seen |= d;
      v = v * 10 + d;
    }
    return v;
  };
  const unsigned int year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
                     minute = field(14, 2), second = field(17, 2), nanos = field(kFractionAt, 9);
  if (seen > 0x0F) return refuse(context, odbcmsg::kInvalidCharacterValue);
  if (!odbcconv::validDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))) {
    return refuse(context, odbcmsg::kDateTimeOverflow);
  }
  ts = SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(year), static_cast<SQLUSMALLINT>(month),
                            static_cast<SQLUSMALLINT>(day),   static_cast<SQLUSMALLINT>(hour),
                            static_cast<SQLUSMALLINT>(minute), static_cast<SQLUSMALLINT>(second),
                            static_cast<SQLUINTEGER>(nanos)};
  cut = false;
  for (std::size_t i = kFractionAt + 9; i < n; ++i) cut = cut || (digit[source[i]] >= 1 && digit[source[i]] <= 9);
  return 0;
}

unsigned int dateToText(ODBCCONV_FROMHOST_ARGS, std::size_t unit) {
  (void)appColumn;
  outLength = static_cast<SQLLEN>(kDateChars * unit);
  if (charsBeforeTerminator(target, targetLength, unit) < static_cast<SQLLEN>(kDateChars)) {
    return refuse(context, odbcmsg::kNumericOutOfRange);
  }
  SQL_DATE_STRUCT date{};
  if (const unsigned int rc = readDate(context, source, sourceLength, hostColumn, date)) return rc;
  char text[kDateChars];
  putDigits(text, static_cast<unsigned int>(date.year), 4);
  text[4] = '-';
  putDigits(text + 5, date.month, 2);
  text[7] = '-';
  putDigits(text + 8, date.day, 2);
  return fixedTextToC(context, text, kDateChars, unit, target, targetLength, outLength);
}

unsigned int timeToText(ODBCCONV_FROMHOST_ARGS, std::size_t unit) {
  (void)appColumn;
  outLength = static_cast<SQLLEN>(kTimeChars * unit);
  if (charsBeforeTerminator(target, targetLength, unit) < static_cast<SQLLEN>(kTimeChars)) {
    return refuse(context, odbcmsg::kNumericOutOfRange);
  }
  SQL_TIME_STRUCT time{};
  if (const unsigned int rc = readTime(context, source, sourceLength, hostColumn, time)) return rc;
  char text[kTimeChars];
  putDigits(text, time.hour, 2);
  text[2] = ':';
  putDigits(text + 3, time.minute, 2);
  text[5] = ':';
  putDigits(text + 6, time.second, 2);
  return fixedTextToC(context, text, kTimeChars, unit, target, targetLength, outLength);
}

// The timestamp text: the ODBC separators unless TSFT keeps the host's, then
// as many fraction digits as the column's scale (zeros where the host text
// has fewer). Whole seconds must fit; fraction digits are cut to fit (01004,
// a point left bare goes).
unsigned int timestampToText(ODBCCONV_FROMHOST_ARGS, std::size_t unit) {
  (void)appColumn;
  char text[odbcconv::kTimestampTextSize + 1];
  const std::size_t n = prepare(source, sourceLength, hostColumn, text, odbcconv::kTimestampTextSize);
  if (n < kTimestampWhole) {
    outLength = 0;
    return refuse(context, odbcmsg::kInvalidCharacterValue);
  }
  if (context.options().TSFT == 0) {
    text[4] = '-';
    text[7] = '-';
    text[10] = ' ';
    text[13] = ':';
    text[16] = ':';
  }
  std::size_t scale = hostColumn.scale > 0 ? static_cast<std::size_t>(hostColumn.scale) : 0;
  if (scale > kMaxFraction) scale = kMaxFraction;
  std::size_t length = kTimestampWhole;
  if (scale > 0) {
    text[kTimestampWhole] = '.';
    for (std::size_t i = kFractionAt; i < kFractionAt + scale; ++i) {
      if (i >= n || text[i] < '0' || text[i] > '9') text[i] = '0';
    }
    length = kFractionAt + scale;
  }
  outLength = static_cast<SQLLEN>(length * unit);
  const SQLLEN room = charsBeforeTerminator(target, targetLength, unit);
  if (room < static_cast<SQLLEN>(kTimestampWhole)) return refuse(context, odbcmsg::kNumericOutOfRange);
  if (room >= static_cast<SQLLEN>(length)) {
    putText(target, unit, text, length);
    return 0;
  }
  std::size_t keep = static_cast<std::size_t>(room);
  if (keep == kTimestampWhole + 1) keep = kTimestampWhole;  // no bare point
  putText(target, unit, text, keep);
  warn(context, odbcmsg::kValueTruncated);
  return 0;
}

template <class Struct>
bool structFits(const unsigned char* target, SQLLEN targetLength) {
  return target != nullptr && targetLength >= static_cast<SQLLEN>(sizeof(Struct));
}

}  // namespace

unsigned int odbcConv_SQLVELK_DATE_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return dateToText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength, 1);
}

unsigned int odbcConv_SQLVELK_DATE_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return dateToText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength, 2);
}

unsigned int odbcConv_SQLVELK_TIME_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return timeToText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength, 1);
}

unsigned int odbcConv_SQLVELK_TIME_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return timeToText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength, 2);
}

unsigned int odbcConv_SQLVELK_TIMESTAMP_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return timestampToText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength,
                         1);
}

unsigned int odbcConv_SQLVELK_TIMESTAMP_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return timestampToText(context, source, target, sourceLength, targetLength, hostColumn, appColumn, outLength,
                         2);
}

unsigned int odbcConv_SQLVELK_DATE_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return copyWholeBytes(context, source, sourceLength, target, targetLength, outLength);
}

unsigned int odbcConv_SQLVELK_TIME_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return copyWholeBytes(context, source, sourceLength, target, targetLength, outLength);
}

unsigned int odbcConv_SQLVELK_TIMESTAMP_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  return copyWholeBytes(context, source, sourceLength, target, targetLength, outLength);
}

unsigned int odbcConv_SQLVELK_DATE_to_C_TYPE_DATE(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_DATE_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_DATE_STRUCT date{};
  if (const unsigned int rc = readDate(context, source, sourceLength, hostColumn, date)) return rc;
  std::memcpy(target, &date, sizeof date);
  return 0;
}

unsigned int odbcConv_SQLVELK_DATE_to_C_TYPE_TIMESTAMP(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_TIMESTAMP_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_DATE_STRUCT date{};
  if (const unsigned int rc = readDate(context, source, sourceLength, hostColumn, date)) return rc;
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = date.year;
  ts.month = date.month;
  ts.day = date.day;
  std::memcpy(target, &ts, sizeof ts);
  return 0;
}

unsigned int odbcConv_SQLVELK_TIME_to_C_TYPE_TIME(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_TIME_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_TIME_STRUCT time{};
  if (const unsigned int rc = readTime(context, source, sourceLength, hostColumn, time)) return rc;
  std::memcpy(target, &time, sizeof time);
  return 0;
}

unsigned int odbcConv_SQLVELK_TIME_to_C_TYPE_TIMESTAMP(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_TIMESTAMP_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_TIME_STRUCT time{};
  if (const unsigned int rc = readTime(context, source, sourceLength, hostColumn, time)) return rc;
  // A time alone stands on today's date.
  const odbcconv::LocalDate today = odbcconv::todayLocal();
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(today.year);
  ts.month = static_cast<SQLUSMALLINT>(today.month);
  ts.day = static_cast<SQLUSMALLINT>(today.day);
  ts.hour = time.hour;
  ts.minute = time.minute;
  ts.second = time.second;
  std::memcpy(target, &ts, sizeof ts);
  return 0;
}

unsigned int odbcConv_SQLVELK_TIMESTAMP_to_C_TYPE_DATE(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_DATE_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_TIMESTAMP_STRUCT ts{};
  bool cut = false;
  if (const unsigned int rc = readTimestamp(context, source, sourceLength, hostColumn, ts, cut)) return rc;
  const SQL_DATE_STRUCT date{ts.year, ts.month, ts.day};
  std::memcpy(target, &date, sizeof date);
  if (cut || ts.hour != 0 || ts.minute != 0 || ts.second != 0 || ts.fraction != 0) {
    warn(context, odbcmsg::kFractionalTruncation);
  }
  return 0;
}

unsigned int odbcConv_SQLVELK_TIMESTAMP_to_C_TYPE_TIME(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_TIME_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_TIMESTAMP_STRUCT ts{};
  bool cut = false;
  if (const unsigned int rc = readTimestamp(context, source, sourceLength, hostColumn, ts, cut)) return rc;
  const SQL_TIME_STRUCT time{ts.hour, ts.minute, ts.second};
  std::memcpy(target, &time, sizeof time);
  if (cut || ts.fraction != 0) warn(context, odbcmsg::kFractionalTruncation);
  return 0;
}

unsigned int odbcConv_SQLVELK_TIMESTAMP_to_C_TYPE_TIMESTAMP(ODBCCONV_FROMHOST_ARGS) {
  if (!structFits<SQL_TIMESTAMP_STRUCT>(target, targetLength)) return notConverted(context);
  SQL_TIMESTAMP_STRUCT ts{};
  bool cut = false;
  if (const unsigned int rc = readTimestamp(context, source, sourceLength, hostColumn, ts, cut)) return rc;
  std::memcpy(target, &ts, sizeof ts);
  if (cut) warn(context, odbcmsg::kFractionalTruncation);
  return 0;
}

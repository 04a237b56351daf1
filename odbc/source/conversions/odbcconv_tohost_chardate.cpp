// C CHAR and C WCHAR parameters into the host's DATE, TIME and TIMESTAMP
// fields: ODBC's escape clauses ({d '...'}, {t '...'}, {ts '...'}) and ISO
// text read at fixed positions within the source's length only, then
// written in the connection's formats. Text the DATE member does not
// recognise goes to the host as it is.
#include <cstring>

#include "odbcconv_datetime.hpp"
#include "odbcconv_tohost.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_codepage.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using odbcconv::tohost::refuseParam;
using odbcconv::tohost::WorkText;

bool startsWith(const WorkText& t, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return t.size() >= n && std::memcmp(t.c_str(), prefix, n) == 0;
}

// n decimal digits at p as a number; false when one is no digit.
bool readDigits(const char* p, std::size_t n, unsigned int& value) {
  value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + static_cast<unsigned int>(p[i] - '0');
  }
  return true;
}

// "yyyy-mm-dd" at p.
bool readDate(const char* p, SQL_DATE_STRUCT& d) {
  unsigned int y = 0, m = 0, day = 0;
  if (p[4] != '-' || p[7] != '-' || !readDigits(p, 4, y) || !readDigits(p + 5, 2, m) || !readDigits(p + 8, 2, day)) {
    return false;
  }
  d = SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m), static_cast<SQLUSMALLINT>(day)};
  return true;
}

// "hh:mm:ss" at p.
bool readTime(const char* p, SQL_TIME_STRUCT& t) {
  unsigned int h = 0, m = 0, s = 0;
  if (p[2] != ':' || p[5] != ':' || !readDigits(p, 2, h) || !readDigits(p + 3, 2, m) || !readDigits(p + 6, 2, s)) {
    return false;
  }
  t = SQL_TIME_STRUCT{static_cast<SQLUSMALLINT>(h), static_cast<SQLUSMALLINT>(m), static_cast<SQLUSMALLINT>(s)};
  return true;
}

// A whole "{ts 'yyyy-mm-dd hh:mm:ss[.f...]'}" clause (at most nine fraction
// digits); false for anything shorter or malformed.
bool readTimestampClause(const WorkText& t, SQL_TIMESTAMP_STRUCT& ts) {
  const char* p = t.c_str();
  const std::size_t n = t.size();
  if (n < 26 || std::strncmp(p, "{ts '", 5) != 0 || p[n - 2] != '\'' || p[n - 1] != '}') return false;
  const std::size_t inner = n - 7;  // the characters between the quotes
  SQL_DATE_STRUCT d{};
  SQL_TIME_STRUCT tm{};
  if (!readDate(p + 5, d) || p[15] != ' ' || !readTime(p + 16, tm)) return false;
  unsigned int fraction = 0;
  if (inner > 19) {
    const std::size_t digits = inner - 20;
    if (p[24] != '.' || digits == 0 || digits > 9 || !readDigits(p + 25, digits, fraction)) return false;
    for (std::size_t i = digits; i < 9; ++i) fraction *= 10;
  }
  ts = SQL_TIMESTAMP_STRUCT{d.year, d.month, d.day, tm.hour, tm.minute, tm.second, fraction};
  return true;
}

unsigned int malformed(ConversionContext& context) { return refuseParam(context, odbcmsg::kInvalidCharacterValue); }

// The narrowed text, or false with 22018 posted for a wide unit above 0x7F.
bool narrow(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength, std::size_t unitBytes,
            WorkText& text, unsigned int& rc) {
  if (text.assign(source, sourceLength, unitBytes)) return true;
  rc = malformed(context);
  return false;
}

unsigned int textToDate(ODBCCONV_TOHOST_ARGS, std::size_t unitBytes) {
  WorkText text;
  unsigned int rc = 0;
  if (!narrow(context, source, sourceLength, unitBytes, text, rc)) return rc;
  SQL_DATE_STRUCT d{};
  if (startsWith(text, "{ts '")) {
    SQL_TIMESTAMP_STRUCT ts{};
    if (!readTimestampClause(text, ts)) return malformed(context);
    return odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_DATE(context, reinterpret_cast<const unsigned char*>(&ts), target,
                                                     sizeof ts, targetLength, appColumn, hostColumn, outLength);
  }
  if (startsWith(text, "{d '")) {
    if (text.size() != 16 || std::strcmp(text.c_str() + 14, "'}") != 0 || !readDate(text.c_str() + 4, d)) {
      return malformed(context);
    }
  } else if (text.size() >= 10 && text.c_str()[4] == '-' && text.c_str()[7] == '-') {
    if (!readDate(text.c_str(), d)) return malformed(context);
  } else if (startsWith(text, "{")) {
    return malformed(context);
  } else {
    // Left to the host to read, in the application's own text.
    return convertToHostCodePage(context, source, target, sourceLength, targetLength, appColumn, hostColumn,
                                           outLength, 4, 1);
  }
  return odbcConv_C_TYPE_DATE_to_SQLVELK_DATE(context, reinterpret_cast<const unsigned char*>(&d), target,
                                              sizeof d, targetLength, appColumn, hostColumn, outLength);
}

unsigned int textToTime(ODBCCONV_TOHOST_ARGS, std::size_t unitBytes) {
  WorkText text;
  unsigned int rc = 0;
  if (!narrow(context, source, sourceLength, unitBytes, text, rc)) return rc;
  if (startsWith(text, "{ts '")) {
    SQL_TIMESTAMP_STRUCT ts{};
    if (!readTimestampClause(text, ts)) return malformed(context);
    return odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_TIME(context, reinterpret_cast<const unsigned char*>(&ts), target,
                                                     sizeof ts, targetLength, appColumn, hostColumn, outLength);
  }
  SQL_TIME_STRUCT t{};
  if (startsWith(text, "{t '")) {
    if (text.size() != 14 || std::strcmp(text.c_str() + 12, "'}") != 0 || !readTime(text.c_str() + 4, t)) {
      return malformed(context);
    }
  } else if (text.size() < 8 || !readTime(text.c_str(), t)) {
    return malformed(context);
  }
  return odbcConv_C_TYPE_TIME_to_SQLVELK_TIME(context, reinterpret_cast<const unsigned char*>(&t), target,
                                              sizeof t, targetLength, appColumn, hostColumn, outLength);
}

// The host timestamp form of the text, as far as the field holds it. An
// escape clause must be whole (22018) and a real timestamp (22007); other text goes as
// written for the host to judge. Digits that do not fit and are not zeros
// are refused (22008), never cut silently.
unsigned int textToTimestamp(ODBCCONV_TOHOST_ARGS, std::size_t unitBytes) {
  (void)appColumn;
  WorkText text;
  unsigned int rc = 0;
  if (!narrow(context, source, sourceLength, unitBytes, text, rc)) return rc;
  if (startsWith(text, "{ts '")) {
    SQL_TIMESTAMP_STRUCT ts{};
    if (!readTimestampClause(text, ts)) return malformed(context);
    if (!odbcconv::validDate(ts.year, ts.month, ts.day) || ts.hour > 23 || ts.minute > 59 || ts.second > 59) {
      return refuseParam(context, odbcmsg::kInvalidDateFormat);
    }
  }
  char form[odbcconv::kTimestampTextSize];
  odbcconv::convCharToTimestamp(text.c_str(), form, text.size(), sizeof form);
  const std::size_t significant = odbcconv::tohost::significantTimestampLength(form, 32);
  const std::size_t room = odbcconv::tohost::roomOf(targetLength);
  if (significant > room) return refuseParam(context, odbcmsg::kDateTimeOverflow);
  outLength = static_cast<SQLLEN>(odbcconv::tohost::placeText(form, 32, target, room, hostColumn.ccsid));
  return 0;
}

}  // namespace

unsigned int odbcConv_C_CHAR_to_SQLVELK_DATE(ODBCCONV_TOHOST_ARGS) {
  return textToDate(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, 1);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_TIME(ODBCCONV_TOHOST_ARGS) {
  return textToTime(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, 1);
}

unsigned int odbcConv_C_CHAR_to_SQLVELK_TIMESTAMP(ODBCCONV_TOHOST_ARGS) {
  return textToTimestamp(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, 1);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_DATE(ODBCCONV_TOHOST_ARGS) {
  return textToDate(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, 2);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_TIME(ODBCCONV_TOHOST_ARGS) {
  return textToTime(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, 2);
}

unsigned int odbcConv_C_WCHAR_to_SQLVELK_TIMESTAMP(ODBCCONV_TOHOST_ARGS) {
  return textToTimestamp(context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength, 2);
}

// ODBC date, time and timestamp structures to host text: the connection's
// date and time formats into character and graphic fields, the host
// timestamp form into TIMESTAMP fields.
#include <atomic>
#include <ctime>
#include <cstring>

#include "odbcconv_datetime.hpp"
#include "odbcconv_tohost.hpp"
#include "odbcconv_tohost_text.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "platform/c_library_locks.hpp"

namespace odbcconv {

namespace {

// Turns date, time and timestamp structures read from application memory into text in host fields.
// The rows for character, graphic and LOB fields share one template, which checks the source
// length, formats into a Text and places that in the field. The rows for DATE, TIME and TIMESTAMP
// fields first check that the value is in range, and the timestamp paths refuse one that would
// lose a nonzero part they have to keep. Failures go to the context's message list and come back
// as the return code, with 0 for success. The one state kept between calls is the replaceable
// source of today's date, needed when a bare time becomes a timestamp.
LocalDate systemToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  {
    // localtime_r depends on the process-wide time zone settings, so the lock is held around this
    // call and released at the end of the block.
    tqz::platform::CLibraryHold zone(tqz::platform::CLibraryLock::kTimeZone);
    localtime_r(&now, &local);
  }
  // tm_year counts from 1900 and tm_mon from 0, while tm_mday already starts at 1: 5 March 2024
  // arrives as 124, 2, 5 and leaves as 2024, 3, 5.
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Null stands for the system clock. The pointer is atomic because it may be replaced while other
// threads are converting.
std::atomic<TodaySource> g_today{nullptr};

}  // namespace

// Passing null goes back to the system clock. A conversion that has already loaded the old source
// may still call it after this returns, so a replaced function must stay callable.
void setTodaySource(TodaySource source) { g_today.store(source); }

// The source is loaded once into a local, so the null test and the call see the same pointer even
// if setTodaySource runs in between.
LocalDate todayLocal() {
  const TodaySource source = g_today.load();
  return source != nullptr ? source() : systemToday();
}

}  // namespace odbcconv

namespace {

using odbcconv::HName;
using odbcconv::tohost::placeGraphicText;
using odbcconv::tohost::placeText;
using odbcconv::tohost::prefixBytes;
using odbcconv::tohost::roomOf;

// A structure's fields, read from bytes the application may not have aligned.
template <typename T>
T readStruct(const unsigned char* source) {
  // The copy takes sizeof(T) bytes unconditionally, so callers compare sourceLength with the
  // structure size first.
  T value{};
  std::memcpy(&value, source, sizeof value);
  return value;
}

// The arguments are unsigned, so upper bounds are enough. 24:00:00 and a leap second of 60 are
// both refused.
bool validTime(unsigned int hour, unsigned int minute, unsigned int second) {
  return hour <= 23 && minute <= 59 && second <= 59;
}

// ODBC gives the fraction in billionths of a second, so 999999999 is the largest that still
// belongs to the same second.
bool validTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  return odbcconv::validDate(ts.year, ts.month, ts.day) && validTime(ts.hour, ts.minute, ts.second) &&
         ts.fraction < 1000000000u;
}

// Reports the error against the current column and hands back the code from fail, so a caller can
// report and leave in one statement.
unsigned int post(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id, context.currentColumn);
}

// Formatted text of one structure and the length counted against the
// field: the whole text, or for a host timestamp its significant length.
struct Text {
  // One buffer size serves all three kinds of text, taken from the timestamp form.
  char chars[odbcconv::kTimestampTextSize] = {};
  std::size_t length = 0;
  // Decides whether the field counts as too short, while length says how much text is offered for
  // placing. The two can differ for timestamps only.
  std::size_t needed = 0;
};

// Text into a character field (CHAR, VARCHAR, CLOB and the host DATE and
// TIME fields): 22001 when the text it needs does not fit, the part that
// fits written all the same.
unsigned int placeChar(ConversionContext& context, const Text& text, unsigned char* target, SQLLEN targetLength,
                       const COLUMN_INFO& hostColumn, SQLLEN& outLength, HName host) {
  // The text starts behind whatever prefix the host type has. targetLength is not reduced by that
  // prefix, so it is treated as the room for text alone.
  return odbcconv::tohost::placeCharField(context, text.chars, text.length, text.needed, target + prefixBytes(host),
                                          targetLength, hostColumn.ccsid, outLength);
}

// Text into a graphic field: only a UTF-16 field takes it.
unsigned int placeGraphic(ConversionContext& context, const Text& text, unsigned char* target, SQLLEN targetLength,
                          SQLLEN& outLength, HName host) {
  // The room is in bytes, while n and needed count characters of two bytes each. A 10-character
  // date in a 16-byte field has room for 16 / 2 = 8, so it is reported as too long. outLength is
  // set before that test and therefore describes the part written even when the call fails.
  const std::size_t room = roomOf(targetLength);
  const std::size_t n = placeGraphicText(text.chars, text.length, target + prefixBytes(host), room);
  outLength = static_cast<SQLLEN>(2 * n);
  return text.needed > room / 2 ? post(context, odbcmsg::kStringTooLong) : 0;
}

// True means the field was refused and the message already stored; the caller then only has to
// return the matching code, and must not post it again.
bool refusesGraphic(ConversionContext& context, const COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  if (odbcconv::tohost::isUtf16Ccsid(hostColumn.ccsid)) return false;
  outLength = 0;
  context.messageList->vstoreError(odbcmsg::kRestrictedDataType);
  return true;
}

// No part of a date may be dropped, so the needed length is the full length. On a nonzero result
// callers return at once and the text is not placed.
unsigned int formatDate(ConversionContext& context, const SQL_DATE_STRUCT& date, Text& text) {
  const unsigned int rc = odbcconv::dateToChar(date, text.chars, text.length, context);
  text.needed = text.length;
  return rc;
}

unsigned int formatTime(ConversionContext& context, const SQL_TIME_STRUCT& time, Text& text) {
  const unsigned int rc = odbcconv::timeToChar(time, text.chars, text.length, context);
  text.needed = text.length;
  return rc;
}

// Host timestamp text; trailing zeros of the fraction need no room.
unsigned int formatTimestamp(ConversionContext& context, const SQL_TIMESTAMP_STRUCT& ts, Text& text) {
  const unsigned int rc = odbcconv::timeStampToChar(ts, text.chars, text.length, context);
  // Only needed shrinks here. length still covers the zeros, so a field with enough room is
  // offered the full text.
  text.needed = odbcconv::tohost::significantTimestampLength(text.chars, text.length);
  return rc;
}

// The time fields stay zero from the initialisation, which makes the result midnight. The date is
// not checked here; toHostTimestamp does that.
SQL_TIMESTAMP_STRUCT timestampOfDate(const SQL_DATE_STRUCT& d) {
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = d.year;
  ts.month = d.month;
  ts.day = d.day;
  return ts;
}

// The missing date is today's in local time, and the fraction stays zero. Today is looked up again
// for each value, so times converted on either side of midnight get different dates.
SQL_TIMESTAMP_STRUCT timestampOfTime(const SQL_TIME_STRUCT& t) {
  const odbcconv::LocalDate today = odbcconv::todayLocal();
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(today.year);
  ts.month = static_cast<SQLUSMALLINT>(today.month);
  ts.day = static_cast<SQLUSMALLINT>(today.day);
  ts.hour = t.hour;
  ts.minute = t.minute;
  ts.second = t.second;
  return ts;
}

// A timestamp into a host TIMESTAMP field: the host form as far as the
// field holds it. Digits that do not fit and are not zero would be lost
// silently, so the value is refused instead (22008, nothing written).
unsigned int toHostTimestamp(ConversionContext& context, const SQL_TIMESTAMP_STRUCT& ts, unsigned char* target,
                             SQLLEN targetLength, const COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  // All three rows for TIMESTAMP fields pass through this check, and for a DATE source it is the
  // only one made on the date. A bad time part is reported with the date message too.
  if (!validTimestamp(ts)) return post(context, odbcmsg::kInvalidDateFormat);
  Text text;
  if (const unsigned int rc = formatTimestamp(context, ts, text)) return rc;
  const std::size_t room = roomOf(targetLength);
  // The test uses needed, not length, so cutting off trailing zeros is allowed. With length 26 and
  // needed 23, a room of 23 passes and a room of 22 is refused. It has to come before placeText,
  // which writes to the field.
  if (text.needed > room) return post(context, odbcmsg::kDateTimeOverflow);
  // No prefix is skipped, unlike in placeChar: the text begins at the first byte of the field.
  // length may exceed room here, which is why both are passed.
  outLength = static_cast<SQLLEN>(placeText(text.chars, text.length, target, room, hostColumn.ccsid));
  return 0;
}

}  // namespace

namespace {

// Declared without a general body, so a structure type that has no specialisation below fails the
// build instead of being formatted wrongly.
template <typename Struct>
unsigned int formatAny(ConversionContext& context, const Struct& value, Text& text);
template <>
unsigned int formatAny(ConversionContext& context, const SQL_DATE_STRUCT& value, Text& text) {
  return formatDate(context, value, text);
}
template <>
unsigned int formatAny(ConversionContext& context, const SQL_TIME_STRUCT& value, Text& text) {
  return formatTime(context, value, text);
}
template <>
unsigned int formatAny(ConversionContext& context, const SQL_TIMESTAMP_STRUCT& value, Text& text) {
  return formatTimestamp(context, value, text);
}

// Common path of all character, graphic and LOB rows. Whether the value itself is acceptable is
// left to the formatter, whose nonzero result ends the call before the field is touched.
template <typename Struct>
unsigned int structToText(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                          unsigned char* target, SQLLEN targetLength, const COLUMN_INFO& hostColumn,
                          SQLLEN& outLength, HName host) {
  // sizeof is cast to the signed type because a negative sourceLength would otherwise be converted
  // to a huge unsigned number and pass. A longer source is accepted; only the leading structure is
  // read.
  if (sourceLength < static_cast<SQLLEN>(sizeof(Struct))) {
    return context.messageList->fail(odbcmsg::kDataNotConverted);
  }
  const bool graphic = host == HName::GRAPHIC || host == HName::VARGRAPHIC || host == HName::DBCLOB;
  // refusesGraphic has stored the message by now, so the code is returned directly. Testing before
  // formatting means a field that cannot take the text gets this error whatever the value is.
  if (graphic && refusesGraphic(context, hostColumn, outLength)) return odbcmsg::kRestrictedDataType;
  Text text;
  if (const unsigned int rc = formatAny(context, readStruct<Struct>(source), text)) return rc;
  return graphic ? placeGraphic(context, text, target, targetLength, outLength, host)
                 : placeChar(context, text, target, targetLength, hostColumn, outLength, host);
}

}  // namespace

// The text rows from here on differ only in the structure type and the HName. The HName selects
// the character or graphic path and the prefix to skip, so a wrong one would shift the text within
// the field.
unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_DATE_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::CHAR);
}

unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_DATE_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::VARCHAR);
}

// Graphic rows depend on the field's ccsid: anything but UTF-16 is refused with an output length
// of 0. For the others the output length is in bytes, twice the number of characters.
unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_DATE_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::GRAPHIC);
}

unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_DATE_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::VARGRAPHIC);
}

// CLOB takes the character path, while DBCLOB below takes the graphic one with its UTF-16
// condition.
unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_DATE_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::CLOB);
}

unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_DATE_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::DBCLOB);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIME_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::CHAR);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIME_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::VARCHAR);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIME_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::GRAPHIC);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIME_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::VARGRAPHIC);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIME_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::CLOB);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIME_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                       HName::DBCLOB);
}

// For timestamps the needed length leaves out trailing zeros of the fraction, so a field that is
// short by those zeros alone does not count as too small.
unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_CHAR(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIMESTAMP_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                            HName::CHAR);
}

unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARCHAR(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIMESTAMP_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                            HName::VARCHAR);
}

// The same allowance holds in characters: with length 26 and needed 23, a 46-byte field has room
// for 23 and raises no error.
unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_GRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIMESTAMP_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                            HName::GRAPHIC);
}

unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_VARGRAPHIC(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIMESTAMP_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                            HName::VARGRAPHIC);
}

unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_CLOB(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIMESTAMP_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                            HName::CLOB);
}

unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_DBCLOB(ODBCCONV_TOHOST_ARGS) {
  return structToText<SQL_TIMESTAMP_STRUCT>(context, source, sourceLength, target, targetLength, hostColumn, outLength,
                                            HName::DBCLOB);
}

// A host DATE or TIME field takes only a real date or time (22007 else).
unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_DATE(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_DATE_STRUCT))) return post(context, odbcmsg::kDataNotConverted);
  const auto d = readStruct<SQL_DATE_STRUCT>(source);
  // Checked before formatting, so an impossible date such as 30 February is refused with the field
  // untouched.
  if (!odbcconv::validDate(d.year, d.month, d.day)) return post(context, odbcmsg::kInvalidDateFormat);
  Text text;
  if (const unsigned int rc = formatDate(context, d, text)) return rc;
  // A real date that is longer than the field still follows the character rules: the part that
  // fits is written and the error returned.
  return placeChar(context, text, target, targetLength, hostColumn, outLength, HName::DATE);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_TIME(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_TIME_STRUCT))) return post(context, odbcmsg::kDataNotConverted);
  const auto t = readStruct<SQL_TIME_STRUCT>(source);
  // The limits are those of validTime, so 24:00:00 is refused here as well.
  if (!validTime(t.hour, t.minute, t.second)) return post(context, odbcmsg::kInvalidTimeFormat);
  Text text;
  if (const unsigned int rc = formatTime(context, t, text)) return rc;
  return placeChar(context, text, target, targetLength, hostColumn, outLength, HName::TIME);
}

// A timestamp into DATE or TIME keeps only its date or time; a part that is
// not zero would be lost, so ODBC refuses it (22008, nothing written).
unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_DATE(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT))) {
    return post(context, odbcmsg::kDataNotConverted);
  }
  const auto ts = readStruct<SQL_TIMESTAMP_STRUCT>(source);
  // Validity comes before the test for lost parts, so an hour of 25 is reported as an invalid
  // value and not as an overflow.
  if (!validTimestamp(ts)) return post(context, odbcmsg::kInvalidDateFormat);
  // Only exact midnight passes. Even a fraction of 1, a billionth of a second, refuses the value.
  if (ts.hour != 0 || ts.minute != 0 || ts.second != 0 || ts.fraction != 0) {
    return post(context, odbcmsg::kDateTimeOverflow);
  }
  const SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
  Text text;
  if (const unsigned int rc = formatDate(context, d, text)) return rc;
  return placeChar(context, text, target, targetLength, hostColumn, outLength, HName::DATE);
}

// The date has to be valid although it is then dropped without an error; of the parts left out,
// only a nonzero fraction refuses the value. 2024-03-05 10:20:30 gives 10:20:30, and the same
// value with a fraction of 500000000 is an overflow.
unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_TIME(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT))) {
    return post(context, odbcmsg::kDataNotConverted);
  }
  const auto ts = readStruct<SQL_TIMESTAMP_STRUCT>(source);
  if (!validTimestamp(ts)) return post(context, odbcmsg::kInvalidTimeFormat);
  if (ts.fraction != 0) return post(context, odbcmsg::kDateTimeOverflow);
  const SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
  Text text;
  if (const unsigned int rc = formatTime(context, t, text)) return rc;
  return placeChar(context, text, target, targetLength, hostColumn, outLength, HName::TIME);
}

// Only the length is checked here. An invalid date is caught in toHostTimestamp, after the
// midnight time has been added.
unsigned int odbcConv_C_TYPE_DATE_to_SQLVELK_TIMESTAMP(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_DATE_STRUCT))) return post(context, odbcmsg::kDataNotConverted);
  return toHostTimestamp(context, timestampOfDate(readStruct<SQL_DATE_STRUCT>(source)), target, targetLength,
                         hostColumn, outLength);
}

unsigned int odbcConv_C_TYPE_TIME_to_SQLVELK_TIMESTAMP(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_TIME_STRUCT))) return post(context, odbcmsg::kDataNotConverted);
  const auto t = readStruct<SQL_TIME_STRUCT>(source);
  // Checked here although toHostTimestamp would also refuse the value, because there it would be
  // reported with the date message. It also means today's date is fetched only for a usable time.
  if (!validTime(t.hour, t.minute, t.second)) return post(context, odbcmsg::kInvalidTimeFormat);
  return toHostTimestamp(context, timestampOfTime(t), target, targetLength, hostColumn, outLength);
}

// Even between two timestamps the value goes through the host text form, so range check, loss
// check and placing are the same as for the DATE and TIME sources.
unsigned int odbcConv_C_TYPE_TIMESTAMP_to_SQLVELK_TIMESTAMP(ODBCCONV_TOHOST_ARGS) {
  if (sourceLength < static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT))) {
    return post(context, odbcmsg::kDataNotConverted);
  }
  return toHostTimestamp(context, readStruct<SQL_TIMESTAMP_STRUCT>(source), target, targetLength, hostColumn,
                         outLength);
}

// Host DATE, TIME and TIMESTAMP values into text and the ODBC structures.
// DATE and TIME text is read in the layout of the column's format code;
// TIMESTAMP has the one layout yyyy-mm-dd-hh.mm.ss.ffffff.
#include <cstring>

#include "hostconv/datetime_format.hpp"
#include "hostconv/delivery.hpp"
#include "hostconv/helpers/datetime_read.hpp"
#include "hostconv/members.hpp"
#include "hostconv/text_family.hpp"

namespace tqz::hostconv {

namespace {

// Serves three purposes: it caps the host bytes read, is the length reported in outLen, and, plus
// one for the NUL, sizes the work buffer in wideText.
constexpr std::uint64_t kDateText = 10;  // yyyy-mm-dd
constexpr std::uint64_t kTimeText = 8;   // hh:mm:ss

// The first `limit` bytes of the host text, in ASCII.
AsciiCopy workText(const unsigned char* src, std::uint64_t srcLen, std::uint64_t limit, std::uint16_t ccsid) {
  // Host bytes past the limit are ignored, and a shorter source is taken whole, so the copy stays
  // inside srcLen.
  return AsciiCopy(src, srcLen < limit ? srcLen : limit, ccsid);
}

// Two decimal digits; a field read from a non-digit may exceed 99, and only
// its last two digits are shown.
void put2(unsigned char* out, unsigned v) {
  // The tens digit also goes through % 10, so a larger number yields its last two digits: 2024
  // gives '2' and '4', which is how dateText writes the second half of a year.
  out[0] = static_cast<unsigned char>('0' + v / 10 % 10);
  out[1] = static_cast<unsigned char>('0' + v % 10);
}

// Parses the text by the column's format code and rebuilds it as yyyy-mm-dd, so the layout in dst
// doesn't depend on the host's. outLen is set first, so a refused call still reports 10. On
// failure dst is left untouched.
std::uint32_t dateText(const unsigned char* src, std::uint64_t srcLen, unsigned char* dst, std::uint64_t dstLen,
                       const TqzDbColInfo& srcCol, std::uint64_t& outLen) {
  outLen = kDateText;
  if (dstLen < kDateText + 1) return rc::kConvNotRepresentable;
  const AsciiCopy text = workText(src, srcLen, kDateText, srcCol.ccsid);
  TqzDbDate date{};
  const std::uint32_t code = charToDate(text.text(), text.length(), srcCol.dateTimeFormat, date);
  if (code != rc::kOk) return code;
  // The field is signed. Going through uint16_t keeps a negative year from being sign-extended
  // into a huge unsigned value.
  const unsigned year = static_cast<std::uint16_t>(date.year);
  put2(dst, year / 100);
  put2(dst + 2, year);
  dst[4] = '-';
  put2(dst + 5, date.month);
  dst[7] = '-';
  put2(dst + 8, date.day);
  dst[10] = '\0';
  return rc::kOk;
}

// Works like dateText with a limit of 8: dst needs 9 bytes, the result is on the 24-hour clock as
// hh:mm:ss, and dst is written only after charToTime has succeeded.
std::uint32_t timeText(const unsigned char* src, std::uint64_t srcLen, unsigned char* dst, std::uint64_t dstLen,
                       const TqzDbColInfo& srcCol, std::uint64_t& outLen) {
  outLen = kTimeText;
  if (dstLen < kTimeText + 1) return rc::kConvNotRepresentable;
  const AsciiCopy text = workText(src, srcLen, kTimeText, srcCol.ccsid);
  TqzDbTime time{};
  const std::uint32_t code = charToTime(text.text(), text.length(), srcCol.dateTimeFormat, time);
  if (code != rc::kOk) return code;
  put2(dst, time.hour);
  dst[2] = ':';
  put2(dst + 3, time.minute);
  dst[5] = ':';
  put2(dst + 6, time.second);
  dst[8] = '\0';
  return rc::kOk;
}

using TextStep = std::uint32_t (*)(const unsigned char*, std::uint64_t, unsigned char*, std::uint64_t,
                                   const TqzDbColInfo&, std::uint64_t&);

// The ISO text made in half the target, then widened.
std::uint32_t wideText(TextStep step, const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                       std::uint64_t dstLen, const TqzDbColInfo& srcCol, std::uint64_t& outLen) {
  // Large enough for the longer of the two texts, the date with its NUL; a time uses 9 of the 11
  // bytes.
  unsigned char work[kDateText + 1];
  // The step sees the target's size in characters, so its own size test also covers the wide
  // target. With dstLen 22 a date gets 11 and fits; with 20 it gets 10 and is refused.
  const std::uint64_t half = dstLen / 2 < sizeof work ? dstLen / 2 : sizeof work;
  const std::uint32_t code = step(src, srcLen, work, half, srcCol, outLen);
  if (code != rc::kOk) {
    // The step counted characters, but the caller expects bytes: a refused date reports 20.
    outLen *= 2;
    return code;
  }
  // The length is passed by value, so deliverWide can safely replace outLen with the byte count.
  // The step's size test has already ensured room for the zero unit.
  return deliverWide(reinterpret_cast<const char*>(work), static_cast<std::size_t>(outLen), dst, dstLen, outLen);
}

// Host timestamp text up to its first zero byte, in ASCII.
struct TimestampText {
  // Must stay declared before length, because members are initialised in declaration order and
  // length is measured on this copy.
  AsciiCopy ascii;
  std::size_t length;
  TimestampText(const unsigned char* src, std::uint64_t srcLen, std::uint16_t ccsid)
      : ascii(src, srcLen, ccsid), length(std::strlen(ascii.text())) {}
};

// Passes the host bytes on as they stand, without the ASCII copy that the text members make, and
// returns the reader's code unchanged.
std::uint32_t timestampFields(const unsigned char* src, std::uint64_t srcLen, TqzDbTimestamp& ts) {
  return charToTimeStamp(reinterpret_cast<const char*>(src), srcLen, ts);
}

}  // namespace

}  // namespace tqz::hostconv

using namespace tqz::hostconv;
namespace rc = tqz::rc;

// dateText and timeText share the TextStep signature, so the CHAR members call them directly and
// the WCHAR members pass them to wideText.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_DATE_to_C_CHAR) { return dateText(src, srcLen, dst, dstLen, srcCol, outLen); }
TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIME_to_C_CHAR) { return timeText(src, srcLen, dst, dstLen, srcCol, outLen); }
TQZ_CONV_MEMBER(tqzConv_SQLVELK_DATE_to_C_WCHAR) {
  return wideText(dateText, src, srcLen, dst, dstLen, srcCol, outLen);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIME_to_C_WCHAR) {
  return wideText(timeText, src, srcLen, dst, dstLen, srcCol, outLen);
}

// Only limits and translates the text; the size test, outLen and the store are left to
// textValueToC.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_DATE_to_C_TYPE_DATE) {
  const AsciiCopy text = workText(src, srcLen, kDateText, srcCol.ccsid);
  return textValueToC(kCTypeDate, text.text(), text.length(), dst, dstLen, srcCol, dstCol, outLen);
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIME_to_C_TYPE_TIME) {
  const AsciiCopy text = workText(src, srcLen, kTimeText, srcCol.ccsid);
  return textValueToC(kCTypeTime, text.text(), text.length(), dst, dstLen, srcCol, dstCol, outLen);
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_DATE_to_C_TYPE_TIMESTAMP) {
  outLen = kTimestampStructSize;
  if (dstLen < kTimestampStructSize) return rc::kConvNotRepresentable;
  std::memset(dst, 0, kTimestampStructSize);
  const AsciiCopy text = workText(src, srcLen, kDateText, srcCol.ccsid);
  TqzDbDate date{};
  // The code is not tested before the store. After a failed read the target still receives a
  // timestamp holding whatever charToDate left in date, and the caller learns of the failure from
  // the return value. On success the time of day is zero, so the result is midnight.
  const std::uint32_t code = charToDate(text.text(), text.length(), srcCol.dateTimeFormat, date);
  TqzDbTimestamp ts{};
  ts.year = date.year;
  ts.month = date.month;
  ts.day = date.day;
  storeValue(dst, ts);
  return code;
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIME_to_C_TYPE_TIMESTAMP) {
  outLen = kTimestampStructSize;
  if (dstLen < kTimestampStructSize) return rc::kConvNotRepresentable;
  std::memset(dst, 0, kTimestampStructSize);
  const AsciiCopy text = workText(src, srcLen, kTimeText, srcCol.ccsid);
  TqzDbTime time{};
  // As with the date, a failure here does not stop the store: today's date is written with
  // whatever time holds, and the code is returned at the end.
  const std::uint32_t code = charToTime(text.text(), text.length(), srcCol.dateTimeFormat, time);
  // A time alone stands on today's date.
  const LocalDate today = currentLocalDate();
  // Value-initialised, so the fraction stays 0; TIME text carries none.
  TqzDbTimestamp ts{};
  ts.year = static_cast<std::int16_t>(today.year);
  ts.month = static_cast<std::uint16_t>(today.month);
  ts.day = static_cast<std::uint16_t>(today.day);
  ts.hour = time.hour;
  ts.minute = time.minute;
  ts.second = time.second;
  storeValue(dst, ts);
  return code;
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIMESTAMP_to_C_CHAR) {
  // The text is delivered as received, without being parsed, so its layout is not checked here. It
  // ends at the first zero byte, or at srcLen if there is none.
  const TimestampText text(src, srcLen, srcCol.ccsid);
  return deliverText(text.ascii.text(), text.length, dst, dstLen, outLen);
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIMESTAMP_to_C_WCHAR) {
  const TimestampText text(src, srcLen, srcCol.ccsid);
  // Tested ahead of deliverWide, which would fill a short target without a zero unit and return
  // another code. Here dst stays untouched: 26 characters need 54 bytes, so a dstLen of 53 is
  // refused with outLen 52.
  if (text.length + 1 > dstLen / 2) {
    outLen = 2 * static_cast<std::uint64_t>(text.length);
    return rc::kConvCharTruncated;
  }
  return deliverWide(text.ascii.text(), text.length, dst, dstLen, outLen);
}

// The time of day is dropped without a truncation code. The size test comes first, so a target
// that is too small is refused before the text is read.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIMESTAMP_to_C_TYPE_DATE) {
  outLen = kDateStructSize;
  if (dstLen < kDateStructSize) return rc::kConvNotRepresentable;
  TqzDbTimestamp ts{};
  const std::uint32_t code = timestampFields(src, srcLen, ts);
  if (code != rc::kOk) return code;
  storeValue(dst, TqzDbDate{ts.year, ts.month, ts.day});
  return rc::kOk;
}

// Keeps hour, minute and second; the date and the fraction are dropped, again without a code.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIMESTAMP_to_C_TYPE_TIME) {
  outLen = kTimeStructSize;
  if (dstLen < kTimeStructSize) return rc::kConvNotRepresentable;
  TqzDbTimestamp ts{};
  const std::uint32_t code = timestampFields(src, srcLen, ts);
  if (code != rc::kOk) return code;
  storeValue(dst, TqzDbTime{ts.hour, ts.minute, ts.second});
  return rc::kOk;
}

// The code is tested before the store, unlike in the DATE and TIME members above, so anything but
// kOk leaves dst as it was.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_TIMESTAMP_to_C_TYPE_TIMESTAMP) {
  outLen = kTimestampStructSize;
  if (dstLen < kTimestampStructSize) return rc::kConvNotRepresentable;
  TqzDbTimestamp ts{};
  const std::uint32_t code = timestampFields(src, srcLen, ts);
  if (code != rc::kOk) return code;
  storeValue(dst, ts);
  return rc::kOk;
}

// BINARY targets get the host bytes untranslated and unparsed. outLen reports the full source
// length even when the copy is cut.
#define TQZ_DATETIME_RAW(FAMILY)                                                               \
  TQZ_CONV_MEMBER(TQZ_SQL_TO_C(FAMILY, BINARY)) {                                              \
    return rawCopy(src, srcLen, dst, dstLen, outLen, srcLen, rc::kConvBinaryTruncated);        \
  }
TQZ_DATETIME_RAW(DATE)
TQZ_DATETIME_RAW(TIME)
TQZ_DATETIME_RAW(TIMESTAMP)

// C date, time and timestamp text into host DATE, TIME and TIMESTAMP: the
// ODBC escape clauses {d '...'}, {t '...'} and {ts '...'}, ISO dates and
// times at fixed positions, and timestamps of any separators. Every field is
// read inside the text's length; a field that is no digits refuses the text.
#include <cstring>

#include "hostconv/c_text.hpp"
#include "hostconv/datetime_format.hpp"
#include "hostconv/helpers/codepage.hpp"
#include "hostconv/helpers/tables.hpp"
#include "nls/PiNlConverter.hpp"

namespace tqz::hostconv {

namespace {

bool startsWith(const char* text, std::uint64_t length, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `count` digits at `pos`, inside the length.
bool field(const char* text, std::uint64_t length, std::uint64_t pos, int count, unsigned& value) {
  if (pos + static_cast<std::uint64_t>(count) > length) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[pos + static_cast<std::uint64_t>(i)];
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// The fraction after "hh:mm:ss" ending at `pos`: when a point follows, up to
// six digits (fewer are padded, more are not read), in nanoseconds.
std::uint32_t fraction(const char* text, std::uint64_t length, std::uint64_t pos) {
  if (pos >= length || text[pos] != '.') return 0;
  std::uint32_t micro = 0;
  int n = 0;
  for (std::uint64_t i = pos + 1; i < length && n < 6 && isDigit(text[i]); ++i, ++n)
    micro = micro * 10 + static_cast<std::uint32_t>(text[i] - '0');
  for (; n < 6; ++n) micro *= 10;
  return micro * 1000;
}

struct Clock {
  unsigned hour = 0, minute = 0, second = 0;
  std::uint32_t fraction = 0;
};

// hh?mm?ss at `pos`.
bool readTime(const char* text, std::uint64_t length, std::uint64_t pos, Clock& c) {
  return field(text, length, pos, 2, c.hour) && field(text, length, pos + 3, 2, c.minute) &&
         field(text, length, pos + 6, 2, c.second);
}

// yyyy?mm?dd at `pos`.
bool readDate(const char* text, std::uint64_t length, std::uint64_t pos, TqzDbDate& date) {
  unsigned y = 0, m = 0, d = 0;
  if (!field(text, length, pos, 4, y) || !field(text, length, pos + 5, 2, m) || !field(text, length, pos + 8, 2, d))
    return false;
  date = TqzDbDate{static_cast<std::int16_t>(y), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d)};
  return true;
}

}  // namespace

std::uint32_t textToHostDate(const char* text, std::uint64_t length, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint64_t& outLen, PiNlConversionDetail* detail,
                             const TqzDbConvInfo& info) {
  outLen = 0;
  TqzDbDate date{};
  Clock clock;
  bool ok = false;
  if (startsWith(text, length, "{d '")) {
    ok = readDate(text, length, 4, date);
  } else if (startsWith(text, length, "{ts '")) {
    ok = readDate(text, length, 5, date) && readTime(text, length, 16, clock);
    clock.fraction = fraction(text, length, 24);
  } else if (length >= 10 && text[4] == '-' && text[7] == '-') {
    ok = readDate(text, length, 0, date);
  } else {
    // Not a date this library reads: the text goes to the host as it stands.
    std::uint64_t produced = 0;
    const unsigned pad = dstCol.ccsid == kCcsidUtf8 ? PiNlConverter::PAD_ASCII_BLANK : PiNlConverter::PAD_EBCDIC_BLANK;
    const std::uint32_t code = convertToHostCodePage(reinterpret_cast<const unsigned char*>(text), dst, length, dstLen,
                                                     info.textCcsid, dstCol.ccsid, produced, pad, 1, detail);
    outLen = code == rc::kConvInvalidChar ? 0 : produced;
    return code;
  }
  if (!ok) return rc::kConvInvalidChar;
  char out[kDateTimeTextSize];
  std::size_t n = 0;
  const std::uint32_t code = dateToChar(date, out, n, dstCol.dateTimeFormat, dstCol.dateTimeSeparator);
  if (code != rc::kOk) return code;
  const std::uint32_t written = writeCharText(HostKind::CHAR, out, n, dst, dstLen, dstCol.ccsid, outLen);
  if (written != rc::kOk) return written;
  return clock.hour || clock.minute || clock.second || clock.fraction ? rc::kConvDateTimePartLost : rc::kOk;
}

std::uint32_t textToHostTime(const char* text, std::uint64_t length, unsigned char* dst, std::uint64_t dstLen,
                             const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  outLen = 0;
  Clock clock;
  bool ok = false;
  if (startsWith(text, length, "{ts '")) {
    ok = readTime(text, length, 16, clock);
    clock.fraction = fraction(text, length, 24);
  } else if (startsWith(text, length, "{t '")) {
    ok = readTime(text, length, 4, clock);
  } else {
    ok = readTime(text, length, 0, clock);
  }
  if (!ok) return rc::kConvInvalidChar;
  char out[kDateTimeTextSize];
  std::size_t n = 0;
  const TqzDbTime time{static_cast<std::uint16_t>(clock.hour), static_cast<std::uint16_t>(clock.minute),
                       static_cast<std::uint16_t>(clock.second)};
  const std::uint32_t code = timeToChar(time, out, n, dstCol.dateTimeFormat, dstCol.dateTimeSeparator);
  if (code != rc::kOk) return code;
  const std::uint32_t written = writeCharText(HostKind::CHAR, out, n, dst, dstLen, dstCol.ccsid, outLen);
  if (written != rc::kOk) return written;
  return clock.fraction ? rc::kConvDateTimePartLost : rc::kOk;
}

std::uint32_t textToHostTimestamp(const char* text, std::uint64_t length, unsigned char* dst, std::uint64_t dstLen,
                                  const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  const std::uint64_t shown = dstLen >= 19 && dstLen <= 32 ? dstLen : 26;  // characters the host field takes
  std::uint64_t p = startsWith(text, length, "{ts '") ? 5 : 0;
  // Year, month, day, hour, minute, second (up to 4, then 2 digits each) and
  // up to 32 fraction digits, each field after a separator of any one character.
  static const int kWidth[7] = {4, 2, 2, 2, 2, 2, 32};
  const char* fieldStart[7] = {};
  int fieldLen[7] = {};
  int read = 0;
  for (; read < 7; ++read) {
    if (read > 0) {
      if (p >= length) break;
      ++p;  // the separator
    }
    const std::uint64_t start = p;
    while (p < length && p - start < static_cast<std::uint64_t>(kWidth[read]) && isDigit(text[p])) ++p;
    if (p == start) break;
    fieldStart[read] = text + start;
    fieldLen[read] = static_cast<int>(p - start);
  }
  if (read == 0) {
    outLen = 0;  // not a timestamp: nothing for the host
    return rc::kConvInvalidChar;
  }
  char built[64];
  std::uint64_t n = 0;
  // Fields right-aligned and zero-filled to 4 and 2 digits; at least six fraction digits.
  static const char kSeparators[7] = {'\0', '-', '-', '-', '.', '.', '.'};
  for (int f = 0; f < 6; ++f) {
    if (f > 0) built[n++] = kSeparators[f];
    const int width = kWidth[f];
    for (int i = fieldLen[f]; i < width; ++i) built[n++] = '0';
    for (int i = 0; i < fieldLen[f]; ++i) built[n++] = fieldStart[f][i];
  }
  built[n++] = '.';
  for (int i = 0; i < fieldLen[6]; ++i) built[n++] = fieldStart[6][i];
  for (int i = fieldLen[6]; i < 6; ++i) built[n++] = '0';
  // Fraction digits beyond the field may only be zeros: a value is never cut.
  for (std::uint64_t i = shown; i < n; ++i) {
    if (built[i] != '0' && built[i] != '.') {
      outLen = shown;
      return rc::kConvDateTimePartLost;
    }
  }
  if (n > shown) n = shown;
  std::uint64_t ignored = 0;
  const std::uint32_t code =
      writeCharText(HostKind::CHAR, built, static_cast<std::size_t>(n), dst, dstLen, dstCol.ccsid, ignored);
  outLen = shown;
  return shown > dstLen ? rc::kConvHostFieldTooSmall : code;
}

}  // namespace tqz::hostconv

// Shared pieces of the host text members: hexadecimal text, raw copies, the
// work text and its readers into numbers, dates and times.
#include "odbcconv_hostchar_util.hpp"

#include <sqlext.h>

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

#include "hostconv/helpers/tables.hpp"
#include "odbcconv_datetime.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"
#include "platform/c_library_locks.hpp"

namespace odbcconv {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Reports the refusal against the current column and hands back what fail() returned, so a reader
// can end with "return post(...)" and its caller sees a nonzero code.
unsigned int post(ConversionContext& context, unsigned int id) {
  return context.messageList->fail(id, context.currentColumn);
}

// Text that is not a number names its column, as every refusal does.
unsigned int postSyntax(ConversionContext& context) { return post(context, odbcmsg::kInvalidCharacterValue); }

unsigned int postRefusal(ConversionContext& context, unsigned int why) { return post(context, why); }

// A dropped fraction is a warning only: the value is already stored and the callers go on to
// return 0.
void postFractionDropped(ConversionContext& context) {
  context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kFractionalTruncation));
}

// Clearing the lowest bit lets one comparison accept both 2436 and 2437.
bool isBooleanHostType(std::int16_t sqlType) { return (sqlType & ~1) == 2436; }

// The shared exit for fixed-size results. A null target or one shorter than T is refused before a
// byte is written. The value is copied with memcpy, so the application's buffer needs no
// particular alignment.
template <class T>
unsigned int store(ConversionContext& context, const T& value, unsigned char* target, SQLLEN targetLength) {
  if (target == nullptr || targetLength < static_cast<SQLLEN>(sizeof(T))) {
    return context.messageList->fail(odbcmsg::kDataNotConverted);
  }
  std::memcpy(target, &value, sizeof(T));
  return 0;
}

// The C library's decimal-to-double reading in the C locale, made once: no
// locale look-up per value.
locale_t cLocale() {
  // The static is initialised on the first call only, and the library lock is held just while
  // newlocale runs. Later calls return the same handle, which must not be freed because all
  // readers share it.
  static const locale_t c = [] {
    tqz::platform::CLibraryHold locales(tqz::platform::CLibraryLock::kLocales);
    return newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return c;
}

// Looks at single characters, not at their order: "1-2" passes here and is left to the number
// parser. Empty text passes too.
bool allValidChars(const WorkText& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isValidNumericLiteralChar(static_cast<unsigned char>(text.text()[i]))) return false;
  }
  return true;
}

// The value of numeric text as a double: 0, 30019 or 30018 (beyond the
// double range; nothing to store).
unsigned int readDouble(ConversionContext& context, const WorkText& text, double& value) {
  // The character test comes before the parse, so text holding any other character is refused as a
  // syntax error whatever the parser would make of it.
  if (!allValidChars(text)) return postSyntax(context);
  Number n;
  n.parse(text.text());
  if (const unsigned int why = n.refusal()) return postRefusal(context, why);
  // The parser's own text is read, not the caller's. It is copied because a decimal comma has to
  // become a period: strtod_l in the C locale would stop at the comma and read "1,5" as 1.
  char buf[Number::kTextChars + 1];
  std::memcpy(buf, n.text, sizeof buf);
  for (char* p = buf; *p; ++p) {
    if (*p == ',') *p = '.';
  }
  // strtod_l sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would look like an overflow.
  errno = 0;
  char* end = nullptr;
  value = strtod_l(buf, &end, cLocale());
  if (end == buf) return postSyntax(context);
  // ERANGE is also set for values too small for a double. Testing for infinity refuses only the
  // overflow; a tiny value is kept as the zero or denormal that strtod_l returned.
  if (errno == ERANGE && std::isinf(value)) return post(context, odbcmsg::kNumericOutOfRange);
  return 0;
}

// Reads through Number into a long long, then checks the limits of the target type. For the 64-bit
// target the limits can never fail, so there the parser's out-of-range status alone decides.
template <class T>
unsigned int toSigned(ConversionContext& context, const WorkText& text, long long low, long long high,
                      unsigned char* target, SQLLEN targetLength) {
  Number n;
  n.parse(text.text());
  if (const unsigned int why = n.refusal()) return postRefusal(context, why);
  const long long v = static_cast<long long>(n);
  if (n.status == tqz::hostconv::kNumberOutOfRange || v < low || v > high) {
    // An out-of-range value leaves a zero in the target as well as the error: "300" for a signed
    // char fails v > 127, stores 0 and returns the refusal.
    store(context, T{0}, target, targetLength);
    return post(context, odbcmsg::kNumericValueOutOfRange);
  }
  // The value is stored before the fraction warning is posted, so a target that cannot hold it
  // gives the error alone.
  if (const unsigned int rc = store(context, static_cast<T>(v), target, targetLength)) return rc;
  if (n.status == tqz::hostconv::kNumberFractionLost) postFractionDropped(context);
  return 0;
}

// Wraps one of the charToU readers, which work on a typed variable, around the application's raw
// buffer. The reader's return code is passed on unchanged.
template <class T, unsigned int (*Reader)(const char*, T&, ConversionContext&)>
unsigned int toUnsigned(ConversionContext& context, const WorkText& text, unsigned char* target,
                        SQLLEN targetLength) {
  // The length 0 is deliberate: it makes store() take its refusal path, so nothing is written and
  // the usual message is posted.
  if (target == nullptr || targetLength < static_cast<SQLLEN>(sizeof(T))) return store(context, T{}, target, 0);
  T value{};
  // The variable starts with the target's present bytes, so if the reader leaves it alone, the
  // write-back below does not change the buffer.
  std::memcpy(&value, target, sizeof(T));
  const unsigned int rc = Reader(text.text(), value, context);
  // Only invalid text skips the write-back. After other codes, errors included, the target
  // receives whatever the reader left in value.
  if (rc != odbcmsg::kInvalidCharacterValue) std::memcpy(target, &value, sizeof(T));
  return rc;
}

// ODBC's BIT rule: 0 and 1 as they are, a value between them or below 2
// truncated (01S07), below 0 or from 2 up 22003.
unsigned int toBit(ConversionContext& context, const WorkText& text, unsigned char* target, SQLLEN targetLength) {
  Number n;
  n.parse(text.text());
  if (const unsigned int why = n.refusal()) return postRefusal(context, why);
  // The sign is tested apart from v because -0.5 has a whole part of 0 and would otherwise pass as
  // a valid bit. A negative zero is still accepted.
  const bool negative = n.isNegative && !n.isZero;
  const long long v = static_cast<long long>(n);
  if (negative || n.status == tqz::hostconv::kNumberOutOfRange || v > 1) {
    return post(context, odbcmsg::kNumericValueOutOfRange);
  }
  if (const unsigned int rc = store(context, static_cast<unsigned char>(v), target, targetLength)) return rc;
  if (n.status == tqz::hostconv::kNumberFractionLost) postFractionDropped(context);
  return 0;
}

}  // namespace

bool isValidNumericLiteralChar(unsigned char c) {
  return c == '\t' || c == ' ' || c == '+' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         c == 'E' || c == 'e';
}

// Writes two hex digits per source byte, as one-byte or two-byte characters, and always terminates
// what it writes. With fillParts set, a value may be fetched in pieces that end in the middle of a
// byte; textRest remembers the split so that the next call starts with the second digit.
unsigned int hexTextToC(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                        unsigned char* target, SQLLEN targetLength, bool wide, COLUMN_INFO& hostColumn,
                        SQLLEN& outLength) {
  const std::size_t unit = wide ? 2 : 1;
  const std::size_t m = source != nullptr && sourceLength > 0 ? static_cast<std::size_t>(sourceLength) : 0;
  COLUMN_INFO::TextRest& rest = hostColumn.textRest;
  const unsigned char* const end = m > 0 ? source + m : nullptr;
  // The last part ended after the first digit of the byte at the counter.
  const std::size_t first = hostColumn.fillParts && m > 0 && rest.cut == unit &&
                                    rest.from == hostColumn.bytesReturned && rest.end == end
                                ? 1
                                : 0;
  const std::size_t digits = 2 * m - first;
  // The length reported is that of all the digits still to come, in bytes and without the
  // terminator, even when the target takes fewer.
  outLength = static_cast<SQLLEN>(digits * unit);
  const std::size_t slots = target != nullptr && targetLength > 0 ? static_cast<std::size_t>(targetLength) / unit : 0;
  if (slots == 0) {
    // Not even the terminator fits (an empty value into one byte of wide
    // text too): the text is cut, as empty text is.
    context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
    return 0;
  }
  // One slot is kept for the terminator. Without parts, a byte is never split: four one-byte slots
  // leave room for 3 digits, cut to 2.
  std::size_t room = slots - 1;
  if (!hostColumn.fillParts) room -= room % 2;
  const std::size_t n = room < digits ? room : digits;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t d = first + i;
    const unsigned char b = source[d / 2];
    // Even positions take the high half of the byte and odd ones the low half, so 0x3F gives '3'
    // and then 'F'.
    const auto c = static_cast<unsigned char>(kHexDigits[(d % 2 == 0 ? b >> 4 : b) & 0x0F]);
    if (wide) {
      const std::uint16_t u = c;
      std::memcpy(target + 2 * i, &u, 2);
    } else {
      target[i] = c;
    }
  }
  std::memset(target + n * unit, 0, unit);
  const std::size_t through = first + n;  // digits out, from the first byte of the source
  // Only bytes with both digits out are counted. Three source bytes into four narrow slots give 3
  // digits, so the counter rises by 1. The next call, with the source at that second byte, has
  // first = 1, writes the other 3 digits, and through = 4 adds the last 2 bytes.
  const std::uint64_t returned = std::uint64_t{hostColumn.bytesReturned} + through / 2;
  // The counter stops at its 32-bit maximum instead of wrapping round to a small position.
  hostColumn.bytesReturned = returned > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(returned);
  if (hostColumn.fillParts) {
    // An odd count means the byte at the new counter is half written, so the split is recorded
    // with the source end and character width that the next call must match. An even count clears
    // any older record.
    rest = through % 2 != 0 ? COLUMN_INFO::TextRest{hostColumn.bytesReturned, end,
                                                     static_cast<std::int64_t>((digits - n) * unit),
                                                     static_cast<std::uint32_t>(unit), 0}
                            : COLUMN_INFO::TextRest{};
  }
  if (n < digits) context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kValueTruncated));
  return 0;
}

// Copies as many bytes as fit, with no terminator. outLength gets the full source length even when
// the copy is cut, so the application can see how much there was.
unsigned int copyToBinary(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                          unsigned char* target, SQLLEN targetLength, COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  const SQLLEN m = sourceLength > 0 ? sourceLength : 0;
  const SQLLEN room = target != nullptr && targetLength > 0 ? targetLength : 0;
  const SQLLEN n = m < room ? m : room;
  if (n > 0) std::memcpy(target, source, static_cast<std::size_t>(n));
  hostColumn.bytesReturned += static_cast<std::uint32_t>(n);
  if (m > room) context.messageList->vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  outLength = m;
  return 0;
}

// Drops any earlier text and picks the buffer: the built-in one up to kStackChars, otherwise the
// heap with one more byte for the terminator. The contents are not set, so the caller must fill
// and terminate them. On failure the text is left with size 0 on the built-in buffer.
bool WorkText::reserve(ConversionContext& context, std::size_t chars) {
  heap_.reset();
  text_ = stack_;
  size_ = 0;
  if (chars <= kStackChars) return true;
  heap_.reset(new (std::nothrow) char[chars + 1]);
  if (!heap_) {
    context.messageList->vstoreError(odbcmsg::kOutOfMemory);
    return false;
  }
  text_ = heap_.get();
  return true;
}

unsigned int WorkText::fromChar(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                                const COLUMN_INFO& hostColumn, std::size_t maxChars) {
  std::size_t n = sourceLength > 0 ? static_cast<std::size_t>(sourceLength) : 0;
  // A boolean host value is one byte whose lowest bit decides, so it becomes the text "1" or "0"
  // without any code page step. A length of zero gives empty text.
  if (isBooleanHostType(hostColumn.sqlType)) {
    reserve(context, 1);
    if (n > 0) text_[size_++] = (source[0] & 1) != 0 ? '1' : '0';
    text_[size_] = '\0';
    return 0;
  }
  // Characters past maxChars are not read, and no message is posted for them here.
  if (n > maxChars) n = maxChars;
  if (!reserve(context, n)) return odbcmsg::kOutOfMemory;
  // Text in CCSID 1208 is copied byte for byte; every other CCSID goes through the E2A table one
  // byte at a time.
  if (hostColumn.ccsid == 1208) {
    if (n > 0) std::memcpy(text_, source, n);
  } else {
    const auto& e2a = tqz::hostconv::E2A;
    for (std::size_t i = 0; i < n; ++i) text_[i] = static_cast<char>(e2a[source[i]]);
  }
  size_ = n;
  text_[size_] = '\0';
  return 0;
}

// Narrows two-byte characters, high byte first, to one byte each. An odd last byte is ignored by
// the division. 0x0041 becomes 'A', while 0x00E9 refuses the whole value and leaves the text
// empty.
unsigned int WorkText::fromGraphic(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                                   const COLUMN_INFO& hostColumn) {
  if (hostColumn.ccsid != 1200 && hostColumn.ccsid != 13488) {
    return post(context, odbcmsg::kRestrictedDataType);
  }
  const std::size_t n = sourceLength > 0 ? static_cast<std::size_t>(sourceLength) / 2 : 0;
  if (!reserve(context, n)) return odbcmsg::kOutOfMemory;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char high = source[2 * i];
    const unsigned char low = source[2 * i + 1];
    // Only a character of the ASCII range narrows to itself.
    if (high != 0 || low > 0x7F) {
      size_ = 0;
      text_[0] = '\0';
      return postSyntax(context);
    }
    text_[i] = static_cast<char>(low);
  }
  size_ = n;
  text_[size_] = '\0';
  return 0;
}

// Removes trailing blanks and NULs in place, so a date padded to 12 characters ends with size 10.
// Text made up of nothing else becomes empty.
void WorkText::trimRight() {
  while (size_ > 0 && (text_[size_ - 1] == ' ' || text_[size_ - 1] == '\0')) --size_;
  text_[size_] = '\0';
}

// Picks the reader by C type. Signed integers and BIT go through Number here, unsigned integers
// and NUMERIC through the charTo readers, and DOUBLE and FLOAT through readDouble.
unsigned int textToNumber(ConversionContext& context, const WorkText& text, std::int16_t cType,
                          unsigned char* target, SQLLEN targetLength, const COLUMN_INFO& appColumn) {
  switch (cType) {
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return toSigned<signed char>(context, text, -128, 127, target, targetLength);
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
      return toSigned<short>(context, text, -32768, 32767, target, targetLength);
    case SQL_C_SLONG:
    case SQL_C_LONG:
      return toSigned<std::int32_t>(context, text, INT32_MIN, INT32_MAX, target, targetLength);
    case SQL_C_SBIGINT:
      return toSigned<std::int64_t>(context, text, INT64_MIN, INT64_MAX, target, targetLength);
    case SQL_C_UTINYINT:
      return toUnsigned<std::uint8_t, charToU8>(context, text, target, targetLength);
    case SQL_C_USHORT:
      return toUnsigned<std::uint16_t, charToU16>(context, text, target, targetLength);
    case SQL_C_ULONG:
      return toUnsigned<std::uint32_t, charToU32>(context, text, target, targetLength);
    case SQL_C_UBIGINT:
      return toUnsigned<std::uint64_t, charToU64>(context, text, target, targetLength);
    case SQL_C_BIT:
      return toBit(context, text, target, targetLength);
    case SQL_C_NUMERIC: {
      if (!allValidChars(text) || target == nullptr || targetLength < static_cast<SQLLEN>(sizeof(SQL_NUMERIC_STRUCT)))
        return postSyntax(context);
      SQL_NUMERIC_STRUCT value;
      // The reader gets the application's present structure and its result is copied back whatever
      // the return code, so after an error the target holds what the reader left there.
      std::memcpy(&value, target, sizeof value);
      const unsigned int rc = charToNumeric(text.text(), value, appColumn.precision, appColumn.scale, context);
      std::memcpy(target, &value, sizeof value);
      return rc;
    }
    case SQL_C_DOUBLE: {
      double value = 0;
      if (const unsigned int rc = readDouble(context, text, value)) return rc;
      return store(context, value, target, targetLength);
    }
    case SQL_C_FLOAT: {
      double value = 0;
      if (const unsigned int rc = readDouble(context, text, value)) return rc;
      // Beyond the single-precision range there is nothing to store.
      if (std::fabs(value) > static_cast<double>(FLT_MAX)) return post(context, odbcmsg::kNumericOutOfRange);
      if (target == nullptr || targetLength < static_cast<SQLLEN>(sizeof(float)))
        return store(context, 0.0f, target, 0);
      float single = 0;
      // The narrowed value is written even when doubleToFloat returns a code, and that code goes
      // back to the caller.
      const unsigned int rc = doubleToFloat(value, single, context);
      std::memcpy(target, &single, sizeof single);
      return rc;
    }
    default:
      return post(context, odbcmsg::kRestrictedDataType);
  }
}

// The text is trimmed first, in the caller's object, because the readers are given its size. The
// date and time readers take no context and post nothing, so a failure leaves the switch and is
// posted once at the end.
unsigned int textToDateTime(ConversionContext& context, WorkText& text, std::int16_t cType, unsigned int format,
                            unsigned char* target, SQLLEN targetLength) {
  text.trimRight();
  unsigned int rc = 0;
  switch (cType) {
    case SQL_C_TYPE_DATE: {
      SQL_DATE_STRUCT date{};
      rc = charToDate(text.text(), text.size(), format, date);
      if (rc == 0) return store(context, date, target, targetLength);
      break;
    }
    case SQL_C_TYPE_TIME: {
      SQL_TIME_STRUCT time{};
      rc = charToTime(text.text(), text.size(), format, time);
      if (rc == 0) return store(context, time, target, targetLength);
      break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
      // A host timestamp: yyyy-mm-dd-hh.mm.ss and up to 12 fraction digits.
      constexpr std::size_t kDateChars = 10;
      constexpr std::size_t kNanoDigitsEnd = 29;  // behind the ninth fraction digit
      if (text.size() < kDateChars) return postSyntax(context);
      SQL_TIMESTAMP_STRUCT timestamp{};
      rc = charToTimeStamp(text.text(), text.size(), timestamp);
      if (rc != 0) break;
      if (const unsigned int stored = store(context, timestamp, target, targetLength)) return stored;
      // Index 29 is the tenth fraction digit, as the date, time and separators take 20 characters
      // and nanoseconds the next nine. A fraction of 123456789012 meets '1' at index 30 and warns
      // once; 123456789000 loses nothing and stays silent.
      for (std::size_t i = kNanoDigitsEnd; i < text.size(); ++i) {
        if (text.text()[i] != '0') {
          postFractionDropped(context);
          break;
        }
      }
      return 0;
    }
    default:
      return post(context, odbcmsg::kRestrictedDataType);
  }
  return rc == odbcmsg::kInvalidCharacterValue ? postSyntax(context) : post(context, rc);
}

}  // namespace odbcconv

// Host DATE, TIME and TIMESTAMP values into text and the ODBC structures.
#include <gtest/gtest.h>

#include "hostconv/datetime_format.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// Builds a column with the given layout code; CCSID 37 makes the host text EBCDIC unless a test
// asks otherwise.
TqzDbColInfo format(unsigned code, std::uint16_t ccsid = 37) {
  TqzDbColInfo c = col(ccsid);
  c.dateTimeFormat = static_cast<std::uint16_t>(code);
  return c;
}

// Whatever the host layout, the C side gets yyyy-mm-dd. The targets are just large enough: 11
// bytes for ten characters and a NUL, 22 for the wide form, while outLen leaves the terminator out
// and counts bytes, 10 and 20. Two-digit years turn at 40, so 39 is 2039 and 40 is 1940.
TEST(HostDate, IsoTextFromEveryLayout) {
  struct Case {
    unsigned code;
    const char* host;
    const char* iso;
  };
  for (const Case& c : {Case{1, "12/31/99", "1999-12-31"}, Case{1, "01/15/39", "2039-01-15"},
                        Case{1, "01/15/40", "1940-01-15"}, Case{0, "24/060", "2024-02-29"},
                        Case{0, "23/060", "2023-03-01"}, Case{6, "29.02.2024", "2024-02-29"},
                        Case{5, "2024-02-29", "2024-02-29"}}) {
    Result r = convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic(c.host), 11, format(c.code));
    EXPECT_EQ(r.rc, rc::kOk) << c.host;
    EXPECT_EQ(r.text(), c.iso) << c.host;
    EXPECT_EQ(r.outLen, 10u);
    r = convert(TQZ_SQLVELK_DATE, TQZ_C_WCHAR, ebcdic(c.host), 22, format(c.code));
    EXPECT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(r.outLen, 20u);
    EXPECT_EQ(r.wide(), std::u16string(c.iso, c.iso + 10));
  }
  // UTF-8 host text is taken as it is.
  EXPECT_EQ(convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ascii("2024-02-29"), 11, format(5, 1208)).text(), "2024-02-29");
}

// A date is not cut to fit: with 10 bytes the terminator has no room, so the call gives
// kConvNotRepresentable, writes nothing and still reports the 10 bytes of text. For wide text 21
// bytes is one short in the same way. The remaining calls cover a month 13, a text that ends
// early, day 000 of the year and an unknown layout code.
TEST(HostDate, ShortTargetsAndBadTextAreRefusedWithTheTargetUnchanged) {
  Result r = convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic("2024-02-29"), 10, format(5));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.outLen, 10u);
  EXPECT_EQ(r.out, Bytes(10, kFill));
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_WCHAR, ebcdic("2024-02-29"), 21, format(5));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.outLen, 20u);
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic("2024-13-29"), 11, format(5));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  EXPECT_EQ(r.out, Bytes(11, kFill));
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic("2024-02"), 11, format(5));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic("24/000"), 11, format(0));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_CHAR, ebcdic("2024-02-29"), 11, format(9));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
}

// Every layout comes out as hh:mm:ss, with 00 for the seconds that the 12-hour form lacks. Nine
// bytes, or 18 wide, hold the text and its terminator.
TEST(HostTime, IsoTextAndTheTwelveHourClock) {
  struct Case {
    unsigned code;
    const char* host;
    const char* iso;
  };
  for (const Case& c : {Case{1, "12:00 AM", "00:00:00"}, Case{1, "12:30 AM", "00:30:00"}, Case{1, "12:30 PM", "12:30:00"},
                        Case{1, "01:05 PM", "13:05:00"}, Case{0, "13.45.30", "13:45:30"}, Case{4, "23:59:59", "23:59:59"}}) {
    Result r = convert(TQZ_SQLVELK_TIME, TQZ_C_CHAR, ebcdic(c.host), 9, format(c.code));
    EXPECT_EQ(r.rc, rc::kOk) << c.host;
    EXPECT_EQ(r.text(), c.iso) << c.host;
    r = convert(TQZ_SQLVELK_TIME, TQZ_C_WCHAR, ebcdic(c.host), 18, format(c.code));
    EXPECT_EQ(r.wide(), std::u16string(c.iso, c.iso + 8));
  }
  // Eight bytes would hold the digits but not the NUL, and like a date the time is refused rather
  // than cut.
  Result r = convert(TQZ_SQLVELK_TIME, TQZ_C_CHAR, ebcdic("13.45.30"), 8, format(0));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  r = convert(TQZ_SQLVELK_TIME, TQZ_C_CHAR, ebcdic("13.45.30"), 9, format(7));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  // A time fetched as a timestamp stands on today's date.
  tqz::hostconv::setLocalDateSourceForTesting([] { return tqz::hostconv::LocalDate{2024, 2, 29}; });
  r = convert(TQZ_SQLVELK_TIME, TQZ_C_TYPE_TIMESTAMP, ebcdic("13.45.30"), 16, format(0));
  // The real clock is put back before any expectation runs, so the fixed date can't leak into
  // later tests.
  tqz::hostconv::setLocalDateSourceForTesting(nullptr);
  EXPECT_EQ(r.rc, rc::kOk);
  const TqzDbTimestamp ts = r.as<TqzDbTimestamp>();
  EXPECT_EQ(ts.year, 2024);
  EXPECT_EQ(ts.month, 2);
  EXPECT_EQ(ts.day, 29);
  EXPECT_EQ(ts.hour, 13);
  EXPECT_EQ(ts.second, 30);
  EXPECT_EQ(ts.fraction, 0u);
  r = convert(TQZ_SQLVELK_TIME, TQZ_C_TYPE_TIME, ebcdic("01:05 PM"), 6, format(1));
  EXPECT_EQ(r.as<TqzDbTime>().hour, 13);
}

// Unlike dates and times, timestamp text keeps the host form with its dashes and periods. 27 bytes
// hold the 26 characters and the NUL; one byte less gives kConvCharTruncated with the full length
// reported. The structures take their own part of the value, and the fraction goes from
// microseconds to billionths of a second.
TEST(HostTimestamp, TextAndStructures) {
  const Bytes v = ebcdic("2024-02-29-13.45.30.123456");
  Result r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_TYPE_TIMESTAMP, v, 16, col());
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<TqzDbTimestamp>().fraction, 123456000u);
  r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_TYPE_TIME, v, 6, col());
  const TqzDbTime t = r.as<TqzDbTime>();
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 30);
  r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_TYPE_DATE, v, 6, col());
  EXPECT_EQ(r.as<TqzDbDate>().year, 2024);
  r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_CHAR, v, 27, col());
  EXPECT_EQ(r.text(), "2024-02-29-13.45.30.123456");
  EXPECT_EQ(r.rc, rc::kOk);
  r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_CHAR, v, 26, col());
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.outLen, 26u);
  r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_WCHAR, v, 54, col());
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.outLen, 52u);
  // One byte short of 54, and the wide target is left entirely unwritten although the code says
  // truncated.
  r = convert(TQZ_SQLVELK_TIMESTAMP, TQZ_C_WCHAR, v, 53, col());
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.out, Bytes(53, kFill));
}

// The source must have the full timestamp layout even when just the date is wanted and its ten
// characters are all there.
TEST(HostTimestamp, TenByteSourceIsRefused) {
  const Bytes v = ebcdic("2024-02-29");
  for (int ctype : {TQZ_C_TYPE_DATE, TQZ_C_TYPE_TIME, TQZ_C_TYPE_TIMESTAMP}) {
    const Result r = convert(TQZ_SQLVELK_TIMESTAMP, ctype, v, 16, col());
    EXPECT_EQ(r.rc, rc::kConvInvalidChar) << ctype;
    EXPECT_EQ(r.out, Bytes(16, kFill));
  }
}

// With TQZ_C_DATAXFER a short target is cut instead of refused: one byte is kept back from the
// text, so 10 bytes hold nine characters, and outLen is the 9 that were written. TQZ_C_BINARY
// differs in that outLen stays at the full 8 when 4 bytes fit.
TEST(HostDateTime, DataxferAndBinary) {
  Result r = convert(TQZ_SQLVELK_DATE, TQZ_C_DATAXFER, ebcdic("2024-02-29"), 10, format(5));
  EXPECT_EQ(r.text(), "2024-02-2");
  EXPECT_EQ(r.outLen, 9u);
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_DATAXFER, ebcdic("2024-02-29"), 11, format(5));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.text(), "2024-02-29");
  r = convert(TQZ_SQLVELK_TIME, TQZ_C_BINARY, ebcdic("13.45.30"), 4, format(0));
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
  EXPECT_EQ(r.outLen, 8u);
  // With no room at all there is no place even for a terminator; the guards show that none is
  // written.
  r = convert(TQZ_SQLVELK_DATE, TQZ_C_DATAXFER, ebcdic("2024-02-29"), 0, format(5));
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_TRUE(r.guardsIntact);
}

}  // namespace

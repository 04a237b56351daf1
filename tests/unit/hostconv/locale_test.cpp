// Numbers read and written by the conversions do not depend on the process
// locale: under de_DE.UTF-8 (decimal comma) they give what they give in "C".
// Each test case runs in its own process under CTest; the locale is put back
// at the end for runs of the whole executable.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// Switches the whole process to a locale with a decimal comma for the length of one test.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is copied because a later setlocale call may overwrite the string behind the
    // returned pointer.
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is missing: run scripts/setup.sh";
    // Without a real decimal comma the tests would pass and prove nothing. A fatal failure in
    // SetUp skips the test body, but TearDown still restores the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(CommaLocale, TextReadsWithEitherPoint) {
  for (const char* text : {"1,5", "1.5", " 1,5E0 "}) {
    Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic(text), 8, col(37));
    EXPECT_EQ(r.rc, rc::kOk) << text;
    EXPECT_EQ(r.as<double>(), 1.5) << text;
    r = convert(TQZ_SQLVELK_CHAR, TQZ_C_FLOAT, ebcdic(text), 4, col(37));
    EXPECT_EQ(r.as<float>(), 1.5f) << text;
    r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_DOUBLE, utf16be(std::u16string(text, text + std::strlen(text))), 8,
                col(13488));
    EXPECT_EQ(r.as<double>(), 1.5) << text;
  }
}

TEST_F(CommaLocale, DecimalsAndScaledIntegersReadAsInTheCLocale) {
  // The packed digits 01230 with scale 2 are 12.30; the last half byte, C, is the plus sign.
  Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_DOUBLE, fromHex("01230C"), 8, col(37, 2));
  EXPECT_EQ(r.as<double>(), 12.3);
  r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, fromHex("01230C"), 8, col(37, 2));
  EXPECT_EQ(r.text(), "12.30");
  // 0x04D2 is 1234, and scale 2 makes it 12.34.
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_DOUBLE, fromHex("04D2"), 8, col(37, 2));
  EXPECT_EQ(r.as<double>(), 12.34);
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_CHAR, fromHex("04D2"), 8, col(37, 2));
  EXPECT_EQ(r.text(), "12.34");
}

TEST_F(CommaLocale, FloatTextKeepsItsPoint) {
  // The source is the big-endian IEEE double for 1.5.
  const Result r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, fromHex("3FF8000000000000"), 16, col());
  EXPECT_EQ(r.text(), "1.5");
}

}  // namespace

TEST_F(CommaLocale, CValuesIntoHostTypesWriteAndReadTheirOwnPoint) {
  // CCSID 1208 keeps the host bytes readable, and the fourth byte is filled with a blank.
  Result r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_CHAR, raw(1.5), 4, col(1208));
  EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "1.5 ");
  // The third decimal is rounded, 12.345 to 12.35 and not 12.34. Three bytes hold five digits and
  // the sign half byte F.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, raw(12.345), 3, col(37, 2, 5));
  EXPECT_EQ(hex(r.out), "01235F");
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_DECFLOAT, raw(0.1), 8, col(0, 0, 16));
  EXPECT_EQ(r.rc, rc::kOk);
  // Reads the value back through the other direction, so the check needs no knowledge of the
  // DECFLOAT bytes.
  EXPECT_EQ(convert(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, r.out, 32, col(0, 0, 16)).text(), "0.1000000000000000");
  for (const char* text : {"1.5", "1,5"}) {
    r = toHost(TQZ_C_CHAR, TQZ_SQLVELK_FLOAT, ascii(text), 8, col());
    EXPECT_EQ(hex(r.out), "3FF8000000000000") << text;
  }
  // 0.57f is slightly below 0.57, so times 100 it would be cut to 56. The expected 0x39 is 57.
  r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_SMALLINT, raw(0.57f), 2, col(37, 2));
  EXPECT_EQ(hex(r.out), "0039");
}

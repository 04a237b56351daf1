// C FLOAT and DOUBLE parameters into host fields: binary, packed, zoned,
// FLOAT and BOOLEAN rows against Python's struct and decimal
// (oracles/conv_tohost_numbers_oracle.py); text that glibc's strtod and
// strtof read back to the same bits in every character and graphic row;
// DECFLOAT through the core library.
#include <sqlext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "conv_text_util.hpp"
#include "conv_tohost_numbers_util.hpp"

namespace {

using namespace odbctest;
using ConvToHostFloat = NumbersToHostTest;

// The bound on the count returned by runOracle keeps an empty or broken table from passing as a
// success.
TEST_F(ConvToHostFloat, BinaryDecimalFloatAndBooleanRowsMatchPython) { EXPECT_GT(runOracle("floats"), 400u); }

// Chosen for the edges of both types: 2 to the 63rd with either sign, negative zero, the greatest
// float, 1e-40 as a subnormal float, 5e-324 as the smallest double, and both infinities. Narrowed
// to float, 1e300 becomes an infinity and 1e-50 becomes zero.
const double kValues[] = {0.1,     1.5,    0.57,   12.5,   1234567.0, 50000.0, 9223372036854775808.0,
                          -9223372036854775808.0, 1e300, 1e-50, -0.0, 3.4028234663852886e38, 1e-40,
                          5e-324,  123.455, 1.0 / 3, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};

// Turns the hex of a field back into its bytes. The result may hold zero bytes, as UTF-16 text
// does, so its length has to come from size().
std::string textOf(const std::string& hex) {
  std::string out;
  for (unsigned char b : bytesOfHex(hex)) out += static_cast<char>(b);
  return out;
}

TEST_F(ConvToHostFloat, TextInEveryRowReadsBackToTheSameBits) {
  for (bool single : {true, false}) {
    for (double value : kValues) {
      // The narrowed value is both what is sent and what is compared, so digits lost in this cast
      // do not count against the conversion.
      const float f = static_cast<float>(value);
      const std::int16_t cType = single ? SQL_C_FLOAT : SQL_C_DOUBLE;
      const void* source = single ? static_cast<const void*>(&f) : static_cast<const void*>(&value);
      const std::size_t bytes = single ? 4 : 8;
      const std::string what = (single ? "FLOAT " : "DOUBLE ") + std::to_string(value);

      host = COLUMN_INFO{};
      // CCSID 1208 is UTF-8, so strtof and strtod can read the field without another conversion.
      host.ccsid = 1208;
      Sent s = send(cType, kHostChar, source, bytes, 32);
      ASSERT_EQ(s.states, "") << what;
      std::string text = textOf(s.field);
      // Removes the blank fill, which the length in `out` does not count.
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(s.out, static_cast<SQLLEN>(text.size())) << what;
      if (single) {
        const float back = std::strtof(text.c_str(), nullptr);
        // Bits are compared because == holds 0.0 and -0.0 equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &f, 4), 0) << what << " as '" << text << "'";
      } else {
        const double back = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &value, 8), 0) << what << " as '" << text << "'";
      }
      // The same text in CCSID 37, behind a VARCHAR prefix, and as UTF-16.
      host.ccsid = 37;
      s = send(cType, kHostVarchar, source, bytes, 40, 2);
      // The prefix is a big-endian length. Its high byte can be fixed at 0 because the text fits
      // in 40 bytes.
      EXPECT_EQ(s.field.substr(0, 4), hexOf(std::string{0, static_cast<char>(text.size())}.data(), 2)) << what;
      // The field is hex, two digits a byte: the text starts at digit 4, behind the two-byte
      // prefix.
      EXPECT_EQ(iconvOf(textOf(s.field.substr(4, 2 * text.size())), "CP037", "UTF-8"), text) << what;
      host.ccsid = 13488;
      s = send(cType, kHostVargraphic, source, bytes, 80, 2);
      // `out` counts bytes without the prefix, two for each character. In hex a unit takes four
      // digits, hence the factor below.
      EXPECT_EQ(s.out, static_cast<SQLLEN>(2 * text.size())) << what;
      EXPECT_EQ(iconvOf(textOf(s.field.substr(4, 4 * text.size())), "UTF-16BE", "UTF-8"), text) << what;
    }
  }
}

TEST_F(ConvToHostFloat, TextIsTheShortestFormNotPrintfG) {
  const float onePointFive = 1.5f;
  const double million = 1234567.0, tenth = 0.1;
  host.ccsid = 37;
  Sent s = sendStruct(SQL_C_FLOAT, kHostChar, onePointFive, 5);
  EXPECT_EQ(s.field, "f14bf54040");
  EXPECT_EQ(s.out, 3);
  s = sendStruct(SQL_C_DOUBLE, kHostChar, million, 8);
  EXPECT_EQ(s.field, "f1f2f3f4f5f6f740");  // '1234567', not '1.23457E+06'
  // Seven digits do not fit in five bytes. `out` still gives the full length of 7, which tells the
  // caller how much room the text needs.
  s = sendStruct(SQL_C_DOUBLE, kHostChar, million, 5);
  EXPECT_EQ(s.states, "22001");
  EXPECT_EQ(s.out, 7);
  host.ccsid = 13488;
  s = sendStruct(SQL_C_DOUBLE, kHostVargraphic, tenth, 20, 2);
  // Three units for "0.1", then seven blank units to fill the 20 bytes.
  EXPECT_EQ(s.field, "0003" "0030002e0031" "0020002000200020002000200020");
}

TEST_F(ConvToHostFloat, NanIsRefusedWhereNoNanExists) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float nanf = std::numeric_limits<float>::quiet_NaN();
  for (std::int16_t hostType : {kHostChar, kHostVarchar, kHostGraphic}) {
    host = COLUMN_INFO{};
    host.ccsid = hostType == kHostGraphic ? 13488 : 37;
    const std::size_t prefix = prefixOfHostType(hostType);
    Sent s = sendStruct(SQL_C_DOUBLE, hostType, nan, 8, prefix);
    EXPECT_EQ(s.states, "22003") << hostType;
    // Just the bytes behind the length prefix are compared with the untouched pattern.
    EXPECT_EQ(s.field.substr(2 * prefix), untouched(8)) << hostType;
    s = sendStruct(SQL_C_FLOAT, hostType, nanf, 8, prefix);
    EXPECT_EQ(s.states, "22003") << hostType;
  }
  // DECFLOAT has a NaN of its own.
  host = COLUMN_INFO{};
  const Sent s = sendStruct(SQL_C_DOUBLE, kHostDecFloat, nan, 8);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(decFloatText(s.field), "NaN");
}

TEST_F(ConvToHostFloat, GraphicRowsTakeOnlyUtf16AndShortSourcesAreRefused) {
  const float one = 1.0f;
  host.ccsid = 37;
  Sent s = sendStruct(SQL_C_FLOAT, kHostGraphic, one, 4);
  EXPECT_EQ(s.states, "07006");
  EXPECT_EQ(s.field, untouched(4));
  s = sendStruct(SQL_C_FLOAT, kHostVargraphic, one, 4, 2);
  EXPECT_EQ(s.states, "07006");
  EXPECT_EQ(s.out, 0);
  // Announces a DOUBLE with four bytes of source. It has to be refused before the value is read,
  // because `one` has no eight bytes to give.
  s = send(SQL_C_DOUBLE, kHostInteger, &one, 4, 4);
  EXPECT_EQ(s.states, "HY000");
  EXPECT_EQ(s.field, untouched(4));
}

TEST_F(ConvToHostFloat, DecFloatKeepsSixteenDigitsOfTheBinaryValue) {
  const double tenth = 0.1;
  Sent s = sendStruct(SQL_C_DOUBLE, kHostDecFloat, tenth, 8);
  const std::string back = decFloatText(s.field);
  const std::string want = numbersOracle({"rounded", "0.1", "16", "double"}).at(0).at(0);
  // Compared as numbers by Python, since the same decimal value can be written with a different
  // count of trailing zeros.
  EXPECT_EQ(numbersOracle({"equal", back, want}).at(0).at(0), "1") << back << " vs " << want;
  // 0.5 is exact in binary and in decimal, so no rounding state is expected.
  const float half = 0.5f;
  s = sendStruct(SQL_C_FLOAT, kHostDecFloat, half, 16);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(numbersOracle({"equal", decFloatText(s.field), "0.5"}).at(0).at(0), "1") << decFloatText(s.field);
}

}  // namespace

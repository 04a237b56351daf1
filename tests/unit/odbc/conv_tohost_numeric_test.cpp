// C NUMERIC structures into host fields: every sign, the scales -2 to 38
// and magnitudes up to 2^128 - 1 into text (CCSID 1208 and 37, the comma
// point), SMALLINT, INTEGER of scale 2, packed and zoned fields, against
// Python's decimal (oracles/conv_tohost_numbers_oracle.py); then the rows the
// text is handed on to: FLOAT, the graphic rows and DECFLOAT.
#include <sqlext.h>

#include <cstring>

#include "conv_tohost_numbers_util.hpp"

namespace {

using namespace odbctest;
using ConvToHostNumeric = NumbersToHostTest;

// Builds the ODBC structure from a 128-bit magnitude given as two halves. The sign field is 1 for
// plus and 0 for minus, and val holds the magnitude with its lowest byte first, so low fills bytes
// 0 to 7 and high bytes 8 to 15. numeric(12345, 0, 2, true) has 0x39, 0x30 and then zeros in val
// and means -123.45.
SQL_NUMERIC_STRUCT numeric(unsigned long long low, unsigned long long high, int scale, bool negative) {
  SQL_NUMERIC_STRUCT n{};
  n.precision = 38;
  n.scale = static_cast<SQLSCHAR>(scale);
  n.sign = negative ? 0 : 1;
  for (int i = 0; i < 8; ++i) {
    n.val[i] = static_cast<SQLCHAR>(low >> (8 * i));
    n.val[8 + i] = static_cast<SQLCHAR>(high >> (8 * i));
  }
  return n;
}

TEST_F(ConvToHostNumeric, EverySignScaleAndMagnitudeMatchesPythonDecimal) {
  // runOracle checks each line itself, so a run without any lines would pass unnoticed; the lower
  // bound on the count catches that.
  EXPECT_GT(runOracle("numerics"), 4000u);
}

TEST_F(ConvToHostNumeric, TextReachesTheGraphicRowsAndTheCommaPoint) {
  const SQL_NUMERIC_STRUCT v = numeric(12345, 0, 2, true);
  host.ccsid = 1208;
  Sent s = sendStruct(SQL_C_NUMERIC, kHostChar, v, 10);
  EXPECT_EQ(s.field, hexOf("-123.45   ", 10));
  opt().DEC = 1;
  s = sendStruct(SQL_C_NUMERIC, kHostChar, v, 10);
  EXPECT_EQ(s.field, hexOf("-123,45   ", 10));
  host.ccsid = 13488;
  s = sendStruct(SQL_C_NUMERIC, kHostVargraphic, v, 16, 2);
  // DEC is still 1, hence the comma. The room of 16 bytes is 8 UTF-16 units: the prefix counts 7
  // units of text, the eighth is a blank, and out gives the text as 14 bytes without the prefix.
  EXPECT_EQ(s.field, "0007" "002d003100320033002c00340035" "0020");
  EXPECT_EQ(s.out, 14);
  opt().DEC = 0;
  host.ccsid = 37;
  s = sendStruct(SQL_C_NUMERIC, kHostVargraphic, v, 16, 2);
  EXPECT_EQ(s.states, "07006");
  // Sent starts out at -1, so 0 shows that the refused conversion did set the length.
  EXPECT_EQ(s.out, 0);
}

TEST_F(ConvToHostNumeric, FloatRowsReadTheTextCorrectlyRounded) {
  // 2^128 - 1 rounds to 2^128 in double and to 2^128 in single precision.
  const SQL_NUMERIC_STRUCT big = numeric(~0ULL, ~0ULL, 0, false);
  Sent s = sendStruct(SQL_C_NUMERIC, kHostFloat, big, 8);
  EXPECT_EQ(s.states, "");
  // The exponent 0x47f is 1151, less the bias 1023 gives 128, and the fraction is zero: exactly
  // 2^128.
  EXPECT_EQ(s.field, "47f0000000000000");
  s = sendStruct(SQL_C_NUMERIC, kHostFloat, big, 4);
  EXPECT_EQ(s.states, "22003");  // 2^128 is beyond single precision
  const SQL_NUMERIC_STRUCT tenth = numeric(1, 0, 1, true);
  s = sendStruct(SQL_C_NUMERIC, kHostFloat, tenth, 8);
  // 0.1 repeats the digit 9 in hexadecimal; the final a shows rounding to nearest instead of
  // cutting off.
  EXPECT_EQ(s.field, "bfb999999999999a");
}

TEST_F(ConvToHostNumeric, DecFloatRoundsThirtyNineDigitsWithAWarning) {
  const SQL_NUMERIC_STRUCT big = numeric(~0ULL, ~0ULL, 0, false);
  Sent s = sendStruct(SQL_C_NUMERIC, kHostDecFloat, big, 16);
  EXPECT_EQ(s.states, "01S07");
  std::string want = numbersOracle({"rounded", "340282366920938463463374607431768211455", "34"}).at(0).at(0);
  // The oracle compares the two as numbers, so the test doesn't depend on how the library writes
  // the exponent or trailing zeros.
  EXPECT_EQ(numbersOracle({"equal", decFloatText(s.field), want}).at(0).at(0), "1") << decFloatText(s.field);
  s = sendStruct(SQL_C_NUMERIC, kHostDecFloat, big, 8);
  EXPECT_EQ(s.states, "01S07");
  want = numbersOracle({"rounded", "340282366920938463463374607431768211455", "16"}).at(0).at(0);
  EXPECT_EQ(numbersOracle({"equal", decFloatText(s.field), want}).at(0).at(0), "1") << decFloatText(s.field);
  const SQL_NUMERIC_STRUCT v = numeric(12345, 0, 3, true);
  s = sendStruct(SQL_C_NUMERIC, kHostDecFloat, v, 8);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(numbersOracle({"equal", decFloatText(s.field), "-12.345"}).at(0).at(0), "1") << decFloatText(s.field);
}

TEST_F(ConvToHostNumeric, ShortStructureIsRefusedUnwritten) {
  const SQL_NUMERIC_STRUCT v = numeric(5, 0, 0, false);
  host.ccsid = 37;
  // One byte less than the 19 of the structure. The source buffer ends there too, so the length
  // has to be checked before the last byte of val is read.
  const Sent s = send(SQL_C_NUMERIC, kHostChar, &v, 18, 4);
  EXPECT_EQ(s.states, "HY000");
  EXPECT_EQ(s.field, untouched(4));
}

}  // namespace

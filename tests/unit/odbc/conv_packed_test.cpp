// Packed and zoned decimals: fields read as decimal text, text written as
// fields, both against a Python encoder over decimal; signs, zeros and the
// refusals that leave the field untouched.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "conv_test_util.hpp"
#include "odbcconv_packed.hpp"
#include "support/test_support.hpp"

namespace {

using namespace odbctest;
using namespace odbcconv;
using ConvPacked = ConvTest;

std::vector<unsigned char> fromHex(const std::string& hex) {
  std::vector<unsigned char> out;
  // Two hex digits make one byte, so 01234d becomes 01 23 4D. A single digit left at the end is
  // dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string packedText(const std::string& hex, int scale) {
  const std::vector<unsigned char> field = fromHex(hex);
  char text[80];
  // The result counts the characters without the NUL. The field's size in bytes is what tells the
  // reader how many digits there are.
  const std::size_t n = packedToChar(field.data(), text, sizeof text, field.size(), scale);
  EXPECT_EQ(n, std::strlen(text));
  return text;
}

std::string zonedText(const std::string& hex, int scale) {
  const std::vector<unsigned char> field = fromHex(hex);
  char text[80];
  // A zoned field has one digit per byte, with the sign in the high half of the last byte, so five
  // bytes give five digits.
  const std::size_t n = zonedToChar(field.data(), text, sizeof text, field.size(), scale);
  EXPECT_EQ(n, std::strlen(text));
  return text;
}

TEST(ConvPackedRead, FieldsReadAsDecimalTextWithEverySign) {
  // The last half byte is the sign: B and D are negative, A, C, E and F positive. Zero loses both
  // its sign and its scale, so 00000d at scale 2 reads as 0. Other values keep their fraction
  // zeros, as in 10.0, and a scale larger than the digit count adds zeros: 00001f at scale 7 is
  // .0000001.
  struct Case {
    const char* hex;
    int scale;
    const char* text;
  } packed[] = {
      {"01234d", 2, "-12.34"}, {"00050f", 2, ".50"},   {"000000", 2, "0"},    {"00000d", 2, "0"},
      {"00000b", 0, "0"},      {"12345b", 0, "-12345"}, {"12345c", 0, "12345"}, {"12345a", 1, "1234.5"},
      {"12345e", 3, "12.345"}, {"12345f", 5, ".12345"}, {"00001f", 7, ".0000001"}, {"9c", 0, "9"},
      {"0001234567890123450c", 2, "12345678901234.50"}, {"0000012c", 0, "12"}, {"0000100c", 1, "10.0"},
      {"00000000000000000d", 4, "0"},
  };
  for (const Case& c : packed) EXPECT_EQ(packedText(c.hex, c.scale), c.text) << c.hex << " s" << c.scale;

  struct ZCase {
    const char* hex;
    int scale;
    const char* text;
  } zoned[] = {
      {"f1f2f3f4d5", 2, "-123.45"}, {"f1f2f3f4b5", 0, "-12345"}, {"f1f2f3f4f5", 0, "12345"},
      {"f0f0f0", 1, "0"},           {"f0f0d0", 1, "0"},          {"f0f0f5", 2, ".05"},
      {"c1c2c3", 0, "123"},  // zones other than B and D are positive
  };
  for (const ZCase& c : zoned) EXPECT_EQ(zonedText(c.hex, c.scale), c.text) << c.hex << " s" << c.scale;
}

TEST(ConvPackedRead, TooSmallATargetGetsNothingWritten) {
  const unsigned char field[3] = {0x12, 0x34, 0x5D};
  char text[8];
  std::memset(text, 'X', sizeof text);
  // The text would be -123.45, seven characters and a NUL, so seven bytes are one too few. The
  // number is not cut: the target becomes an empty text and the bytes behind its first stay as
  // they were.
  EXPECT_EQ(packedToChar(field, text, 7, 3, 2), 0u);  // needs 3 + 5 + 2 bytes
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[1], 'X');
  // The same field at scale 0 has no point, and -12345 with its NUL fits the eight bytes.
  EXPECT_EQ(packedToChar(field, text, sizeof text, 3, 0), 6u);
  EXPECT_STREQ(text, "-12345");
}

// Text written as fields and read back, against Python's decimal.
TEST_F(ConvPacked, ValuesAndScalesRoundTripAgainstPythonsEncoder) {
  struct Case {
    std::string text;
    int precision;
    int scale;
  };
  const std::vector<Case> cases = {
      {"123.45", 5, 2},   {"-123.45", 5, 2},  {"123.456", 5, 2},   {"-12.3", 6, 3},      {"0", 5, 2},
      {"-0", 5, 2},       {"-0.001", 5, 2},   {".5", 3, 3},        {"99999", 5, 0},      {"1.2345E2", 5, 2},
      {"-1E3", 7, 0},     {"12", 2, 0},       {"7", 1, 0},         {"-9", 1, 0},         {"0.01", 4, 4},
      {"1234567890123.45", 15, 2},            {"-9999999999999999999999999999999", 31, 0},
      {"123456", 5, 0},   {"1000", 5, 2},     {"1E-3", 5, 2},      {"  42  ", 4, 1},     {"5.5", 2, 1},
      // plain text at the edges of what the field holds
      {"007.50", 5, 2},   {"-00.00", 5, 2},   {"9.99", 3, 2},      {"99.9", 3, 2},       {"-0.5", 1, 1},
      {"1.", 3, 1},       {"-.5", 3, 1},      {"12.345", 6, 2},    {"123", 4, 2},        {"1234.5", 5, 1},
  };
  const std::string dir = tqztest::makeTempDir("packed");
  std::ostringstream input;
  for (const Case& c : cases) input << c.text << '\t' << c.precision << '\t' << c.scale << '\n';
  tqztest::writeFile(dir + "/in.txt", input.str());
  std::istringstream python(tqztest::runPython("tests/unit/odbc/oracles/conv_oracle.py", {"packed", dir + "/in.txt"}));
  for (const Case& c : cases) {
    std::string expected;
    ASSERT_TRUE(std::getline(python, expected));
    // Packed digits go two to a byte with the sign in the last half byte: precision 5 takes 3
    // bytes and precision 6 takes 4. An even precision leaves one spare half byte in front.
    const std::size_t packedBytes = static_cast<std::size_t>(c.precision / 2 + 1);
    const std::size_t zonedBytes = static_cast<std::size_t>(c.precision);
    // The longest case has precision 31, so even the zoned field leaves room for the fill byte
    // checked behind it.
    unsigned char packed[40], zoned[40];
    std::memset(packed, 0xEE, sizeof packed);
    std::memset(zoned, 0xEE, sizeof zoned);
    const unsigned int rcPacked = charToPacked(c.text.c_str(), packed, c.precision, c.scale, stmt());
    // The states are taken between the two calls, so that those of the packed conversion are not
    // counted for the zoned one.
    const std::string packedStates = takeStates();
    const unsigned int rcZoned = charToZoned(c.text.c_str(), zoned, c.precision, c.scale, stmt());
    const std::string zonedStates = takeStates();
    EXPECT_EQ(packed[packedBytes], 0xEE) << "nothing past the packed field";
    EXPECT_EQ(zoned[zonedBytes], 0xEE) << "nothing past the zoned field";
    if (expected == "22003") {
      EXPECT_EQ(rcPacked, 30160u) << c.text;
      EXPECT_EQ(rcZoned, 30160u) << c.text;
      EXPECT_EQ(packedStates, "22003");
      EXPECT_EQ(zonedStates, "22003");
      EXPECT_EQ(packed[0], 0xEE) << "field unchanged";
      EXPECT_EQ(zoned[0], 0xEE) << "field unchanged";
      continue;
    }
    // The last character of the oracle's line is its flag for lost fraction digits. Such a case
    // returns 30126 with 22001, but the field is written with the cut value and so is still
    // compared below.
    const bool dropped = expected.back() == '1';
    EXPECT_EQ(rcPacked, dropped ? 30126u : 0u) << c.text;
    EXPECT_EQ(rcZoned, dropped ? 30126u : 0u) << c.text;
    EXPECT_EQ(packedStates, dropped ? "22001" : "") << c.text;
    char back[80];
    packedToChar(packed, back, sizeof back, packedBytes, c.scale);
    // Copied now, because the zoned text is read into the same buffer next.
    const std::string packedBack = back;
    zonedToChar(zoned, back, sizeof back, zonedBytes, c.scale);
    // Put together in the oracle's own layout: packed hex|zoned hex|text|flag. The text comes from
    // reading the packed field back, so writer and reader are checked at once.
    const std::string ours = hexOf(packed, packedBytes) + "|" + hexOf(zoned, zonedBytes) + "|" + packedBack + "|" +
                             (dropped ? "1" : "0");
    EXPECT_EQ(ours, expected) << c.text << " (" << c.precision << "," << c.scale << ")";
    // The oracle gives one text for both fields, so the zoned one is checked by way of the packed
    // one, which was compared just above.
    EXPECT_EQ(std::string(back), packedBack) << "zoned reads back as packed";
  }
}

TEST_F(ConvPacked, TextThatIsNoNumberLeavesTheFieldAndReports22018) {
  // A sign behind the digits, as in 12-, is not accepted, and an empty text is an error rather
  // than zero.
  for (const char* text : {"12 34", "abc", "1.2.3", "", "12-"}) {
    unsigned char packed[4], zoned[5];
    std::memset(packed, 0xEE, sizeof packed);
    std::memset(zoned, 0xEE, sizeof zoned);
    EXPECT_EQ(charToPacked(text, packed, 5, 2, stmt()), 30019u) << text;
    EXPECT_EQ(takeStates(), "22018");
    EXPECT_EQ(charToZoned(text, zoned, 5, 2, stmt()), 30019u) << text;
    EXPECT_EQ(takeStates(), "22018");
    for (unsigned char b : packed) EXPECT_EQ(b, 0xEE) << text;
    for (unsigned char b : zoned) EXPECT_EQ(b, 0xEE) << text;
  }
}

TEST_F(ConvPacked, DigitsComeFromTheParsedValueNotTheRawText) {
  // Blanks, a '+', leading zeros and an exponent all read as the value.
  unsigned char packed[3];
  // The text is worth 125, which at scale 2 is stored as 12500. A positive value is written with
  // the sign F.
  EXPECT_EQ(charToPacked(" +0012.5E1 ", packed, 5, 2, stmt()), 0u);
  EXPECT_EQ(hexOf(packed, 3), "12500f");
  unsigned char zoned[5];
  // The value is -.155, which scale 2 cuts to -.15 without rounding: digits 00015, with zone D on
  // the last byte for the minus. The field is written although the call returns 30126.
  EXPECT_EQ(charToZoned("-1.55E-1", zoned, 5, 2, stmt()), 30126u);
  EXPECT_EQ(hexOf(zoned, 5), "f0f0f0f1d5");
  EXPECT_EQ(takeStates(), "22001");
}

TEST_F(ConvPacked, AScaleBeyondThePrecisionTakesOnlyZerosThere) {
  unsigned char packed[2];
  EXPECT_EQ(charToPacked(".005", packed, 2, 3, stmt()), 0u);  // positions -1, 0, 1
  EXPECT_EQ(hexOf(packed, 2), "005f");
  // Two bytes could physically hold 105 and a sign, but precision 2 allows two digits, so the 1 in
  // the first fraction place is a range error. In .005 that place is zero, and the value fits.
  EXPECT_EQ(charToPacked(".105", packed, 2, 3, stmt()), 30160u);
  EXPECT_EQ(takeStates(), "22003");
}

}  // namespace

// Host FLOAT (4- and 8-byte, from Python's struct) into C types: text that
// reads back to the same bits with no more digits than needed, integer
// targets at and half a unit around every bound, NaN and infinities,
// narrowing to single precision, NUMERIC against Python's decimal of the
// shortest text, and binary buffers.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "conv_fromhost_util.hpp"

namespace {

using namespace odbctest;
using ConvFromHostFloat = FromHostTest;

// Significant digits of a number's text (no sign, point, exponent or
// leading and trailing zeros).
std::string significant(std::string text) {
  // The exponent goes first, or its digits would be counted with the number's: "1.50E+300" must
  // give "15", not "150300".
  const auto e = text.find_first_of("Ee");
  if (e != std::string::npos) text.resize(e);
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const auto first = digits.find_first_not_of('0');
  // Zero has no first significant digit; "0" stands for it, which also keeps substr from being
  // called with npos.
  if (first == std::string::npos) return "0";
  digits = digits.substr(first);
  // Zeros at the end go even if they stood before the point, so "1200" gives "12" and matches
  // "1.2E+3".
  return digits.substr(0, digits.find_last_not_of('0') + 1);
}

std::string wideToNarrow(const unsigned char* units, SQLLEN bytes) {
  std::string s;
  for (SQLLEN i = 0; i + 1 < bytes; i += 2) {
    std::uint16_t u;
    std::memcpy(&u, units + i, 2);
    s += static_cast<char>(u);
  }
  return s;
}

// An oracle line holds a name, the 4-byte and 8-byte forms in hex, the shortest digits for each,
// and the NUMERIC values. A "-" marks an entry that has no such value.
TEST_F(ConvFromHostFloat, ValuesMatchPythonsStructAndDecimal) {
  const auto lines = oracleLines("floats");
  ASSERT_GT(lines.size(), 10u);
  // The most digits a NUMERIC target may have here; the scale is set per item further down.
  app.precision = 38;
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 6u);
    const std::string& name = line[0];
    const bool nan = name == "nan";
    for (const bool single : {true, false}) {
      const std::vector<unsigned char> source = bytesOfHex(single ? line[1] : line[2]);
      const std::string what = name + (single ? " (4 bytes)" : " (8 bytes)");
      double value = 0;
      if (single) {
        std::uint32_t bits = 0;
        // The host bytes come with the most significant first. Shifting them in builds the right
        // number whatever the byte order of the machine running the test: 3F 80 00 00 becomes
        // 0x3F800000, which is 1.0.
        for (unsigned char b : source) bits = bits << 8 | b;
        float f;
        std::memcpy(&f, &bits, 4);
        value = f;
      } else {
        std::uint64_t bits = 0;
        for (unsigned char b : source) bits = bits << 8 | b;
        std::memcpy(&value, &bits, 8);
      }

      // Text: reads back to the same bits, with Python's shortest digits.
      char text[64];
      std::memset(text, 0xA5, sizeof text);
      Fetched f = fetch(kHostFloat, SQL_C_CHAR, source, text, sizeof text);
      if (nan) {
        EXPECT_EQ(f.states, "22003") << what;
        EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xA5);
      } else {
        EXPECT_EQ(f.states, "") << what;
        EXPECT_EQ(f.out, static_cast<SQLLEN>(std::strlen(text)));
        if (single) {
          // Read back in single precision, because the digits need only identify the float. The
          // shortest text of a float usually names a slightly different double.
          const float back = std::strtof(text, nullptr);
          const float want = static_cast<float>(value);
          // Comparing the bits also tells -0.0 from 0.0, which == would not.
          EXPECT_EQ(std::memcmp(&back, &want, 4), 0) << what << ": " << text;
        } else {
          const double back = std::strtod(text, nullptr);
          EXPECT_EQ(std::memcmp(&back, &value, 8), 0) << what << ": " << text;
        }
        // No more significant digits than needed (an integer written out in
        // full is as short as its exponent form, and is exact).
        const std::string& digits = single ? line[3] : line[4];
        // Without a point or an exponent the text is an integer written out, which the digit count
        // below does not apply to.
        const bool integerForm = std::strpbrk(text, ".E") == nullptr;
        if (digits != "-" && !integerForm) {
          EXPECT_EQ(significant(text), digits) << what << ": " << text;
        }
        unsigned char wide[128];
        f = fetch(kHostFloat, SQL_C_WCHAR, source, wide, sizeof wide);
        EXPECT_EQ(wideToNarrow(wide, f.out), std::string(text)) << what;
      }

      // DOUBLE always; FLOAT from 4 bytes as it is.
      double d = 0;
      f = fetch(kHostFloat, SQL_C_DOUBLE, source, &d, 8);
      EXPECT_EQ(f.states, "");
      // NaN never equals itself, so it needs its own test.
      EXPECT_TRUE(nan ? std::isnan(d) : d == value) << what;
      if (single) {
        float fl = 0;
        f = fetch(kHostFloat, SQL_C_FLOAT, source, &fl, 4);
        EXPECT_EQ(f.states, "");
        EXPECT_TRUE(nan ? std::isnan(fl) : fl == static_cast<float>(value)) << what;
      }

      // NUMERIC at scales 0, 2 and 5 from the shortest text of the double.
      if (!single && line[5] != "-") {
        // The items are separated by commas, each a scale and the value as an integer at that
        // scale: "2:150" is read as 1.50.
        std::istringstream numerics(line[5]);
        for (std::string item; std::getline(numerics, item, ',');) {
          const int scale = std::stoi(item.substr(0, item.find(':')));
          const std::string want = item.substr(item.find(':') + 1);
          app.scale = static_cast<std::int16_t>(scale);
          SQL_NUMERIC_STRUCT n;
          std::memset(&n, 0xA5, sizeof n);
          f = fetch(kHostFloat, SQL_C_NUMERIC, source, &n, sizeof n);
          // The sign must not count towards the 38 digits.
          const std::string magnitude = want[0] == '-' ? want.substr(1) : want;
          if (magnitude.size() > 38) {
            EXPECT_EQ(f.states, "22003") << what << " scale " << scale;
            EXPECT_EQ(n.precision, 0xA5);
            continue;
          }
          unsigned __int128 v = 0;
          // The 16 bytes of val start with the least significant, so they are shifted in from the
          // last to the first: val[0] = 0x96 with zeros behind it gives 150.
          for (int i = 15; i >= 0; --i) v = v << 8 | n.val[i];
          std::string got;
          // Takes off the decimal digits from the right. For zero the loop does not run, which is
          // why an empty result becomes "0" on the next line.
          for (unsigned __int128 x = v; x > 0; x /= 10) got.insert(got.begin(), static_cast<char>('0' + x % 10));
          if (got.empty()) got = "0";
          // In this structure a sign of 0 means negative.
          if (n.sign == 0) got = "-" + got;
          EXPECT_EQ(got, want) << what << " scale " << scale;
        }
      } else if (line[5] == "-") {
        SQL_NUMERIC_STRUCT n;
        // Where the oracle has no decimal value, the 4-byte and the 8-byte form must both be
        // refused.
        EXPECT_EQ(fetch(kHostFloat, SQL_C_NUMERIC, source, &n, sizeof n).states, "22003") << what;
      }
    }
  }
}

// Gives a double in the host's byte order, so 1.0 becomes 3f f0 and six zero bytes.
std::vector<unsigned char> doubleBytes(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bigEndian(static_cast<long long>(bits), 8);
}

// The width is in bytes; together with isSigned it yields the range tested below.
struct IntType {
  std::int16_t code;
  int width;
  bool isSigned;
};

// The order matters at the edges: 127.5 is first cut to 127 and then fits a signed byte with
// 01S07, where testing the uncut value against 127 would refuse it.
TEST_F(ConvFromHostFloat, IntegerTargetsTruncateThenTestTheirRange) {
  const IntType types[] = {{SQL_C_STINYINT, 1, true}, {SQL_C_UTINYINT, 1, false}, {SQL_C_SSHORT, 2, true},
                           {SQL_C_USHORT, 2, false},  {SQL_C_SLONG, 4, true},     {SQL_C_ULONG, 4, false},
                           {SQL_C_SBIGINT, 8, true},  {SQL_C_UBIGINT, 8, false}};
  for (const IntType& t : types) {
    const long double low = t.isSigned ? -std::ldexp(1.0L, 8 * t.width - 1) : 0.0L;
    const long double high = t.isSigned ? std::ldexp(1.0L, 8 * t.width - 1) - 1 : std::ldexp(1.0L, 8 * t.width) - 1;
    std::vector<long double> values;
    for (const long double base : {low, high}) {
      // Around 127 this gives 126, 126.5, 127, 127.5 and 128, so both the last value that fits and
      // the first that does not are covered.
      for (const long double delta : {-1.0L, -0.5L, 0.0L, 0.5L, 1.0L}) values.push_back(base + delta);
    }
    // The doubles next to the 64-bit bounds.
    values.push_back(std::nextafter(static_cast<double>(std::ldexp(1.0L, 63)), 0.0));
    // The neighbour below 2^64 is 2^64 - 2048; it fits the unsigned 64-bit target but not the
    // signed one.
    values.push_back(std::nextafter(static_cast<double>(std::ldexp(1.0L, 64)), 0.0));
    values.push_back(-0.5L);
    for (const long double exact : values) {
      const double v = static_cast<double>(exact);
      // Near the 64-bit bounds many of these values are not doubles. 2^63 - 1 would round to 2^63,
      // and the expectation would then belong to a different number.
      if (static_cast<long double>(v) != exact) continue;  // not a double
      const long double whole = std::trunc(exact);
      unsigned char target[8];
      std::memset(target, 0xA5, sizeof target);
      const Fetched f = fetch(kHostFloat, t.code, doubleBytes(v), target, t.width);
      const std::string what = std::to_string(static_cast<double>(v)) + " into C type " + std::to_string(t.code);
      if (whole < low || whole > high) {
        EXPECT_EQ(f.states, "22003") << what;
        // The whole array is checked, so a write wider than the target type shows as well.
        for (unsigned char b : target) EXPECT_EQ(b, 0xA5) << "untouched: " << what;
        continue;
      }
      EXPECT_EQ(f.states, whole != exact ? "01S07" : "") << what;
      std::uint64_t u = 0;
      // Only the target's own bytes are copied into the zeroed integer, which puts them at its low
      // end on a little-endian machine.
      std::memcpy(&u, target, static_cast<std::size_t>(t.width));
      long double got = static_cast<long double>(u);
      // Undoes two's complement: the byte 0x80 reads as 128, and 128 - 256 gives -128.
      if (t.isSigned && (u >> (8 * t.width - 1)) != 0) got -= std::ldexp(1.0L, 8 * t.width);
      EXPECT_EQ(got, whole) << what;
    }
  }
  // The examples: 127.5, 128.0 and -128.9 into STINYINT.
  signed char s = 5;
  EXPECT_EQ(fetch(kHostFloat, SQL_C_STINYINT, doubleBytes(127.5), &s, 1).states, "01S07");
  EXPECT_EQ(s, 127);
  EXPECT_EQ(fetch(kHostFloat, SQL_C_STINYINT, doubleBytes(128.0), &s, 1).states, "22003");
  // Still the 127 of the fetch before, since a refused value leaves the target alone.
  EXPECT_EQ(s, 127);
  EXPECT_EQ(fetch(kHostFloat, SQL_C_STINYINT, doubleBytes(-128.9), &s, 1).states, "01S07");
  EXPECT_EQ(s, -128);
}

TEST_F(ConvFromHostFloat, NanHasNoValueOutsideFloatAndDouble) {
  const std::vector<unsigned char> nan8 = doubleBytes(std::nan(""));
  const std::vector<unsigned char> nan4 = {0x7F, 0xC0, 0x00, 0x00};
  for (const std::int16_t c : {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BIT, SQL_C_NUMERIC, SQL_C_STINYINT, SQL_C_UTINYINT,
                               SQL_C_SSHORT, SQL_C_USHORT, SQL_C_SLONG, SQL_C_ULONG, SQL_C_SBIGINT, SQL_C_UBIGINT}) {
    for (const auto* source : {&nan8, &nan4}) {
      unsigned char target[32];
      std::memset(target, 0xA5, sizeof target);
      EXPECT_EQ(fetch(kHostFloat, c, *source, target, sizeof target).states, "22003") << c;
      EXPECT_EQ(target[0], 0xA5) << c;
    }
  }
  float f = 0;
  // Narrowing an 8-byte NaN to single precision keeps it a NaN and raises no state, unlike the
  // targets above.
  EXPECT_EQ(fetch(kHostFloat, SQL_C_FLOAT, nan8, &f, 4).states, "");
  EXPECT_TRUE(std::isnan(f));
}

// Values from 0 up to but not including 2 are taken, with 01S07 if a fraction is lost. Negative
// ones are refused before any cut: -0.5 gives 22003 here, though an integer target would take it
// as 0. Negative zero counts as zero.
TEST_F(ConvFromHostFloat, BitTakesZeroAndOneAndCutsBetween) {
  struct Case {
    double v;
    const char* states;
    int bit;
  } cases[] = {{0.0, "", 0},         {1.0, "", 1},        {0.25, "01S07", 0}, {1.5, "01S07", 1},
               {2.0, "22003", 0xA5}, {-0.5, "22003", 0xA5}, {-1.0, "22003", 0xA5}, {-0.0, "", 0}};
  for (const Case& c : cases) {
    unsigned char bit = 0xA5;
    EXPECT_EQ(fetch(kHostFloat, SQL_C_BIT, doubleBytes(c.v), &bit, 1).states, c.states) << c.v;
    EXPECT_EQ(bit, c.bit) << c.v;
  }
}

// 1e-50 would become 0 and 1e39 lies above the largest single, so both are refused. The mere
// rounding of 0.1 raises no state, the largest finite single still fits, and infinity passes as it
// is.
TEST_F(ConvFromHostFloat, NarrowingToSingleRefusesWhatSinglePrecisionCannotHold) {
  struct Case {
    double v;
    const char* states;
  } cases[] = {{1e-50, "22003"}, {1e39, "22003"}, {-1e39, "22003"}, {0.1, ""}, {3.4028234663852886e38, ""},
               {HUGE_VAL, ""}};
  for (const Case& c : cases) {
    float f = 7;
    EXPECT_EQ(fetch(kHostFloat, SQL_C_FLOAT, doubleBytes(c.v), &f, 4).states, c.states) << c.v;
    if (*c.states != 0) {
      EXPECT_EQ(f, 7.0f) << "untouched: " << c.v;
    } else {
      EXPECT_EQ(f, static_cast<float>(c.v));
    }
  }
}

TEST_F(ConvFromHostFloat, TextIsCutOnlyInItsFraction) {
  char text[8];
  // Four characters and the terminator fit, so "3.14159" becomes "3.14"; the length reported is
  // still the full 7.
  Fetched f = fetch(kHostFloat, SQL_C_CHAR, doubleBytes(3.14159), text, 5);
  EXPECT_EQ(f.states, "01004");
  EXPECT_STREQ(text, "3.14");
  EXPECT_EQ(f.out, 7);
  std::memset(text, 0xA5, sizeof text);
  // Six digits stand before the point but only five places are free. Cutting there would change
  // the value's size, so the text is refused and not cut.
  f = fetch(kHostFloat, SQL_C_CHAR, doubleBytes(123456.5), text, 6);
  EXPECT_EQ(f.states, "22003");
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xA5);
  // The full text has 8 characters and 6 fit. Taking out ".5" from the middle gives "1E+300",
  // exactly 6; cutting at the end would have damaged the exponent.
  f = fetch(kHostFloat, SQL_C_CHAR, doubleBytes(1.5e300), text, 7);  // 1.5E+300: the exponent stays
  EXPECT_EQ(f.states, "01004");
  EXPECT_STREQ(text, "1E+300");
}

TEST_F(ConvFromHostFloat, BinaryBuffersTakeTheWholeValueOrNothing) {
  const std::vector<unsigned char> source = doubleBytes(1.0);
  unsigned char target[8];
  std::memset(target, 0xA5, sizeof target);
  // Half of a double means nothing, so 4 bytes of room give 22003 and no write, and the length
  // tells the 8 bytes needed.
  Fetched f = fetch(kHostFloat, SQL_C_BINARY, source, target, 4);
  EXPECT_EQ(f.states, "22003");
  EXPECT_EQ(f.out, 8);
  EXPECT_EQ(target[0], 0xA5);
  f = fetch(kHostFloat, SQL_C_BINARY, source, target, 8);
  EXPECT_EQ(f.states, "");
  // The bytes arrive in the host's order, most significant first, and are not turned into a native
  // double.
  EXPECT_EQ(hexOf(target, 8), "3ff0000000000000");
  // A source of 5 to 7 bytes is neither form.
  EXPECT_EQ(fetch(kHostFloat, SQL_C_DOUBLE, {1, 2, 3, 4, 5}, target, 8).states, "HY000");
}

}  // namespace

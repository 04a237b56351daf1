// Host SMALLINT, INTEGER, BIGINT, scaled integers, packed and zoned decimals
// into C types: every width's edges into every integer type, BIT by ODBC's
// rule, text cut by the one rule of the frame, scaled values to floating
// point against glibc's strtod and strtof, and packed and zoned fields from a
// Python encoder over decimal.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "conv_fromhost_util.hpp"

namespace {

using namespace odbctest;
using ConvFromHostNumber = FromHostTest;

// One row per C integer type. width is in bytes and, with isSigned, gives both the range in lowOf
// and highOf and the way readBack widens the stored bytes; name only appears in failure messages.
struct IntType {
  std::int16_t code;
  int width;
  bool isSigned;
  const char* name;
};
// The codes without an explicit sign, such as SQL_C_TINYINT and SQL_C_LONG, are listed as signed,
// so they must accept and refuse the same values as their S forms.
const IntType kIntTypes[] = {
    {SQL_C_STINYINT, 1, true, "STINYINT"}, {SQL_C_TINYINT, 1, true, "TINYINT"},  {SQL_C_UTINYINT, 1, false, "UTINYINT"},
    {SQL_C_SSHORT, 2, true, "SSHORT"},     {SQL_C_SHORT, 2, true, "SHORT"},      {SQL_C_USHORT, 2, false, "USHORT"},
    {SQL_C_SLONG, 4, true, "SLONG"},       {SQL_C_LONG, 4, true, "LONG"},        {SQL_C_ULONG, 4, false, "ULONG"},
    {SQL_C_SBIGINT, 8, true, "SBIGINT"},   {SQL_C_UBIGINT, 8, false, "UBIGINT"},
};

// The limits are held in __int128 because the test steps one past them: the low end of SBIGINT
// minus 1 and the high end of UBIGINT plus 1 do not fit in 64 bits. For width 1 the signed range
// comes out as -128 to 127 and the unsigned one as 0 to 255.
__int128 lowOf(const IntType& t) { return t.isSigned ? -(static_cast<__int128>(1) << (8 * t.width - 1)) : 0; }
__int128 highOf(const IntType& t) {
  return t.isSigned ? (static_cast<__int128>(1) << (8 * t.width - 1)) - 1 : (static_cast<__int128>(1) << (8 * t.width)) - 1;
}

// The target's bytes read back as a value of its type.
__int128 readBack(const unsigned char* p, const IntType& t) {
  // Starts at zero so that the bytes above a narrow target's width are zero after the copy.
  std::uint64_t u = 0;
  std::memcpy(&u, p, static_cast<std::size_t>(t.width));  // little-endian client
  // Sign extension by hand. A stored 0x80 of width 1 has bit 7 set, so the bits from 8 up are
  // filled and the result is -128. Width 8 is left out because a shift by 64 is undefined, and
  // there the cast to int64_t already gives the sign.
  if (t.isSigned && t.width < 8 && (u >> (8 * t.width - 1)) != 0) u |= ~0ULL << (8 * t.width);
  return t.isSigned ? static_cast<__int128>(static_cast<std::int64_t>(u)) : static_cast<__int128>(u);
}

// Takes each host width through each C type with the values around every limit, and expects either
// the exact value or 22003 with an untouched target. The expected outcome comes from lowOf and
// highOf alone, so a new row in kIntTypes is tested without further work.
TEST_F(ConvFromHostNumber, EveryIntegerWidthMeetsEveryIntegerTypeAtItsEdges) {
  struct Source {
    std::int16_t code;
    int width;
  } sources[] = {{kHostSmallint, 2}, {kHostInteger, 4}, {kHostBigint, 8}};
  for (const Source& s : sources) {
    // The source described as a signed IntType, so that lowOf and highOf give the range of the
    // host field as well.
    const IntType self{0, s.width, true, ""};
    std::vector<__int128> values = {lowOf(self), highOf(self), -1, 0, 1};
    for (const IntType& t : kIntTypes) {
      for (const __int128 edge : {lowOf(t) - 1, lowOf(t), highOf(t), highOf(t) + 1}) {
        // Only edges the host field can hold are kept. For a SMALLINT source, UTINYINT adds -1, 0,
        // 255 and 256, while USHORT adds just -1 and 0, since 65535 is too large. The filter also
        // makes the later casts of v to long long lossless. Duplicates are harmless.
        if (edge >= lowOf(self) && edge <= highOf(self)) values.push_back(edge);
      }
    }
    for (const IntType& t : kIntTypes) {
      for (const __int128 v : values) {
        unsigned char target[8];
        // The fill shows which bytes were written: a refused conversion must leave all eight at
        // 0xA5, also those beyond the width of the type.
        std::memset(target, 0xA5, sizeof target);
        const Fetched f = fetch(s.code, t.code, bigEndian(static_cast<long long>(v), s.width), target, t.width);
        const long long shown = static_cast<long long>(v);
        if (v < lowOf(t) || v > highOf(t)) {
          EXPECT_EQ(f.states, "22003") << s.width << "-byte " << shown << " into " << t.name;
          EXPECT_NE(f.rc, 0u);
          for (unsigned char b : target) EXPECT_EQ(b, 0xA5) << "target untouched: " << shown << " " << t.name;
        } else {
          EXPECT_EQ(f.rc, 0u) << s.width << "-byte " << shown << " into " << t.name;
          EXPECT_EQ(f.states, "");
          // Compared inside EXPECT_TRUE so that the check does not depend on gtest being able to
          // print an __int128; the message carries the value as a long long instead.
          EXPECT_TRUE(readBack(target, t) == v) << s.width << "-byte " << shown << " into " << t.name;
          // The reported length is the size of the C type, not that of the host field.
          EXPECT_EQ(f.out, t.width);
        }
      }
      // BIT: 0 and 1 as they are, anything else out of range.
      for (const __int128 v : values) {
        // A fill other than 0 or 1, so that an untouched target cannot be taken for a stored bit.
        unsigned char bit = 0xA5;
        const Fetched f = fetch(s.code, SQL_C_BIT, bigEndian(static_cast<long long>(v), s.width), &bit, 1);
        if (v == 0 || v == 1) {
          EXPECT_EQ(f.states, "");
          EXPECT_EQ(bit, static_cast<unsigned char>(v));
        } else {
          EXPECT_EQ(f.states, "22003") << static_cast<long long>(v) << " into BIT";
          EXPECT_EQ(bit, 0xA5);
        }
      }
    }
  }
}

// One conversion with its outcome. value is the unscaled integer in the host field, so 12345 with
// scale 2 stands for 123.45. targetLength is in bytes for wide text too. Where a number is
// refused, expected is the fill as that type reads it: 165 for one byte of 0xA5, -23131 for two
// bytes as a SSHORT.
struct Case {
  std::int16_t hostType;
  long long value;
  int scale;
  std::int16_t cType;
  SQLLEN targetLength;
  const char* states;
  std::string expected;  // text, bytes in hex ("#..."), or a number
};

// Turns the target into the text form used by Case::expected, choosing the reading by C type.
// Character targets must hold a terminator before this is called, because the CHAR branch reads up
// to it with no bound.
std::string shown(const Case& c, const unsigned char* target, SQLLEN out) {
  switch (c.cType) {
    case SQL_C_CHAR:
      return reinterpret_cast<const char*>(target);
    case SQL_C_WCHAR: {
      std::string s;
      // Steps through whole two-byte units within the buffer and stops at the terminator. Keeping
      // only the low byte is enough because the expected texts are ASCII.
      for (SQLLEN i = 0; i + 1 < c.targetLength; i += 2) {
        std::uint16_t u;
        std::memcpy(&u, target + i, 2);
        if (u == 0) break;
        s += static_cast<char>(u);
      }
      return s;
    }
    case SQL_C_DOUBLE: {
      double d;
      std::memcpy(&d, target, 8);
      char buf[40];
      // Seventeen significant digits tell any two doubles apart, so a result one bit off prints
      // differently. That is why 0.07 is expected as 0.070000000000000007.
      std::snprintf(buf, sizeof buf, "%.17g", d);
      return buf;
    }
    case SQL_C_SSHORT: {
      std::int16_t v;
      std::memcpy(&v, target, 2);
      return std::to_string(v);
    }
    case SQL_C_BIT: case SQL_C_UTINYINT:
      return std::to_string(target[0]);
    default:
      // The number of bytes shown is the length the conversion reported. The refused -1 into ULONG
      // expects "#a5a5a5a5", so that row also requires a reported length of 4 although nothing was
      // stored.
      return "#" + hexOf(target, static_cast<std::size_t>(out > 0 ? out : 0));
  }
}

TEST_F(ConvFromHostNumber, BehavioursByRowAndColumn) {
  // The text rows turn on room for the terminator. 123.45 in 6 bytes leaves five characters,
  // "123.4"; in 4 bytes it leaves "123" without the point; 3 bytes cannot hold the whole digits,
  // so the value is refused. Wide rows count the same way in two-byte units: "-5" needs 6 bytes.
  // The smallest BIGINT has 20 characters, so 21 bytes are enough and 20 are not.
  const Case cases[] = {
      // Scaled values: the text and the integer part.
      {kHostSmallint, 12345, 2, SQL_C_CHAR, 20, "", "123.45"},
      {kHostSmallint, 12345, 2, SQL_C_WCHAR, 20, "", "123.45"},
      {kHostSmallint, 12345, 2, SQL_C_SSHORT, 2, "01S07", "123"},
      {kHostSmallint, 12345, 2, SQL_C_DOUBLE, 8, "", "123.45"},
      {kHostSmallint, 7, 2, SQL_C_DOUBLE, 8, "", "0.070000000000000007"},  // 0.07, correctly rounded
      {kHostSmallint, 100, 2, SQL_C_CHAR, 20, "", "1.00"},
      {kHostInteger, -1, 3, SQL_C_CHAR, 20, "", "-.001"},
      {kHostInteger, 0, 3, SQL_C_CHAR, 20, "", "0"},  // zero has no fraction digits
      {kHostInteger, 0, 3, SQL_C_WCHAR, 20, "", "0"},
      // Fraction digits cut from text: 01004; whole digits never.
      {kHostSmallint, 12345, 2, SQL_C_CHAR, 6, "01004", "123.4"},
      {kHostSmallint, 12345, 2, SQL_C_CHAR, 4, "01004", "123"},
      {kHostSmallint, 12345, 2, SQL_C_CHAR, 3, "22003", ""},
      {kHostSmallint, -5, 0, SQL_C_CHAR, 2, "22003", ""},
      {kHostSmallint, -5, 0, SQL_C_CHAR, 3, "", "-5"},
      {kHostSmallint, -5, 0, SQL_C_WCHAR, 4, "22003", ""},
      {kHostSmallint, -5, 0, SQL_C_WCHAR, 6, "", "-5"},
      {kHostInteger, 7, 0, SQL_C_WCHAR, 4, "", "7"},
      {kHostInteger, 7, 0, SQL_C_WCHAR, 3, "22003", ""},
      {kHostBigint, -9223372036854775807LL - 1, 0, SQL_C_CHAR, 21, "", "-9223372036854775808"},
      {kHostBigint, -9223372036854775807LL - 1, 0, SQL_C_CHAR, 20, "22003", ""},
      // Range errors leave the target as it was, whichever row.
      {kHostInteger, 300, 0, SQL_C_UTINYINT, 1, "22003", "165"},
      {kHostBigint, 300, 0, SQL_C_UTINYINT, 1, "22003", "165"},
      {kHostSmallint, -1, 0, SQL_C_ULONG, 4, "22003", "#a5a5a5a5"},
      {kHostInteger, 25600, 2, SQL_C_UTINYINT, 1, "22003", "165"},
      {kHostInteger, -50, 2, SQL_C_UTINYINT, 1, "01S07", "0"},  // -0.5 is 0 once cut
      // BIT: 0 < v < 2 is cut with 01S07, the scale included.
      {kHostSmallint, -1, 0, SQL_C_BIT, 1, "22003", "165"},
      {kHostSmallint, 5, 0, SQL_C_BIT, 1, "22003", "165"},
      {kHostSmallint, 150, 2, SQL_C_BIT, 1, "01S07", "1"},
      {kHostSmallint, 50, 2, SQL_C_BIT, 1, "01S07", "0"},
      {kHostSmallint, 100, 2, SQL_C_BIT, 1, "", "1"},
      {kHostSmallint, 200, 2, SQL_C_BIT, 1, "22003", "165"},
      {kHostSmallint, -50, 2, SQL_C_BIT, 1, "22003", "165"},
      // Binary: the host bytes, or 22003 when the buffer is shorter.
      {kHostBigint, 0x0102030405060708LL, 0, SQL_C_BINARY, 8, "", "#0102030405060708"},
      {kHostBigint, 0x0102030405060708LL, 0, SQL_C_BINARY, 4, "22003", "#"},
      {kHostSmallint, 258, 2, SQL_C_BINARY, 2, "", "#0102"},
      // Fixed-size targets shorter than their type: nothing written.
      {kHostInteger, 5, 0, SQL_C_SSHORT, 1, "HY000", "-23131"},
  };
  for (const Case& c : cases) {
    // The column description belongs to the fixture and keeps its scale from one row to the next,
    // so each row has to set it.
    host.scale = static_cast<std::int16_t>(c.scale);
    const int width = c.hostType == kHostSmallint ? 2 : c.hostType == kHostInteger ? 4 : 8;
    // Larger than the longest targetLength in the table, 21, so that the byte just past the buffer
    // given to the conversion can be checked below.
    unsigned char target[32];
    std::memset(target, 0xA5, sizeof target);
    const Fetched f = fetch(c.hostType, c.cType, bigEndian(c.value, width), target, c.targetLength);
    const std::string what = std::to_string(c.value) + " s" + std::to_string(c.scale) + " to " +
                             std::to_string(c.cType) + " n=" + std::to_string(c.targetLength);
    EXPECT_EQ(f.states, c.states) << what;
    // A refused text leaves the array full of 0xA5 with no terminator, so shown must not read it
    // as a string. The first byte is checked here and the row ends.
    if (std::strcmp(c.states, "22003") == 0 && (c.cType == SQL_C_CHAR || c.cType == SQL_C_WCHAR)) {
      EXPECT_EQ(target[0], 0xA5) << "nothing written: " << what;
      continue;
    }
    // A refused binary row is judged by its first byte alone; its expected text "#" is not
    // compared.
    if (c.cType == SQL_C_BINARY && std::strcmp(c.states, "22003") == 0) {
      EXPECT_EQ(target[0], 0xA5) << what;
      continue;
    }
    EXPECT_EQ(shown(c, target, f.out), c.expected) << what;
    // The byte right after the stated length must keep its fill, which catches a terminator
    // written one place too far.
    EXPECT_EQ(target[c.targetLength], 0xA5) << "nothing past the buffer: " << what;
  }
}

// Every SMALLINT at scales 1-4: DOUBLE is strtod of the value's decimal text,
// FLOAT strtof of it (one rounding, not two).
TEST_F(ConvFromHostNumber, ScaledSmallintsToFloatingPointMatchGlibcOnTheirText) {
  for (int scale = 1; scale <= 4; ++scale) {
    host.scale = static_cast<std::int16_t>(scale);
    // An int counter, because an int16_t could not step past 32767 to end the loop.
    for (int v = -32768; v <= 32767; ++v) {
      char text[32];
      // The text is the integer with an exponent, so 12345 at scale 2 becomes "12345E-2". strtod
      // then rounds the exact decimal value once, with no division that could round a second time.
      std::snprintf(text, sizeof text, "%dE-%d", v, scale);
      double d = 0;
      float f = 0;
      const std::vector<unsigned char> source = bigEndian(v, 2);
      ASSERT_EQ(fetch(kHostSmallint, SQL_C_DOUBLE, source, &d, 8).rc, 0u);
      ASSERT_EQ(fetch(kHostSmallint, SQL_C_FLOAT, source, &f, 4).rc, 0u);
      const double wantD = std::strtod(text, nullptr);
      const float wantF = std::strtof(text, nullptr);
      // Compared by bytes, which is stricter than ==: a zero must also carry the sign that strtod
      // gives it.
      ASSERT_EQ(std::memcmp(&d, &wantD, 8), 0) << text;
      ASSERT_EQ(std::memcmp(&f, &wantF, 4), 0) << text;
    }
  }
}

// Packed and zoned fields of every precision, scales, signs A-F and negative
// zero, against Python's encoder: text with the comma rule off and on,
// DOUBLE and FLOAT against glibc on the same text, SBIGINT and UBIGINT.
TEST_F(ConvFromHostNumber, PackedAndZonedFieldsMatchPythonsDecimal) {
  const auto lines = oracleLines("decimals");
  // Without this an empty answer from the oracle would let the loop run zero times and the test
  // pass.
  ASSERT_GT(lines.size(), 1000u);
  for (const auto& line : lines) {
    // The fields are precision, scale, packed hex, zoned hex, the decimal text and its integer
    // part.
    ASSERT_EQ(line.size(), 6u);
    host.precision = static_cast<std::int16_t>(std::stoi(line[0]));
    host.scale = static_cast<std::int16_t>(std::stoi(line[1]));
    const std::string& text = line[4];
    const std::string& whole = line[5];
    std::string comma = text;
    if (const auto p = comma.find('.'); p != std::string::npos) comma[p] = ',';
    bool fraction = false;
    if (const auto p = text.find('.'); p != std::string::npos) {
      // True only for a nonzero digit after the point: 1.50 loses something when cut to an integer
      // and must post 01S07, while 1.00 loses nothing and must post no state.
      fraction = text.find_first_of("123456789", p) != std::string::npos;
    }
    for (const auto& [type, hex] : {std::pair{kHostPacked, line[2]}, std::pair{kHostZoned, line[3]}}) {
      const std::vector<unsigned char> field = bytesOfHex(hex);
      const std::string what = hex + " s" + line[1];
      char out[160];
      // The options outlive a single fetch, so both are set before the first text. With DEC at 1,
      // the fetch with DEBUG at 0 must give a point and the one with 0x20000 a comma.
      opt().DEBUG = 0;
      opt().DEC = 1;
      Fetched f = fetch(type, SQL_C_CHAR, field, out, sizeof out);
      EXPECT_EQ(f.states, "") << what;
      EXPECT_EQ(std::string(out), text) << what;
      EXPECT_EQ(f.out, static_cast<SQLLEN>(text.size()));
      opt().DEBUG = 0x20000;
      f = fetch(type, SQL_C_CHAR, field, out, sizeof out);
      EXPECT_EQ(std::string(out), comma) << what;
      opt().DEBUG = 0;

      double d = 0;
      f = fetch(type, SQL_C_DOUBLE, field, &d, 8);
      const double wantD = std::strtod(text.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&d, &wantD, 8), 0) << what;
      // A value to recognise when the conversion refuses and must leave the target alone.
      float fl = 7;
      // strtof sets errno on a range error but does not clear it on success, so an old ERANGE
      // would otherwise count against this value.
      errno = 0;
      const float wantF = std::strtof(text.c_str(), nullptr);
      // Two ways to miss the float range: overflow, which strtof returns as infinity, and
      // underflow, where it reports ERANGE with a result below the smallest normal float. errno is
      // read here, before the next fetch can change it.
      const bool outOfFloat = std::isinf(wantF) || (errno == ERANGE && std::fabs(wantF) < 1.17549435e-38f);
      f = fetch(type, SQL_C_FLOAT, field, &fl, 4);
      if (outOfFloat) {
        EXPECT_EQ(f.states, "22003") << what;
        EXPECT_EQ(fl, 7.0f) << "untouched: " << what;
      } else {
        EXPECT_EQ(f.states, "") << what;
        EXPECT_EQ(std::memcmp(&fl, &wantF, 4), 0) << what;
      }

      long long s = 0;
      // from_chars reports an integer part beyond 64 bits as an error instead of clamping it, and
      // that error is what selects the 22003 branch.
      const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), s);
      long long got = 42;
      f = fetch(type, SQL_C_SBIGINT, field, &got, 8);
      if (r.ec == std::errc()) {
        EXPECT_EQ(got, s) << what;
        EXPECT_EQ(f.states, fraction ? "01S07" : "") << what;
      } else {
        EXPECT_EQ(f.states, "22003") << what;
        EXPECT_EQ(got, 42) << "untouched: " << what;
      }
      unsigned long long u = 0;
      // For an unsigned type from_chars accepts no minus sign, so "-5" and "-0" both fail here.
      // The next branch lets "-0" through as zero; other negative values must be refused.
      const auto ru = std::from_chars(whole.data(), whole.data() + whole.size(), u);
      unsigned long long gotU = 42;
      f = fetch(type, SQL_C_UBIGINT, field, &gotU, 8);
      if (ru.ec == std::errc() && whole[0] != '-') {
        EXPECT_EQ(gotU, u) << what;
      } else if (whole == "0" || whole == "-0") {
        EXPECT_EQ(gotU, 0u) << what;
      } else {
        EXPECT_EQ(f.states, "22003") << what;
        EXPECT_EQ(gotU, 42u) << "untouched: " << what;
      }
    }
  }
}

TEST_F(ConvFromHostNumber, DecimalsBeyondTheirTargetsAreRefused) {
  // 40 integer digits: beyond single precision, within double.
  std::string digits(40, '9');
  // Twenty bytes of 0x99 and a last byte of digit 9 with sign F make 41 nines. Scale 1 leaves 40
  // of them before the point, a value just under 1E40, while a float ends near 3.4E38.
  std::vector<unsigned char> packed(21, 0x99);
  packed.back() = 0x9F;  // 41 digits, positive
  host.scale = 1;
  float f = 7;
  EXPECT_EQ(fetch(kHostPacked, SQL_C_FLOAT, packed, &f, 4).states, "22003");
  EXPECT_EQ(f, 7.0f);
  double d = 0;
  EXPECT_EQ(fetch(kHostPacked, SQL_C_DOUBLE, packed, &d, 8).states, "");
  EXPECT_EQ(d, std::strtod((digits + ".9").c_str(), nullptr));

  // Packed 123.45 into NUMERIC at the application's precision and scale.
  const std::vector<unsigned char> p12345 = {0x12, 0x34, 0x5C};
  host.scale = 2;
  app.precision = 10;
  app.scale = 2;
  SQL_NUMERIC_STRUCT n{};
  EXPECT_EQ(fetch(kHostPacked, SQL_C_NUMERIC, p12345, &n, sizeof n).states, "");
  // val is little-endian: 12345 is 0x3039, so the first byte is 0x39 and the second 0x30.
  EXPECT_EQ(n.val[0] | (n.val[1] << 8), 12345);
  // At scale 1 the value is cut to 123.4, not rounded, and stored as 1234 with 01S07.
  app.scale = 1;
  EXPECT_EQ(fetch(kHostPacked, SQL_C_NUMERIC, p12345, &n, sizeof n).states, "01S07");
  EXPECT_EQ(n.val[0] | (n.val[1] << 8), 1234);
  // The scale is still 1, so the stored number would be 1234, four digits against a precision of
  // 3. The fill then shows that a refused value leaves even the precision byte unwritten.
  app.precision = 3;
  std::memset(&n, 0xA5, sizeof n);
  EXPECT_EQ(fetch(kHostPacked, SQL_C_NUMERIC, p12345, &n, sizeof n).states, "22003");
  EXPECT_EQ(n.precision, 0xA5);

  // SMALLINT 12345 at scale 2 into NUMERIC(5,2).
  app.precision = 5;
  app.scale = 2;
  EXPECT_EQ(fetch(kHostSmallint, SQL_C_NUMERIC, bigEndian(12345, 2), &n, sizeof n).states, "");
  EXPECT_EQ(n.val[0] | (n.val[1] << 8), 12345);
  EXPECT_EQ(n.sign, 1);

  // Packed 123.45 into a text buffer of 4 bytes: the comma rule, then the cut.
  opt().DEBUG = 0x20000;
  opt().DEC = 1;
  unsigned char wide[8];
  // Eight bytes are four UTF-16 units: three characters and the terminator. The reported length is
  // that of the uncut text, six characters of two bytes, without a terminator.
  const Fetched w = fetch(kHostPacked, SQL_C_WCHAR, p12345, wide, sizeof wide);
  EXPECT_EQ(w.states, "01004");
  EXPECT_EQ(w.out, 12);
  EXPECT_EQ(hexOf(wide, 8), "3100320033000000");  // 123 and a terminator: the bare comma goes
}

TEST_F(ConvFromHostNumber, FieldsWithoutRoomForTheirFormAreNotConverted) {
  unsigned char target[8];
  std::memset(target, 0xA5, sizeof target);
  // A SMALLINT source of one byte, an empty packed field.
  EXPECT_EQ(fetch(kHostSmallint, SQL_C_SLONG, {0x01}, target, 4).states, "HY000");
  // For an empty field fetch passes a null pointer with length 0, so the length has to be checked
  // before the data is touched.
  EXPECT_EQ(fetch(kHostPacked, SQL_C_SLONG, {}, target, 4).states, "HY000");
  // More digits than any host field holds.
  EXPECT_EQ(fetch(kHostPacked, SQL_C_SLONG, std::vector<unsigned char>(400, 0x11), target, 4).states, "HY000");
  // All three calls share one target, so a single check at the end covers a write by any of them.
  for (unsigned char b : target) EXPECT_EQ(b, 0xA5);
}

// Packed, zoned and scaled values into the columns the oracle test leaves
// out: BIT, the narrow integers, wide text and binary.
TEST_F(ConvFromHostNumber, DecimalRowsReachTheNarrowColumns) {
  // The outcome is compared as raw bytes, so one format serves all columns: "a5" means untouched,
  // and integers appear in client order, with -2147483648 as 00000080. The sign is the low half of
  // the last packed byte, or the high half of the last zoned one: 0xF0 0xD1 at scale 2 is -.01.
  struct DecimalCase {
    std::int16_t hostType;
    std::vector<unsigned char> field;
    int scale;
    std::int16_t cType;
    SQLLEN n;
    const char* states;
    const char* hex;  // the target's first n bytes afterwards
  } cases[] = {
      {kHostZoned, {0xF2, 0xF5, 0xF6}, 0, SQL_C_BIT, 1, "22003", "a5"},
      {kHostZoned, {0xF0, 0xF0, 0xF1}, 0, SQL_C_BIT, 1, "", "01"},
      {kHostPacked, {0x15, 0x0F}, 2, SQL_C_BIT, 1, "01S07", "01"},  // 1.50
      {kHostPacked, {0x05, 0x0D}, 2, SQL_C_BIT, 1, "22003", "a5"},  // -0.50
      {kHostPacked, {0x12, 0x7C}, 0, SQL_C_STINYINT, 1, "", "7f"},
      {kHostPacked, {0x12, 0x8C}, 0, SQL_C_STINYINT, 1, "22003", "a5"},
      {kHostPacked, {0x12, 0x8D}, 0, SQL_C_STINYINT, 1, "", "80"},
      {kHostPacked, {0x12, 0x89, 0x9D}, 2, SQL_C_STINYINT, 1, "01S07", "80"},  // -128.99
      {kHostZoned, {0xF6, 0xF5, 0xF5, 0xF3, 0xF5}, 0, SQL_C_USHORT, 2, "", "ffff"},
      {kHostZoned, {0xF6, 0xF5, 0xF5, 0xF3, 0xF6}, 0, SQL_C_USHORT, 2, "22003", "a5a5"},
      {kHostZoned, {0xF0, 0xD1}, 2, SQL_C_USHORT, 2, "01S07", "0000"},  // -.01 is 0 once cut
      {kHostPacked, {0x04, 0x29, 0x49, 0x67, 0x29, 0x5F}, 0, SQL_C_ULONG, 4, "", "ffffffff"},
      {kHostPacked, {0x04, 0x29, 0x49, 0x67, 0x29, 0x6F}, 0, SQL_C_ULONG, 4, "22003", "a5a5a5a5"},
      {kHostPacked, {0x02, 0x14, 0x74, 0x83, 0x64, 0x8D}, 0, SQL_C_SLONG, 4, "", "00000080"},
      {kHostPacked, {0x02, 0x14, 0x74, 0x83, 0x64, 0x9D}, 0, SQL_C_SLONG, 4, "22003", "a5a5a5a5"},
      {kHostPacked, {0x12, 0x34, 0x5C}, 2, SQL_C_BINARY, 3, "", "12345c"},
      {kHostPacked, {0x12, 0x34, 0x5C}, 2, SQL_C_BINARY, 2, "22003", "a5a5"},
      {kHostPacked, {0x12, 0x34, 0x5C}, 2, SQL_C_WCHAR, 14, "", "3100320033002e00340035000000"},
      {kHostPacked, {0x12, 0x34, 0x5C}, 2, SQL_C_WCHAR, 10, "01004", "3100320033000000a5a5"},
  };
  // Several rows sit on either side of a limit, such as 4294967295 and 4294967296 into ULONG. The
  // fraction is cut before the range is judged: -128.99 becomes -128 and fits STINYINT with 01S07.
  // Wide text of 10 bytes has room for "123." but drops the bare point, so its last two bytes keep
  // their fill.
  for (const DecimalCase& c : cases) {
    host.scale = static_cast<std::int16_t>(c.scale);
    unsigned char target[32];
    std::memset(target, 0xA5, sizeof target);
    const Fetched f = fetch(c.hostType, c.cType, c.field, target, c.n);
    const std::string what = hexOf(c.field.data(), c.field.size()) + " s" + std::to_string(c.scale) + " to " +
                             std::to_string(c.cType);
    EXPECT_EQ(f.states, c.states) << what;
    // All n bytes are compared whatever length was reported, so bytes left alone inside the buffer
    // count as part of the result.
    EXPECT_EQ(hexOf(target, static_cast<std::size_t>(c.n)), c.hex) << what;
  }
}

}  // namespace

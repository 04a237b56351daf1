// Host CHAR and GRAPHIC text into the numeric C types, BIT, dates and times:
// one table of texts against Python's decimal (integers), glibc strtod and
// strtof (DOUBLE, FLOAT) and int.to_bytes (NUMERIC), read as EBCDIC CHAR, as
// UTF-8 CHAR and as UTF-16 GRAPHIC.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "conv_text_util.hpp"
#include "support/test_support.hpp"

namespace {

using namespace odbctest;

// A host value of text in one of the forms the tests read.
struct Form {
  // ccsid tells the conversion how to read the bytes, and charset tells iconv how to make them;
  // the two must describe the same encoding, or a test feeds bytes that do not match its column.
  const char* name;
  std::int16_t hostType;
  std::uint16_t ccsid;
  const char* charset;  // iconv name of the host bytes
};
// The two GRAPHIC rows produce identical bytes and differ only in the CCSID, so both codes must
// lead to the same reading.
const Form kForms[] = {
    {"CHAR 37", 452, 37, "CP037"},
    {"CHAR 1208", 452, 1208, "UTF-8"},
    {"GRAPHIC 1200", 468, 1200, "UTF-16BE"},
    {"GRAPHIC 13488", 468, 13488, "UTF-16BE"},
};

// The order matters: line i of the oracle's answer belongs to entry i here, and the input file
// holds one text per line, so an entry must not contain a line break. The empty text is written as
// a blank line and still needs its own answer. The list is built on first use and shared by
// reference.
const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = {
      "0",   "1",    "-1",   "127",   "128",  "-128", "-129", "255",  "256", "32767", "32768", "-32768", "-32769",
      "65535", "65536", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "1E3", "1e2", "12 34", "300", "1.7", "-1.7", "12,5",
      " 42 ", "abc", "", "1E999", "0.5", "1.5", "2", "+7", "0.0000001", "4.2E-1", "1-2"};
  return t;
}

// bits serves twice: it sets the range a value must lie in, and bits / 8 is the length passed for
// the target.
struct Target {
  const char* name;
  std::int16_t cType;
  bool isSigned;
  int bits;
};
const Target kIntegers[] = {
    {"STINYINT", SQL_C_STINYINT, true, 8},   {"UTINYINT", SQL_C_UTINYINT, false, 8},
    {"TINYINT", SQL_C_TINYINT, true, 8},     {"SSHORT", SQL_C_SSHORT, true, 16},
    {"USHORT", SQL_C_USHORT, false, 16},     {"SHORT", SQL_C_SHORT, true, 16},
    {"SLONG", SQL_C_SLONG, true, 32},        {"ULONG", SQL_C_ULONG, false, 32},
    {"LONG", SQL_C_LONG, true, 32},          {"SBIGINT", SQL_C_SBIGINT, true, 64},
    {"UBIGINT", SQL_C_UBIGINT, false, 64},
};

// convert turns a UTF-8 text into host bytes, runs it through odbcConvSQLtoC and collects the
// return code, states and length; oracle supplies the expected integers. The tests below add only
// their texts and the checks on the target.
class HostNumber : public TextConvTest {
 protected:
  // The value of text in a form: its host bytes.
  static Bytes hostBytes(const Form& f, const std::string& text) { return bytesOf(iconvOf(text, "UTF-8", f.charset)); }

  // Builds its column descriptions anew on each call, so nothing carries over between values. app
  // is needed only where the target depends on the application's settings, such as the precision
  // and scale of NUMERIC.
  Piece convert(const Form& f, std::int16_t cType, const std::string& text, void* target, SQLLEN n,
                COLUMN_INFO* app = nullptr) {
    COLUMN_INFO host;
    // The length in the description is that of the UTF-8 text, while the call below passes the
    // length of the host bytes. For "12" as GRAPHIC these are 2 and 4.
    hostText(host, f.hostType, f.ccsid, static_cast<std::uint32_t>(text.size()));
    COLUMN_INFO own;
    COLUMN_INFO& a = app != nullptr ? *app : own;
    const Bytes value = hostBytes(f, text);
    Piece p;
    // An empty value goes in as a null pointer with length 0, so the conversion must look at the
    // length first.
    p.rc = odbcConvSQLtoC(stmt(), f.hostType, cType, value.empty() ? nullptr : value.data(),
                          static_cast<unsigned char*>(target), static_cast<SQLLEN>(value.size()), n, host, a, p.out);
    p.states = takeStates();
    // Checked on every call, refused values included, so a failed conversion must also count as
    // finished.
    EXPECT_TRUE(host.deliveredWhole) << "a number is delivered in one piece";
    return p;
  }

  // Python's reading of every text: "value|dropped" or "22018".
  static std::vector<std::string> oracle() {
    // Each call writes the texts to a new directory and starts Python once; the caller keeps the
    // result instead of asking again for each target.
    const std::string dir = tqztest::makeTempDir("hostnumber");
    std::ostringstream input;
    for (const std::string& t : texts()) input << t << '\n';
    tqztest::writeFile(dir + "/in.txt", input.str());
    std::istringstream python(
        tqztest::runPython("tests/unit/odbc/oracles/conv_text_oracle.py", {"integer", dir + "/in.txt"}));
    std::vector<std::string> out;
    for (std::string line; std::getline(python, line);) out.push_back(line);
    return out;
  }
};

TEST_F(HostNumber, IntegerTargetsMatchPythonDecimalInEveryTextForm) {
  const std::vector<std::string> expected = oracle();
  // The loops index expected by the position of the text, so a missing line would shift every
  // later answer or read past the end.
  ASSERT_EQ(expected.size(), texts().size());
  for (const Form& f : kForms) {
    for (const Target& t : kIntegers) {
      for (std::size_t i = 0; i < texts().size(); ++i) {
        const std::string& text = texts()[i];
        // Wider than the largest integer, so the byte straight after the target can be checked for
        // each width, whatever the outcome.
        unsigned char target[16];
        std::memset(target, 0xEE, sizeof target);
        const Piece p = convert(f, t.cType, text, target, t.bits / 8);
        const std::string where = std::string(f.name) + " -> " + t.name + " '" + text + "'";
        EXPECT_EQ(target[t.bits / 8], 0xEE) << where << ": wrote past the integer";
        if (expected[i] == "22018") {
          EXPECT_EQ(p.rc, 30019u) << where;
          EXPECT_EQ(p.states, "22018") << where;
          continue;
        }
        // An answer such as "1|1" for 1.7 gives the integer part, then whether a fraction was
        // dropped.
        const std::size_t bar = expected[i].find('|');
        // long double, with its 64-bit significand on x86-64, holds 18446744073709551615 exactly.
        // A double would round it to 2 to the power 64 and blur the upper limit of UBIGINT.
        const long double wide = std::strtold(expected[i].substr(0, bar).c_str(), nullptr);
        const bool dropped = expected[i].substr(bar + 1) == "1";
        const long double low = t.isSigned ? -std::ldexp(1.0L, t.bits - 1) : 0.0L;
        const long double high = t.isSigned ? std::ldexp(1.0L, t.bits - 1) - 1 : std::ldexp(1.0L, t.bits) - 1;
        const std::size_t first = text.find_first_not_of(' ');
        // For an unsigned target a text like -0.5 counts as out of range although its integer part
        // is 0. The value alone no longer shows the sign, so it is taken from the first character
        // that is not a blank.
        const bool negativeFraction = !t.isSigned && wide == 0 && first != std::string::npos && text[first] == '-';
        if (wide < low || wide > high || negativeFraction) {
          EXPECT_EQ(p.rc, 30160u) << where;
          EXPECT_EQ(p.states, "22003") << where;
          continue;
        }
        EXPECT_EQ(p.rc, 0u) << where;
        EXPECT_EQ(p.states, dropped ? "01S07" : "") << where;
        long double got = 0;
        // The bytes are copied out as both the signed and the unsigned type of the width, and
        // isSigned picks one: 0xFFFF gives -1 for SSHORT and 65535 for USHORT. memcpy is used
        // because a char array need not be aligned for the wider types.
        switch (t.bits) {
          case 8: got = t.isSigned ? static_cast<signed char>(target[0]) : target[0]; break;
          case 16: {
            std::int16_t s;
            std::uint16_t u;
            std::memcpy(&s, target, 2);
            std::memcpy(&u, target, 2);
            got = t.isSigned ? static_cast<long double>(s) : static_cast<long double>(u);
            break;
          }
          case 32: {
            std::int32_t s;
            std::uint32_t u;
            std::memcpy(&s, target, 4);
            std::memcpy(&u, target, 4);
            got = t.isSigned ? static_cast<long double>(s) : static_cast<long double>(u);
            break;
          }
          default: {
            std::int64_t s;
            std::uint64_t u;
            std::memcpy(&s, target, 8);
            std::memcpy(&u, target, 8);
            got = t.isSigned ? static_cast<long double>(s) : static_cast<long double>(u);
            break;
          }
        }
        EXPECT_EQ(got, wide) << where;
      }
    }
  }
}

// strtod and strtof set the exact result, and -7 in the target beforehand shows whether a refused
// value was stored anyway.
TEST_F(HostNumber, DoubleEqualsStrtodAndFloatStrtofAndOverflowStoresNothing) {
  const std::vector<std::string> values = {"0", "1", "-1.5", "12.5", "1E3", "3.14159265358979323846", "1e-300",
                                           "1.7976931348623157E308", "4.9E-324", "123456789012345678901234567890",
                                           "1E38", "1E-50"};
  for (const Form& f : kForms) {
    for (const std::string& text : values) {
      double d = -7;
      Piece p = convert(f, SQL_C_DOUBLE, text, &d, sizeof d);
      EXPECT_EQ(p.rc, 0u) << f.name << " " << text;
      EXPECT_EQ(d, std::strtod(text.c_str(), nullptr)) << f.name << " " << text;
      const double wide = std::strtod(text.c_str(), nullptr);
      float single = -7;
      p = convert(f, SQL_C_FLOAT, text, &single, sizeof single);
      // The constant is the largest float written as a double. 1.7976931348623157E308 lies above
      // it and must be refused, while 1E38 still fits.
      if (std::fabs(wide) > 3.4028234663852886e38) {
        EXPECT_EQ(p.states, "22003") << text;
        EXPECT_EQ(single, -7.0f) << "nothing stored beyond the float range";
      } else if (p.rc == 0) {
        EXPECT_EQ(single, std::strtof(text.c_str(), nullptr)) << f.name << " " << text;
      } else {
        EXPECT_EQ(p.states, "22003") << text << ": only an underflow may be refused";
      }
    }
    // Beyond even the double range. Both targets must refuse, so an infinity from the parse may
    // not reach either of them.
    for (const char* huge : {"1E999", "-1E400"}) {
      double d = -7;
      Piece p = convert(f, SQL_C_DOUBLE, huge, &d, sizeof d);
      EXPECT_EQ(p.rc, 30018u) << huge;
      EXPECT_EQ(p.states, "22003") << huge;
      EXPECT_EQ(d, -7.0) << "nothing stored";
      float single = -7;
      p = convert(f, SQL_C_FLOAT, huge, &single, sizeof single);
      EXPECT_EQ(p.states, "22003") << huge;
      EXPECT_EQ(single, -7.0f);
    }
    // strtod by itself would accept "0x10", "inf" and "nan" and would read a leading part of "12
    // 34" and "1.2.3". The text therefore has to be checked as a whole and not left to strtod.
    for (const char* bad : {"abc", "12 34", "1.2.3", "", "0x10", "inf", "nan"}) {
      double d = -7;
      const Piece p = convert(f, SQL_C_DOUBLE, bad, &d, sizeof d);
      EXPECT_EQ(p.states, "22018") << f.name << " '" << bad << "'";
      EXPECT_EQ(d, -7.0);
    }
  }
}

TEST_F(HostNumber, CommaDecimalTextReadsTheSameInACommaLocale) {
  // Copied into a string because the pointer setlocale returns may be overwritten by the next
  // call.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  for (const Form& f : kForms) {
    for (const char* text : {"12,5", "12.5", "-0,25"}) {
      double d = 0;
      const Piece p = convert(f, SQL_C_DOUBLE, text, &d, sizeof d);
      std::string comma = text;
      // In this locale strtod stops at a point, so the text for the expected value is given a
      // comma. The conversion itself gets the original, and "12,5" and "12.5" must both yield
      // 12.5.
      for (char& c : comma) c = c == '.' ? ',' : c;
      EXPECT_EQ(p.rc, 0u) << text;
      EXPECT_EQ(d, std::strtod(comma.c_str(), nullptr)) << f.name << " " << text << " under de_DE";
    }
  }
  // The locale belongs to the whole process. Left at de_DE, it would make strtod in later tests
  // read "12.5" as 12.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(HostNumber, NumericStructureMatchesPythonIntToBytes) {
  // The magnitude is the value times 10 to the scale, low byte first: 12.5 at scale 1 is 125, or
  // 7d, and -12,5 at scale 2 is 1250, or 04e2, stored as e204. The sign is kept apart, 1 for
  // positive and 0 for negative. The 39-digit case fills all 16 bytes.
  struct Case {
    const char* text;
    int precision;
    int scale;
    const char* magnitudeHex;  // int.to_bytes(16, 'little').hex() of the value times 10^scale
    int sign;
  };
  // Magnitudes from Python: (int(Decimal(text).scaleb(scale))).to_bytes(16, 'little').hex()
  const Case cases[] = {
      {"12.5", 10, 1, "7d000000000000000000000000000000", 1},
      {"-12,5", 10, 2, "e2040000000000000000000000000000", 0},
      {"1E3", 10, 0, "e8030000000000000000000000000000", 1},
      {"340282366920938463463374607431768211455", 39, 0, "ffffffffffffffffffffffffffffffff", 1},
  };
  for (const Form& f : kForms) {
    for (const Case& c : cases) {
      COLUMN_INFO app;
      app.precision = static_cast<std::int16_t>(c.precision);
      app.scale = static_cast<std::int16_t>(c.scale);
      SQL_NUMERIC_STRUCT n;
      // With this fill the zeros in the upper bytes of a small magnitude have to be written by the
      // conversion; they cannot be left over.
      std::memset(&n, 0xEE, sizeof n);
      const Piece p = convert(f, SQL_C_NUMERIC, c.text, &n, sizeof n, &app);
      EXPECT_EQ(p.rc, 0u) << c.text;
      EXPECT_EQ(hexOf(n.val, 16), c.magnitudeHex) << f.name << " " << c.text;
      EXPECT_EQ(n.sign, c.sign);
    }
    SQL_NUMERIC_STRUCT n{};
    COLUMN_INFO app;
    app.precision = 10;
    EXPECT_EQ(convert(f, SQL_C_NUMERIC, "12x", &n, sizeof n, &app).states, "22018");
    // The structure takes 19 bytes: precision, scale, sign and 16 bytes of value. A length of 18
    // is refused although the text is good.
    EXPECT_EQ(convert(f, SQL_C_NUMERIC, "12", &n, 18, &app).states, "22018") << "a buffer short of the structure";
  }
}

TEST_F(HostNumber, BitFollowsOdbcRulesNotTheLowBitOfTheFirstByte) {
  // A value from 0 up to but not including 2 is cut to its integer part, with 01S07 if a fraction
  // went; anything else is refused. -0.5 is refused although it would cut to 0. "3" and "A" end in
  // a 1 bit in EBCDIC, as "1" does, so taking the low bit of the byte would store 1 for them.
  struct Case {
    const char* text;
    unsigned int rc;
    const char* states;
    int value;  // -1: nothing stored
  };
  const Case cases[] = {{"0", 0, "", 0},           {"1", 0, "", 1},          {"0.5", 0, "01S07", 0},
                        {"1.5", 0, "01S07", 1},    {"2", 30160, "22003", -1}, {"-1", 30160, "22003", -1},
                        {"-0.5", 30160, "22003", -1}, {"A", 30019, "22018", -1}, {"1E0", 0, "", 1},
                        {"3", 30160, "22003", -1}};
  for (const Form& f : kForms) {
    for (const Case& c : cases) {
      // The second byte lies outside the stated length of 1 and must keep its fill.
      unsigned char bit[2] = {0xEE, 0xEE};
      const Piece p = convert(f, SQL_C_BIT, c.text, bit, 1);
      EXPECT_EQ(p.rc, c.rc) << f.name << " " << c.text;
      EXPECT_EQ(p.states, c.states) << f.name << " " << c.text;
      EXPECT_EQ(bit[0], c.value < 0 ? 0xEE : c.value) << f.name << " " << c.text;
      EXPECT_EQ(bit[1], 0xEE);
    }
  }
}

TEST_F(HostNumber, GraphicTextIsReadOnlyInUtf16AndOnlyWhenItIsAscii) {
  // The bytes are plain UTF-16 digits, so the refusal with 07006 comes from the CCSID and not from
  // the text.
  const Form f835 = {"GRAPHIC 835", 468, 835, "UTF-16BE"};
  std::int32_t v = 5;
  Piece p = convert(f835, SQL_C_SLONG, "12", &v, 4);
  EXPECT_EQ(p.rc, 30009u);
  EXPECT_EQ(p.states, "07006");
  const Form utf16 = {"GRAPHIC 1200", 468, 1200, "UTF-16BE"};
  // U+0131 (dotless i) narrows to 0x31, '1', by its low byte: it must not.
  p = convert(utf16, SQL_C_SLONG, "\xC4\xB1", &v, 4);
  EXPECT_EQ(p.states, "22018");
  EXPECT_EQ(v, 5);
  // Fullwidth digits are no ASCII digits either.
  p = convert(utf16, SQL_C_SLONG, "\xEF\xBC\x91", &v, 4);
  EXPECT_EQ(p.states, "22018");
  double d = 0;
  p = convert(utf16, SQL_C_DOUBLE, "abc", &d, 8);
  EXPECT_EQ(p.states, "22018") << "graphic text is checked as character text is";
}

TEST_F(HostNumber, LongSourcesAroundTheStackTextTakeTheHeapWithoutWritingPast) {
  // 318 characters stay in the work text, 319 take the heap; the graphic
  // forms have twice the bytes (636-638). ASan reports any write past.
  for (const Form& f : kForms) {
    for (std::size_t chars : {317u, 318u, 319u, 320u}) {
      // The only nonzero digit comes last, so the result is 7 only if the text is read to its very
      // end.
      const std::string text = std::string(chars - 1, '0') + "7";
      std::int32_t v = 0;
      Piece p = convert(f, SQL_C_SLONG, text, &v, 4);
      EXPECT_EQ(p.rc, 0u) << f.name << " " << chars;
      EXPECT_EQ(v, 7) << f.name << " " << chars;
      // The reverse case: the digit comes first and the blanks fill the text past the limit, so
      // they must be dropped without changing the value or making the text invalid.
      const std::string blanks = "7" + std::string(chars - 1, ' ');
      p = convert(f, SQL_C_SLONG, blanks, &v, 4);
      EXPECT_EQ(v, 7) << f.name << " trailing blanks " << chars;
      double d = 0;
      convert(f, SQL_C_DOUBLE, text, &d, 8);
      EXPECT_EQ(d, 7.0) << f.name << " " << chars;
    }
  }
  // An odd graphic byte count (637) reads its whole characters only.
  COLUMN_INFO host;
  hostText(host, 468, 1200, 637);
  // 319 characters are 638 bytes. Cutting to 637 removes the low byte of the final 9, so a
  // conversion that rounded the count up would have to read past the end to find it.
  Bytes value = bytesOf(iconvOf(std::string(318, '0') + "9", "UTF-8", "UTF-16BE"));
  value.resize(637);
  std::int32_t v = 0;
  COLUMN_INFO app;
  SQLLEN out = 0;
  // Called directly because convert makes its bytes from a text and cannot produce half a
  // character.
  EXPECT_EQ(odbcConvSQLtoC(stmt(), 468, SQL_C_SLONG, value.data(), reinterpret_cast<unsigned char*>(&v),
                           static_cast<SQLLEN>(value.size()), 4, host, app, out),
            0u);
  EXPECT_EQ(v, 0) << "318 whole characters read, the lone byte of the 319th ignored";
}

TEST_F(HostNumber, DatesTimesAndTimestampsPostWhatFails) {
  for (const Form& f : kForms) {
    SQL_DATE_STRUCT date{};
    // The format is set in the options and in the statement alike, before any date is read.
    opt().DFT = 5;
    stmt().dateFormat = 5;
    Piece p = convert(f, SQL_C_TYPE_DATE, "2024-02-29", &date, sizeof date);
    EXPECT_EQ(p.rc, 0u) << f.name;
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 29);
    // The shape is right but 2023 has no 29 February, so the state is 22008. The next text has a
    // letter among its digits and gets 22018 instead: not a date at all.
    p = convert(f, SQL_C_TYPE_DATE, "2023-02-29", &date, sizeof date);
    EXPECT_EQ(p.states, "22008") << f.name;
    p = convert(f, SQL_C_TYPE_DATE, "20x4-01-01", &date, sizeof date);
    EXPECT_EQ(p.states, "22018") << f.name;

    SQL_TIME_STRUCT time{};
    opt().TFT = 0;
    p = convert(f, SQL_C_TYPE_TIME, "13.45.07", &time, sizeof time);
    EXPECT_EQ(p.rc, 0u) << f.name;
    EXPECT_EQ(time.hour, 13);
    EXPECT_EQ(time.minute, 45);
    EXPECT_EQ(time.second, 7);
    p = convert(f, SQL_C_TYPE_TIME, "1x.45.07", &time, sizeof time);
    EXPECT_EQ(p.states, "22018") << f.name;

    SQL_TIMESTAMP_STRUCT ts{};
    // The fraction field counts billionths, so nine of the twelve digits are kept. The last three
    // are zeros, and dropping them must post nothing.
    p = convert(f, SQL_C_TYPE_TIMESTAMP, "2024-05-06-07.08.09.123456789000", &ts, sizeof ts);
    EXPECT_EQ(p.rc, 0u) << f.name;
    EXPECT_EQ(p.states, "") << f.name;
    EXPECT_EQ(ts.fraction, 123456789u);
    EXPECT_EQ(ts.second, 9);
    p = convert(f, SQL_C_TYPE_TIMESTAMP, "2024-05-06-07.08.09.123456789100", &ts, sizeof ts);
    EXPECT_EQ(p.rc, 0u);
    EXPECT_EQ(p.states, "01S07") << f.name << ": a tenth fraction digit dropped";
    p = convert(f, SQL_C_TYPE_TIMESTAMP, "", &ts, sizeof ts);
    EXPECT_EQ(p.states, "22018") << f.name << ": no date";
    // Thirteen fraction digits, one more than the texts above. The test asks only that the refusal
    // returns an error and posts some state, not which one.
    p = convert(f, SQL_C_TYPE_TIMESTAMP, "2024-05-06-07.08.09.1234567890001", &ts, sizeof ts);
    EXPECT_NE(p.rc, 0u) << "33 characters";
    EXPECT_FALSE(p.states.empty()) << f.name << ": a refused timestamp is posted";
    // With its blanks this text is longer than the one just refused, so the blanks have to be
    // taken off before the length is judged.
    p = convert(f, SQL_C_TYPE_TIMESTAMP, "2024-05-06-07.08.09.123456          ", &ts, sizeof ts);
    EXPECT_EQ(p.rc, 0u) << f.name << ": trailing blanks are pad";
  }
}

}  // namespace

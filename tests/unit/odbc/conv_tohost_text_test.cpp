// C CHAR and C WCHAR parameters into host text, LOB, binary and BOOLEAN
// fields: code-page rows against glibc iconv, hexadecimal text in both
// widths, the BOOLEAN words.
#include "conv_text_util.hpp"
#include "conv_tohost_util.hpp"

namespace {

using namespace odbctest;
using ConvToHostText = ToHostTest;

std::string hexOfString(const std::string& s) { return hexOf(s.data(), s.size()); }

// Little-endian UTF-16 of ASCII or UTF-8 text, as SQL_C_WCHAR holds it.
std::string utf16le(const std::string& utf8) { return iconvOf(utf8, "UTF-8", "UTF-16LE"); }

TEST_F(ConvToHostText, CodePageRowsEqualIconvWithTheFieldsPad) {
  const std::string value = "Grüße, Zoë";  // 10 characters
  struct Case {
    std::int16_t hostType;
    std::uint16_t ccsid;
    const char* iconvName;
    std::size_t prefix;
    SQLLEN room;
    std::string pad;  // the field's blank after the text; empty: none
  } cases[] = {
      {kHostChar, 37, "CP037", 0, 20, std::string(1, '\x40')},
      {kHostChar, 1208, "UTF-8", 0, 20, " "},
      {kHostVarchar, 37, "CP037", 2, 20, ""},
      {kHostGraphic, 1200, "UTF-16BE", 0, 40, std::string("\0 ", 2)},
      {kHostGraphic, 13488, "UTF-16BE", 0, 40, std::string("\0 ", 2)},
      {kHostVargraphic, 1200, "UTF-16BE", 2, 40, ""},
      {kHostClob, 37, "CP037", 4, 20, ""},
      {kHostDbclob, 1200, "UTF-16BE", 4, 40, ""},
  };
  for (const Case& c : cases) {
    for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
      const std::string source = cType == SQL_C_CHAR ? value : utf16le(value);
      appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
      hostText(host, c.hostType, c.ccsid, static_cast<std::uint32_t>(c.room));
      const std::string what = std::to_string(c.hostType) + " " + std::to_string(c.ccsid) + " C " +
                               std::to_string(cType);
      const std::string want = iconvOf(value, "UTF-8", c.iconvName);
      ASSERT_FALSE(want.empty()) << what;
      Sent s = send(cType, c.hostType, source.data(), source.size(), c.room, c.prefix);
      EXPECT_EQ(s.rc, 0u) << what;
      EXPECT_EQ(s.states, "") << what;
      EXPECT_TRUE(s.guardsIntact) << what;
      std::string field = s.field.substr(2 * c.prefix);
      std::string expected = hexOfString(want);
      if (!c.pad.empty()) {
        while (expected.size() < field.size()) expected += hexOfString(c.pad);
      } else {
        expected += untouched(static_cast<std::size_t>(c.room) - want.size());
      }
      EXPECT_EQ(field, expected) << what;
      const std::size_t unit = std::string(c.iconvName) == "UTF-16BE" ? 2 : 1;
      if (c.prefix > 0) {
        // The prefix counts bytes, or units of a graphic field.
        EXPECT_EQ(std::stoul(s.field.substr(0, 2 * c.prefix), nullptr, 16), want.size() / unit) << what;
      }
      // One character more than the field holds.
      const std::size_t more = (static_cast<std::size_t>(c.room) - want.size() + unit) / unit;
      const std::string longer = value + std::string(more, 'x');
      const std::string longSource = cType == SQL_C_CHAR ? longer : utf16le(longer);
      s = send(cType, c.hostType, longSource.data(), longSource.size(), c.room, c.prefix);
      EXPECT_EQ(s.states.substr(0, 5), "22001") << what;
      EXPECT_TRUE(s.guardsIntact) << what;
    }
  }
}

TEST_F(ConvToHostText, AHostColumnKeepsItsConverterUntilACcsidChanges) {
  const std::string value = "abc";
  appText(app, SQL_C_CHAR, 1208);
  hostText(host, kHostChar, 37, 4);
  Sent s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  ASSERT_EQ(s.field, hexOfString(iconvOf("abc", "UTF-8", "CP037")) + "40");
  PiNlConverter* first = host.toHostConverter;
  ASSERT_NE(first, nullptr);
  s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  EXPECT_EQ(host.toHostConverter, first);
  EXPECT_EQ(s.field, hexOfString(iconvOf("abc", "UTF-8", "CP037")) + "40");

  // A new host CCSID, a new application CCSID and a graphic row (other pad,
  // no shift handling) each take their own converter and the right bytes.
  hostText(host, kHostChar, 1208, 4);
  s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  EXPECT_EQ(s.field, "61626320");
  appText(app, SQL_C_WCHAR, 1202);
  const std::string wide = utf16le(value);
  s = send(SQL_C_WCHAR, kHostChar, wide.data(), wide.size(), 4);
  EXPECT_EQ(s.field, "61626320");
  hostText(host, kHostGraphic, 1200, 8);
  s = send(SQL_C_WCHAR, kHostGraphic, wide.data(), wide.size(), 8);
  EXPECT_EQ(s.field, "0061006200630020");
  // The other direction's converter is a separate one.
  EXPECT_EQ(host.converter, nullptr);
  // An unknown CCSID keeps nothing and is 07006.
  hostText(host, kHostChar, 4242, 4);
  s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  EXPECT_EQ(s.states.substr(0, 5), "07006");
}

TEST_F(ConvToHostText, HexTextBecomesBytesInBothWidths) {
  struct Case {
    std::int16_t hostType;
    std::size_t prefix;
    const char* text;
    const char* state;
    const char* data;  // the data area of 4 bytes
    SQLLEN out;
  } cases[] = {
      {kHostChar, 0, "0A1b", "", "0a1b4040", 2},
      {kHostVarchar, 2, "0A1b", "", "0a1b4040", 2},
      {kHostBinary, 0, "0A1b", "", "0a1b0000", 2},
      {kHostBlob, 4, "0A1b", "", "0a1b4040", 6},
      {kHostChar, 0, "", "", "40404040", 0},
      {kHostChar, 0, "0G", "22018", "cccccccc", 0},
      {kHostChar, 0, "ABC", "22018", "cccccccc", 0},
      {kHostBinary, 0, "0 ", "22018", "cccccccc", 0},
      {kHostChar, 0, "0102030405", "22001", "01020304", 4},
      {kHostBinary, 0, "0102030405", "22001", "01020304", 4},
      {kHostBlob, 4, "0102030405", "22001", "01020304", 8},
      {kHostBlob, 4, "01020304", "", "01020304", 8},
  };
  for (const Case& c : cases) {
    for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
      hostText(host, c.hostType, 65535, 4);
      appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
      const std::string source = cType == SQL_C_CHAR ? std::string(c.text) : utf16le(c.text);
      const std::string what = std::string(c.text) + " into " + std::to_string(c.hostType) + " C " +
                               std::to_string(cType);
      const Sent s = send(cType, c.hostType, source.data(), source.size(), 4, c.prefix);
      EXPECT_EQ(s.states, c.state) << what;
      EXPECT_EQ(s.field.substr(2 * c.prefix), c.data) << what;
      if (*c.state != '2' || std::string(c.state) == "22001") {
        EXPECT_EQ(s.out, c.out) << what;
      }
      EXPECT_TRUE(s.guardsIntact) << what;
    }
  }
}

TEST_F(ConvToHostText, WideHexTakesOnlyAsciiUnits) {
  // U+0130 has the low byte of '0', U+FF11 that of a fullwidth digit: neither is a hex digit.
  for (const char* text : {"\xC4\xB0" "1", "0\xEF\xBC\x91"}) {
    hostText(host, kHostBinary, 65535, 4);
    appText(app, SQL_C_WCHAR, 1202);
    const std::string source = utf16le(text);
    const Sent s = send(SQL_C_WCHAR, kHostBinary, source.data(), source.size(), 4);
    EXPECT_EQ(s.states, "22018") << hexOfString(source);
  }
}

TEST_F(ConvToHostText, BooleanTakesTheTwelveWordsInAnyCase) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"1", "f1"},    {"0", "f0"},     {"t", "f1"},   {"F", "f0"},  {"y", "f1"},  {"N", "f0"},
      {"TRUE", "f1"}, {"false", "f0"}, {"Yes", "f1"}, {"no", "f0"}, {"oN", "f1"}, {"Off", "f0"},
      {" yes", nullptr}, {"truee", nullptr}, {"", nullptr}, {"yes ", nullptr}, {"2", nullptr},
      {"\xC3\xBF", nullptr}, {"falsee", nullptr},
  };
  for (const Case& c : cases) {
    for (std::int16_t cType : {std::int16_t{SQL_C_CHAR}, std::int16_t{SQL_C_WCHAR}}) {
      appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
      const std::string source = cType == SQL_C_CHAR ? std::string(c.text) : utf16le(c.text);
      const Sent s = send(cType, kHostBoolean, source.data(), source.size(), 1);
      EXPECT_EQ(s.states, c.field ? "" : "07006") << c.text << " C " << cType;
      EXPECT_EQ(s.field, c.field ? c.field : "cc") << c.text << " C " << cType;
    }
  }
}

}  // namespace

// C CHAR and C WCHAR parameters into host text, LOB, binary and BOOLEAN
// fields: code-page rows against glibc iconv, hexadecimal text in both
// widths, the BOOLEAN words.
#include "conv_text_util.hpp"
#include "conv_tohost_util.hpp"
#include "odbcmsgids.hpp"

namespace {

using namespace odbctest;
using ConvToHostText = ToHostTest;

std::string hexOfString(const std::string& s) { return hexOf(s.data(), s.size()); }

// Little-endian UTF-16 of ASCII or UTF-8 text, as SQL_C_WCHAR holds it.
std::string utf16le(const std::string& utf8) { return iconvOf(utf8, "UTF-8", "UTF-16LE"); }

// Each row runs as narrow and as wide text, first with a value that leaves room in the field and
// then with one that is just too long. iconv supplies the expected bytes, so no code-page bytes
// are written out here except the pads.
TEST_F(ConvToHostText, CodePageRowsEqualIconvWithTheFieldsPad) {
  const std::string value = "Grüße, Zoë";  // 10 characters
  // Room counts bytes, so the graphic rows have 40 for 20 characters. The two-byte pads are built
  // with an explicit length because the literal starts with a zero byte and would otherwise give
  // an empty string, which here means no padding.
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
      // An empty result means that iconv could not convert. Going on would compare the field with
      // nothing but padding, so the test stops.
      ASSERT_FALSE(want.empty()) << what;
      Sent s = send(cType, c.hostType, source.data(), source.size(), c.room, c.prefix);
      EXPECT_EQ(s.rc, 0u) << what;
      EXPECT_EQ(s.states, "") << what;
      EXPECT_TRUE(s.guardsIntact) << what;
      // The field is hex text with two digits a byte, hence twice the prefix length.
      std::string field = s.field.substr(2 * c.prefix);
      std::string expected = hexOfString(want);
      if (!c.pad.empty()) {
        while (expected.size() < field.size()) expected += hexOfString(c.pad);
      } else {
        // Varying and LOB fields are not blanked: the bytes behind the text keep the fill that
        // send() put there. For VARCHAR in CCSID 37 that is 10 bytes of text and 10 untouched
        // ones.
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
      // Each x adds one unit, and the count is the free units plus one. In UTF-8 the value takes
      // 13 bytes, so 20 - 13 + 1 = 8 letters make 21 bytes for a room of 20; in UTF-16 (40 - 20 +
      // 2) / 2 = 11 letters make 42 bytes for 40.
      const std::string longer = value + std::string(more, 'x');
      const std::string longSource = cType == SQL_C_CHAR ? longer : utf16le(longer);
      s = send(cType, c.hostType, longSource.data(), longSource.size(), c.room, c.prefix);
      // The states of all records are joined with commas, so only the first five characters, the
      // state of the first record, are compared.
      EXPECT_EQ(s.states.substr(0, 5), "22001") << what;
      EXPECT_TRUE(s.guardsIntact) << what;
    }
  }
}

TEST_F(ConvToHostText, TextTheClientsCodeSetCannotHoldIsRefusedWhateverTheColumnsCcsid) {
  // glibc iconv from the client's code set into the column's says whether
  // the value is text at all; 22001 is only for text that does not fit.
  // 'é' in UTF-8 and in Latin-1 is no ASCII, nor is a lone surrogate UTF-16,
  // whatever the column's CCSID. The rooms are those the parameter path
  // gives: a varying field of a 1208 column as many bytes as an ASCII or
  // UTF-8 value has, a LOB locator's piece twice its bytes and 8.
  const std::string e = "\xC3\xA9";
  // 50 times two bytes give the 100 bytes that the room 2 * 100 + 8 in the table is reckoned from.
  std::string many;
  for (int i = 0; i < 50; ++i) many += e;
  // The units D800 and 0061, low byte first: a high surrogate followed by a plain letter. The
  // length 4 keeps the zero bytes, and the literal is split because the letter a would otherwise
  // be read as part of the hex escape before it.
  const std::string lone("\x00\xD8" "a\x00", 4);
  struct Case {
    std::uint16_t clientCcsid;  // 1202: SQL_C_WCHAR, else SQL_C_CHAR
    const char* clientCharset;
    std::string value;
    std::int16_t hostType;
    std::uint16_t ccsid;
    std::size_t prefix;
    SQLLEN room;
  } cases[] = {
      {367, "ANSI_X3.4-1968", e, kHostVarchar, 1208, 2, 2},
      {367, "ANSI_X3.4-1968", e, kHostVarchar, 1208, 2, 10},
      {367, "ANSI_X3.4-1968", e, kHostChar, 1208, 0, 10},
      {367, "ANSI_X3.4-1968", e, kHostLongVarchar, 1208, 2, 2},
      {367, "ANSI_X3.4-1968", e, kHostClob, 1208, 4, 2},
      {367, "ANSI_X3.4-1968", "\xE9", kHostVarchar, 1208, 2, 1},
      {367, "ANSI_X3.4-1968", "Caf\xE9", kHostClob, 1208, 4, 4},
      {367, "ANSI_X3.4-1968", many, kHostClob, 1208, 4, 2 * 100 + 8},
      {367, "ANSI_X3.4-1968", e, kHostVarchar, 37, 2, 2},
      {367, "ANSI_X3.4-1968", e, kHostVargraphic, 13488, 2, 4},
      {367, "ANSI_X3.4-1968", "Cafe", kHostVarchar, 1208, 2, 4},
      {367, "ANSI_X3.4-1968", "Cafe", kHostClob, 1208, 4, 4},
      {367, "ANSI_X3.4-1968", "Cafe au lait", kHostVarchar, 1208, 2, 10},
      {367, "ANSI_X3.4-1968", "Cafe au lait", kHostClob, 1208, 4, 10},
      {1208, "UTF-8", "Caf" + e, kHostVarchar, 1208, 2, 5},
      {1208, "UTF-8", "Caf" + e, kHostClob, 1208, 4, 5},
      {1208, "UTF-8", e + e + e + e + e + e, kHostVarchar, 1208, 2, 10},
      {1208, "UTF-8", "Caf\xE9", kHostVarchar, 1208, 2, 4},
      {1208, "UTF-8", "Caf\xE9", kHostClob, 1208, 4, 4},
      {819, "ISO-8859-1", "Caf\xE9", kHostVarchar, 1208, 2, 12},
      {1202, "UTF-16LE", lone, kHostVarchar, 1208, 2, 4},
      {1202, "UTF-16LE", lone, kHostClob, 1208, 4, 4},
      {1202, "UTF-16LE", lone, kHostVarchar, 37, 2, 2},
      {1202, "UTF-16LE", utf16le(e), kHostVarchar, 1208, 2, 2},
  };
  for (const Case& c : cases) {
    const std::int16_t cType = c.clientCcsid == 1202 ? SQL_C_WCHAR : SQL_C_CHAR;
    // A CCSID other than 1208 and 37 is taken as big-endian UTF-16, which holds for 13488, the
    // only other one in the table. A row with a further CCSID needs its own name here.
    const char* hostCharset = c.ccsid == 1208 ? "UTF-8" : c.ccsid == 37 ? "CP037" : "UTF-16BE";
    const std::string want = iconvOf(c.value, c.clientCharset, hostCharset);
    const std::string what = hexOfString(c.value.substr(0, 8)) + " from " + std::to_string(c.clientCcsid) +
                             " into " + std::to_string(c.hostType) + " " + std::to_string(c.ccsid) + " room " +
                             std::to_string(c.room);
    appText(app, cType, c.clientCcsid);
    hostText(host, c.hostType, c.ccsid, static_cast<std::uint32_t>(c.room));
    const Sent s = send(cType, c.hostType, c.value.data(), c.value.size(), c.room, c.prefix);
    EXPECT_TRUE(s.guardsIntact) << what;
    // No value in the table is empty, so an empty result can only mean that iconv refused it.
    if (want.empty()) {
      EXPECT_EQ(s.states.substr(0, 5), "22018") << what;
      // Searches all the records and not just the first: a truncation reported next to the
      // conversion error would also be wrong, even in the rows with a tight room.
      EXPECT_EQ(s.states.find("22001"), std::string::npos) << what << ": " << s.states;
      EXPECT_EQ(s.firstNative, static_cast<SQLINTEGER>(odbcmsg::kParameterNotConvertible)) << what;
    } else if (want.size() > static_cast<std::size_t>(c.room)) {
      // Twelve bytes for a room of ten, as with "Cafe au lait" or six times the two-byte letter,
      // are valid text and so count as truncation.
      EXPECT_EQ(s.states.substr(0, 5), "22001") << what;
    } else {
      EXPECT_EQ(s.states, "") << what;
      // Compares just the text; what follows it in the field is the subject of the code-page test
      // above.
      EXPECT_EQ(s.field.substr(2 * c.prefix, 2 * want.size()), hexOfString(want)) << what;
    }
  }
}

// The same host and app records go through all the sends, because the converter is kept in the
// host record and has to be replaced when a CCSID of either side changes. The order of the steps
// matters: each one starts from the converter that the step before it left.
TEST_F(ConvToHostText, AHostColumnKeepsItsConverterUntilACcsidChanges) {
  const std::string value = "abc";
  appText(app, SQL_C_CHAR, 1208);
  hostText(host, kHostChar, 37, 4);
  Sent s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  ASSERT_EQ(s.field, hexOfString(iconvOf("abc", "UTF-8", "CP037")) + "40");
  PiNlConverter* first = host.toHostConverter;
  // Without this check two null pointers would pass the comparison below as a kept converter.
  ASSERT_NE(first, nullptr);
  s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  EXPECT_EQ(host.toHostConverter, first);
  EXPECT_EQ(s.field, hexOfString(iconvOf("abc", "UTF-8", "CP037")) + "40");

  // A new host CCSID, a new application CCSID and a graphic row (other pad,
  // no shift handling) each take their own converter and the right bytes.
  hostText(host, kHostChar, 1208, 4);
  s = send(SQL_C_CHAR, kHostChar, value.data(), value.size(), 4);
  // The blank is now 0x20 and no longer 0x40, so a converter or pad left over from CCSID 37 would
  // show at once.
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
  // The column out follows the field type: for a BLOB it includes the 4-byte prefix, so two bytes
  // of data give 6, while for VARCHAR it leaves the prefix out and gives 2. Five bytes into four
  // keep the first four and report 22001; a bad digit or an odd number of digits leaves the data
  // area as it was.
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
      // An empty text reaches the conversion as a null pointer with length 0, since send() passes
      // no buffer for it, and still has to blank the CHAR field.
      const std::string source = cType == SQL_C_CHAR ? std::string(c.text) : utf16le(c.text);
      const std::string what = std::string(c.text) + " into " + std::to_string(c.hostType) + " C " +
                               std::to_string(cType);
      const Sent s = send(cType, c.hostType, source.data(), source.size(), 4, c.prefix);
      EXPECT_EQ(s.states, c.state) << what;
      EXPECT_EQ(s.field.substr(2 * c.prefix), c.data) << what;
      // The length is compared for success and for 22001 only; after 22018 it is left open, and
      // the 0 in those rows is not checked. An empty state starts with the terminating zero and so
      // passes the first test.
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
  // A null field marks a text that must be refused. Blanks are not trimmed and a word must match
  // as a whole, so "yes " and "truee" fail although they begin with a valid word.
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
      // A word that is not in the list gives 07006 here, not the 22018 that bad hexadecimal text
      // gives, and the single byte of the field stays unwritten.
      EXPECT_EQ(s.states, c.field ? "" : "07006") << c.text << " C " << cType;
      EXPECT_EQ(s.field, c.field ? c.field : "cc") << c.text << " C " << cType;
    }
  }
}

}  // namespace

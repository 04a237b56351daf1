// Host DECFLOAT, BOOLEAN, XML and VARGRAPHIC_FAKE values into C through the
// dispatch: DECFLOAT through the core library's real conversion with values
// from Python's decimal, XML text against glibc iconv and Python's hex.
#include <sstream>

#include "conv_text_util.hpp"
#include "support/test_support.hpp"
#include "tqzdbconv.h"

namespace {

using namespace odbctest;

constexpr std::int16_t kDecFloat = 996;
constexpr std::int16_t kXml = 988;
constexpr std::int16_t kBoolean = 2436;
constexpr std::int16_t kVargraphicFake = 100;

using Special = TextConvTest;

// A DECFLOAT value of 8 or 16 bytes made from its text by the core library.
Bytes decFloat(const std::string& text, std::size_t size) {
  // The size picks the format: 8 bytes hold 16 decimal digits, 16 bytes hold 34.
  Bytes out(size);
  std::uint64_t written = 0;
  const std::uint32_t rc = tqzDbConvDecFloat(1, 996, text.size(), size, text.data(), out.data(), &written, 0, 0, 0);
  // EXPECT and not ASSERT, as ASSERT can leave only functions that return void. After a failure
  // the test goes on with whatever bytes are in the buffer.
  EXPECT_EQ(rc, 0u) << text;
  return out;
}

std::vector<std::string> pythonDecimal(const std::vector<std::string>& texts) {
  const std::string dir = tqztest::makeTempDir("decfloat");
  std::ostringstream input;
  for (const std::string& t : texts) input << t << '\n';
  tqztest::writeFile(dir + "/in.txt", input.str());
  std::istringstream python(
      tqztest::runPython("tests/unit/odbc/oracles/conv_text_oracle.py", {"decimal", dir + "/in.txt"}));
  std::vector<std::string> out;
  // One answer per input line, in order. A caller must compare the number of lines with its own
  // texts before it pairs them by index.
  for (std::string line; std::getline(python, line);) out.push_back(line);
  return out;
}

TEST_F(Special, DecFloatTextEqualsPythonDecimalAndUsesTheCommaOfDec) {
  const std::vector<std::string> texts = {"12.50", "-0.001", "1E+3", "123456789012345.6", "0", "-7", "1.5E-7"};
  const std::vector<std::string> expected = pythonDecimal(texts);
  ASSERT_EQ(expected.size(), texts.size());
  // Both sizes are held to the same expected text. That works because the longest value,
  // 123456789012345.6, has just the 16 digits the small format can keep.
  for (std::size_t size : {8u, 16u}) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      COLUMN_INFO host;
      COLUMN_INFO app;
      hostText(host, kDecFloat, 0, static_cast<std::uint32_t>(size));
      appText(app, SQL_C_CHAR, 1208);
      const Piece p = fetch(kDecFloat, SQL_C_CHAR, decFloat(texts[i], size), 48, host, app);
      EXPECT_EQ(p.rc, 0u) << texts[i];
      EXPECT_EQ(p.data, expected[i]) << texts[i] << " in " << size << " bytes";
      // The length leaves out the terminator, though the buffer size passed to fetch has to make
      // room for it.
      EXPECT_EQ(p.out, static_cast<SQLLEN>(expected[i].size()));
      appText(app, SQL_C_WCHAR, 1202);
      const Piece w = fetch(kDecFloat, SQL_C_WCHAR, decFloat(texts[i], size), 96, host, app);
      EXPECT_EQ(w.data, iconvOf(expected[i], "UTF-8", "UTF-16LE")) << texts[i];
    }
  }
  // Set after the comparisons with Python, which writes a point. From here on the same conversion
  // gives a comma.
  opt().DEC = 1;
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kDecFloat, 0, 8);
  appText(app, SQL_C_CHAR, 1208);
  const Piece p = fetch(kDecFloat, SQL_C_CHAR, decFloat("12.50", 8), 24, host, app);
  EXPECT_EQ(p.data, "12,50");
}

TEST_F(Special, DecFloatTextIsCutOnlyInItsFraction) {
  struct Case {
    const char* text;
    SQLLEN n;
    const char* data;  // nullptr: refused, nothing written
    const char* states;
  };
  // The size includes the NUL, so 10 bytes hold nine characters. 1.234567890123456E+300 keeps its
  // five-character exponent and has four left for 1.23. In 5 bytes not even 1E+300 fits, and it is
  // refused, just as the 16-digit integer is in 10 bytes, where integer digits would be lost.
  const Case cases[] = {
      {"123456.7890123456", 10, "123456.78", "01004"},
      {"123456.7890123456", 24, "123456.7890123456", ""},
      {"1234567890123456", 10, nullptr, "22003"},
      {"1.234567890123456E+300", 10, "1.23E+300", "01004"},
      {"1.234567890123456E+300", 5, nullptr, "22003"},
      {"1.234567890123456E+300", 24, "1.234567890123456E+300", ""},
      {"1.234567890123456E+300", 14, "1.234567E+300", "01004"},
  };
  for (const Case& c : cases) {
    COLUMN_INFO host;
    COLUMN_INFO app;
    hostText(host, kDecFloat, 0, 8);
    appText(app, SQL_C_CHAR, 1208);
    const Piece p = fetch(kDecFloat, SQL_C_CHAR, decFloat(c.text, 8), c.n, host, app);
    EXPECT_TRUE(p.guardIntact);
    EXPECT_EQ(p.states, c.states) << c.text << " into " << c.n;
    if (c.data == nullptr) {
      EXPECT_EQ(p.rc, 30018u) << c.text;
      // A refusal writes not even a NUL, so the caller's buffer holds no empty text that could
      // pass for a value.
      EXPECT_FALSE(p.terminated) << "nothing written";
    } else {
      EXPECT_EQ(p.rc, 0u);
      EXPECT_EQ(p.data, c.data) << c.text << " into " << c.n;
    }
  }
  // A decimal128 value delivered with its 43 characters inside a 48-byte buffer.
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kDecFloat, 0, 16);
  appText(app, SQL_C_CHAR, 1208);
  // 34 digits are the full precision of the 16-byte format, so losing even one of them on the way
  // would show.
  const std::string digits = "1234567890123456789012345678901234";
  const Piece p = fetch(kDecFloat, SQL_C_CHAR, decFloat(digits, 16), 48, host, app);
  EXPECT_EQ(p.data, digits);
  EXPECT_EQ(p.states, "");
}

TEST_F(Special, DecFloatNumbersUseTheCoreTypeNumbers) {
  struct Case {
    const char* text;
    std::int16_t cType;
    long long value;
    const char* states;
  };
  // The values sit at the edges of their types where that matters: 200 fits the unsigned byte but
  // not the signed one, and -5 the other way round.
  const Case cases[] = {
      {"1E+3", SQL_C_SLONG, 1000, ""},    {"-5", SQL_C_STINYINT, -5, ""},     {"200", SQL_C_UTINYINT, 200, ""},
      {"-5", SQL_C_UTINYINT, 0, "22003"}, {"200", SQL_C_STINYINT, 0, "22003"}, {"65535", SQL_C_USHORT, 65535, ""},
      {"-32768", SQL_C_SSHORT, -32768, ""}, {"4294967295", SQL_C_ULONG, 4294967295LL, ""},
      {"-9223372036854775808", SQL_C_SBIGINT, INT64_MIN, ""},
  };
  for (const Case& c : cases) {
    COLUMN_INFO host;
    COLUMN_INFO app;
    hostText(host, kDecFloat, 0, 16);
    unsigned char target[8] = {};
    SQLLEN out = 0;
    const Bytes value = decFloat(c.text, 16);
    const unsigned int rc = odbcConvSQLtoC(stmt(), kDecFloat, c.cType, value.data(), target, 16, 8, host, app, out);
    EXPECT_EQ(takeStates(), c.states) << c.text;
    // For a refused conversion the state and a nonzero return code are enough. The value in its
    // row is not compared.
    if (c.states[0] != '\0') {
      EXPECT_NE(rc, 0u);
      continue;
    }
    long long got = 0;
    // Reads back just the bytes its C type has, in the machine's byte order. The cast to signed
    // char matters: without it the byte 0xFB would widen to 251 instead of -5.
    switch (c.cType) {
      case SQL_C_STINYINT: got = static_cast<signed char>(target[0]); break;
      case SQL_C_UTINYINT: got = target[0]; break;
      case SQL_C_SSHORT: { std::int16_t v; std::memcpy(&v, target, 2); got = v; break; }
      case SQL_C_USHORT: { std::uint16_t v; std::memcpy(&v, target, 2); got = v; break; }
      case SQL_C_SLONG: { std::int32_t v; std::memcpy(&v, target, 4); got = v; break; }
      case SQL_C_ULONG: { std::uint32_t v; std::memcpy(&v, target, 4); got = v; break; }
      default: { std::int64_t v; std::memcpy(&v, target, 8); got = v; break; }
    }
    EXPECT_EQ(got, c.value) << c.text;
  }
  // Dates are no DECFLOAT targets.
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kDecFloat, 0, 8);
  SQL_DATE_STRUCT d{};
  SQLLEN out = 0;
  const Bytes value = decFloat("1", 8);
  // The value itself is fine; it is the pair of types that has no conversion, hence 07006 and not
  // a data error.
  EXPECT_EQ(odbcConvSQLtoC(stmt(), kDecFloat, SQL_C_TYPE_DATE, value.data(), reinterpret_cast<unsigned char*>(&d), 8,
                           sizeof d, host, app, out),
            30009u);
  EXPECT_EQ(takeStates(), "07006");
}

TEST_F(Special, BooleanIsFalseOrTrueByItsLowBit) {
  struct Case {
    unsigned char byte;
    const char* word;
  };
  // 0xF0 and 0xF1 are the EBCDIC digits 0 and 1. 0xF0 is not zero as a byte and still means FALSE,
  // so a test for nonzero would get it wrong.
  const Case cases[] = {{0x00, "FALSE"}, {0x01, "TRUE"}, {0xF0, "FALSE"}, {0xF1, "TRUE"}};
  for (const Case& c : cases) {
    // The host CCSID must make no difference: the value is neither translated as text nor, under
    // 65535, shown as raw bytes.
    for (std::uint16_t hostCcsid : {0, 37, 65535}) {
      COLUMN_INFO host;
      COLUMN_INFO app;
      hostText(host, kBoolean, hostCcsid, 1);
      appText(app, SQL_C_CHAR, 1208);
      Piece p = fetch(kBoolean, SQL_C_CHAR, {c.byte}, 8, host, app);
      EXPECT_EQ(p.data, c.word) << int(c.byte);
      EXPECT_EQ(p.out, static_cast<SQLLEN>(std::strlen(c.word)));
      // The same host record serves several fetches. Its count of returned bytes is set back
      // before each further one, so that it starts at the front of the value.
      host.bytesReturned = 0;
      appText(app, SQL_C_WCHAR, 1202);
      p = fetch(kBoolean, SQL_C_WCHAR, {c.byte}, 16, host, app);
      EXPECT_EQ(p.data, iconvOf(c.word, "UTF-8", "UTF-16LE")) << int(c.byte);
      // BIT and the integers read the same bit.
      host.bytesReturned = 0;
      // The fill is neither 0 nor 1, and neither is the -1 in the integer below, so a target that
      // was not written fails the comparison.
      unsigned char bit = 0xEE;
      SQLLEN out = 0;
      const unsigned char byte = c.byte;
      EXPECT_EQ(odbcConvSQLtoC(stmt(), kBoolean, SQL_C_BIT, &byte, &bit, 1, 1, host, app, out), 0u);
      EXPECT_EQ(bit, (c.byte & 1)) << int(c.byte);
      std::int32_t v = -1;
      host.bytesReturned = 0;
      EXPECT_EQ(odbcConvSQLtoC(stmt(), kBoolean, SQL_C_SLONG, &byte, reinterpret_cast<unsigned char*>(&v), 1, 4,
                               host, app, out),
                0u);
      EXPECT_EQ(v, c.byte & 1);
      EXPECT_EQ(takeStates(), "");
    }
  }
}

TEST_F(Special, Utf16XmlDropsItsMarkForCharOnly) {
  const std::string doc = "<a>é</a>";
  // Four bytes for the length, filled in below, then the UTF-16BE byte order mark, which counts as
  // part of the value.
  Bytes value = {0, 0, 0, 0, 0xFE, 0xFF};
  for (unsigned char b : bytesOf(iconvOf(doc, "UTF-8", "UTF-16BE"))) value.push_back(b);
  const std::uint32_t size = static_cast<std::uint32_t>(value.size() - 4);
  // The length is big-endian. Its upper two bytes stay zero, which is enough for a document this
  // short: eight characters and the mark make 18 bytes, 00 12.
  value[2] = static_cast<unsigned char>(size >> 8);
  value[3] = static_cast<unsigned char>(size);
  // The declaration bits the conversions read, written here as attribute 2145 would.
  stmt().xmlDeclarationBits = &stmt().connection->xmlDeclaration;
  stmt().connection->xmlDeclaration = 7;
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kXml, 1200, size);
  host.xmlEncodingFlag1 = 1;
  appText(app, SQL_C_CHAR, 1208);
  // Five bytes leave room for four and the NUL. <a> takes three and é needs two in UTF-8, so the
  // first piece would end inside é; the joined pieces must give the document all the same.
  std::vector<Piece> pieces = fetchAll(kXml, SQL_C_CHAR, value, 5, host, app, 4);
  EXPECT_EQ(joined(pieces), doc) << "no mark in 8-bit text";
  appText(app, SQL_C_WCHAR, 1202);
  pieces = fetchAll(kXml, SQL_C_WCHAR, value, 8, host, app, 4);
  EXPECT_EQ(joined(pieces), iconvOf("\xEF\xBB\xBF" + doc, "UTF-8", "UTF-16LE")) << "the wide text keeps it";
  // Bit 0 off: the mark stays in 8-bit text too.
  stmt().connection->xmlDeclaration = 6;
  appText(app, SQL_C_CHAR, 1208);
  pieces = fetchAll(kXml, SQL_C_CHAR, value, 64, host, app, 4);
  EXPECT_EQ(joined(pieces), "\xEF\xBB\xBF" + doc);
}

TEST_F(Special, BinaryXmlIsHexTextThatResumesExactly) {
  // The 0x00 and 0xFF bytes would end or spoil the value if it were handled as text on the way.
  const Bytes data = {0x3C, 0x61, 0x2F, 0x3E, 0x00, 0xFF};
  Bytes value = {0, 0, 0, static_cast<unsigned char>(data.size())};
  value.insert(value.end(), data.begin(), data.end());
  const std::string dir = tqztest::makeTempDir("xmlhex");
  tqztest::writeFile(dir + "/in.txt", hexOf(data.data(), data.size()) + "\n");
  std::string expected = tqztest::runPython("tests/unit/odbc/oracles/conv_text_oracle.py", {"hex", dir + "/in.txt"});
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  for (std::int16_t cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
    const SQLLEN unit = cType == SQL_C_WCHAR ? 2 : 1;
    // Room for three to six hex digits per piece, so with an even n a piece can fill up in the
    // middle of a byte's pair. No digit may be lost or doubled where the next piece takes over.
    for (SQLLEN n = 4; n <= 7; ++n) {
      COLUMN_INFO host;
      COLUMN_INFO app;
      hostText(host, kXml, 65535, static_cast<std::uint32_t>(data.size()));
      appText(app, cType, cType == SQL_C_WCHAR ? 1202 : 1208);
      const std::vector<Piece> pieces = fetchAll(kXml, cType, value, n * unit, host, app, 4);
      std::string all;
      for (const Piece& p : pieces) {
        EXPECT_TRUE(p.terminated);
        EXPECT_TRUE(p.guardIntact);
        // In the wide form the first byte of each little-endian unit is the hex digit and the
        // second is zero, so stepping by the unit size brings both forms to the same plain text.
        for (std::size_t i = 0; i < p.data.size(); i += static_cast<std::size_t>(unit)) all += p.data[i];
      }
      EXPECT_EQ(all, expected) << "n=" << n;
    }
  }
}

TEST_F(Special, VargraphicFakeIsGraphicTextBehindAByteCount) {
  const std::string text = "Ωμέγα";
  const Bytes utf16 = bytesOf(iconvOf(text, "UTF-8", "UTF-16BE"));
  // The two-byte count in front is in bytes and not in characters: five Greek letters give 10.
  Bytes value = {0, static_cast<unsigned char>(utf16.size())};
  value.insert(value.end(), utf16.begin(), utf16.end());
  COLUMN_INFO host;
  COLUMN_INFO app;
  hostText(host, kVargraphicFake, 1200, static_cast<std::uint32_t>(utf16.size()));
  appText(app, SQL_C_CHAR, 1208);
  Piece p = fetch(kVargraphicFake, SQL_C_CHAR, value, 64, host, app);
  EXPECT_EQ(p.data, text);
  host.bytesReturned = 0;
  appText(app, SQL_C_WCHAR, 1202);
  p = fetch(kVargraphicFake, SQL_C_WCHAR, value, 64, host, app);
  EXPECT_EQ(p.data, iconvOf(text, "UTF-8", "UTF-16LE"));
  host.bytesReturned = 0;
  // Four bytes cannot take the ten of the value, so it is cut with a warning, and the length still
  // tells the full size.
  p = fetch(kVargraphicFake, SQL_C_BINARY, value, 4, host, app);
  EXPECT_EQ(p.states, "01004");
  EXPECT_EQ(p.out, static_cast<SQLLEN>(utf16.size()));
  // An empty value: see the text family's table of empty values.
}

}  // namespace

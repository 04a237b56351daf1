// The XML declaration rewrite: each result decoded by Python's codec and
// parsed by xml.dom.minidom, values built with glibc iconv.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "conv_text_util.hpp"
#include "odbcconv_xmldecl.hpp"
#include "support/test_support.hpp"

namespace {

using odbctest::iconvOf;
using odbctest::installConversionTables;

// Both views of the value are kept because a shorter result leaves old bytes behind it: `bytes`
// stops where the new document ends, `whole` also shows what stands after that point.
struct Rewrite {
  std::string bytes;  // the value after the rewrite (its first `length` bytes)
  std::string whole;  // all n bytes of the value afterwards
  std::uint16_t status = 0;
};

// Runs one rewrite on a private copy of the value, so callers can compare the result with the
// untouched original. The guard byte is not counted in the size handed over, so a write one byte
// past the end changes it. `size` goes to the buffer's constructor and is left at 0 unless a test
// is about capacity.
Rewrite rewrite(const std::string& value, std::uint16_t ccsid, std::uint64_t size = 0) {
  XmlDataBuf buffer(size);
  std::vector<unsigned char> bytes(value.begin(), value.end());
  bytes.push_back(0xEE);  // a guard behind the value
  unsigned char* p = bytes.data();
  buffer.updateXmlDeclaration(p, value.size(), ccsid);
  EXPECT_EQ(bytes.back(), 0xEE) << "wrote past the value";
  Rewrite r;
  r.status = buffer.status;
  r.whole.assign(bytes.begin(), bytes.end() - 1);
  // The buffer's length counts only after a rewrite that took place. With a status set, or with
  // length 0 because there was no declaration to change, the value still has its old size.
  const std::size_t length = buffer.status == 0 && buffer.length > 0 ? buffer.length : value.size();
  r.bytes.assign(reinterpret_cast<const char*>(p), length);
  return r;
}

// Python's reading of each (codec, bytes): "encoding|standalone|root|text".
std::vector<std::string> parsed(const std::vector<std::pair<std::string, std::string>>& values) {
  // The values go to Python through a file with one line each: codec, tab, bytes in hex. Hex keeps
  // tabs, line ends and EBCDIC bytes inside a value from breaking that layout. The answers come
  // back one per line in the same order, so callers match them by index.
  const std::string dir = tqztest::makeTempDir("xmldecl");
  std::ostringstream input;
  for (const auto& v : values) input << v.first << '\t' << odbctest::hexOf(v.second.data(), v.second.size()) << '\n';
  tqztest::writeFile(dir + "/in.txt", input.str());
  std::istringstream python(tqztest::runPython("tests/unit/odbc/oracles/conv_text_oracle.py", {"xml", dir + "/in.txt"}));
  std::vector<std::string> out;
  for (std::string line; std::getline(python, line);) out.push_back(line);
  return out;
}

// The blanks behind some documents are room for a longer name. UTF-8 to QEV037 needs one more
// byte, and UTF-16 to UTF-16BE needs two more characters, four bytes in that encoding. ISO-8859-1
// to QEV500 shrinks and needs none. The 1208 case has a second encoding="x" in the body, which
// must come through as text.
TEST(XmlDeclaration, RewritesTheEncodingOfTheOpeningDeclarationOnly) {
  struct Case {
    std::string utf8;        // the document as written
    const char* charset;     // iconv name the value is converted to
    std::uint16_t ccsid;
    const char* codec;       // Python's codec for the result
    std::string expected;    // minidom's reading of the result
  };
  const std::vector<Case> cases = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x</a> ", "CP037", 37, "cp037", "QEV037||a|x"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a>y</a>  ", "CP037", 37, "cp037",
       "QEV037|yes|a|y"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><r>z</r>", "CP500", 500, "cp500", "QEV500||r|z"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>encoding=\"x\"</a>", "UTF-8", 1208, "utf-8",
       "UTF-8||a|encoding=\"x\""},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>w</a>      ", "UTF-16BE", 1200, "utf-16-be",
       "UTF-16BE||a|w"},
  };
  std::vector<std::pair<std::string, std::string>> results;
  for (const Case& c : cases) {
    const std::string value = iconvOf(c.utf8, "UTF-8", c.charset);
    ASSERT_FALSE(value.empty());
    const Rewrite r = rewrite(value, c.ccsid);
    EXPECT_EQ(r.status, 0u) << c.utf8;
    results.emplace_back(c.codec, r.bytes);
  }
  const std::vector<std::string> got = parsed(results);
  // Must stop the test on a mismatch, since the loop below indexes `got` by case number.
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].utf8;
}

TEST(XmlDeclaration, ALittleEndianMarkBecomesTheBigEndianOneFor1200) {
  // The mark says little endian while the text behind it is big endian, so only the two mark bytes
  // are out of step with CCSID 1200.
  std::string value = "\xFF\xFE" + iconvOf("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>m</a>      ", "UTF-8",
                                          "UTF-16BE");
  const Rewrite r = rewrite(value, 1200);
  EXPECT_EQ(r.status, 0u);
  ASSERT_GE(r.bytes.size(), 2u);
  EXPECT_EQ(r.bytes.substr(0, 2), "\xFE\xFF");
  // Python's utf-16 codec picks the byte order from the mark and drops it, so this parse succeeds
  // only if the new mark agrees with the text.
  const std::vector<std::string> got = parsed({{"utf-16", r.bytes}});
  EXPECT_EQ(got.at(0), "UTF-16BE||a|m");
}

TEST(XmlDeclaration, ValuesWithoutAnEncodingOrADeclarationStayAsTheyAre) {
  const std::string noEncoding = iconvOf("<?xml version=\"1.0\"?><a>encoding=\"x\"</a>", "UTF-8", "CP037");
  Rewrite r = rewrite(noEncoding, 37);
  EXPECT_EQ(r.status, XmlDataBuf::kNoEncoding);
  EXPECT_EQ(r.whole, noEncoding) << "a body encoding=\" is no attribute of the declaration";
  // The value opens with an element, so the later xml marker is not an opening declaration. That
  // counts as nothing to do, status 0, and not as a declaration lacking its encoding.
  const std::string noDeclaration = iconvOf("<a><?xml encoding=\"x\"?></a>", "UTF-8", "CP037");
  r = rewrite(noDeclaration, 37);
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.whole, noDeclaration);
  // A status is the last call's: one object, a value with and one without.
  XmlDataBuf buffer(0);
  // A copy, because the rewrite works in place on the caller's bytes.
  std::string a = noEncoding;
  unsigned char* p = reinterpret_cast<unsigned char*>(a.data());
  buffer.updateXmlDeclaration(p, a.size(), 37);
  EXPECT_EQ(buffer.status, XmlDataBuf::kNoEncoding);
  std::string b = iconvOf("<?xml version=\"1.0\" encoding=\"X\"?><a/>", "UTF-8", "CP037");
  p = reinterpret_cast<unsigned char*>(b.data());
  buffer.updateXmlDeclaration(p, b.size(), 37);
  // Only the old status is ruled out here: X to QEV037 needs five more bytes and no blank follows,
  // so this call need not end with 0.
  EXPECT_NE(buffer.status, XmlDataBuf::kNoEncoding);
}

TEST(XmlDeclaration, ACcsidWithoutANameGetsAnEmptyEncoding) {
  // 1025 (Cyrillic EBCDIC) has no name in the table.
  const std::string value = iconvOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>k</a>", "UTF-8", "CP1025");
  ASSERT_FALSE(value.empty());
  const Rewrite r = rewrite(value, 1025);
  if (r.status == XmlDataBuf::kNoConverter) GTEST_SKIP() << "no converter for CCSID 1025 here";
  EXPECT_EQ(r.status, 0u);
  // Compared as text and not through parsed(), because XML does not allow an empty encoding name
  // and a parser would refuse the document.
  EXPECT_EQ(iconvOf(r.bytes, "CP1025", "UTF-8"), "<?xml version=\"1.0\" encoding=\"\"?><a>k</a>");
}

TEST(XmlDeclaration, ACcsidThatCannotSpellTheMarkersLeavesTheValueAlone) {
  // 290 (Japanese Katakana EBCDIC) has no lower-case letters: no declaration
  // can be written in it, so none is rewritten.
  installConversionTables();
  // Written in capitals so that the conversion to 290 has a character for each letter.
  const std::string value = iconvOf("<?XML VERSION=\"1.0\"?><A>K</A>", "UTF-8", "CP290");
  ASSERT_FALSE(value.empty());
  const Rewrite r = rewrite(value, 290);
  EXPECT_EQ(r.whole, value);
  // The exact status is left open. What matters is that the value is not taken for one whose
  // result failed to fit.
  EXPECT_NE(r.status, XmlDataBuf::kTooLong);
}

TEST(XmlDeclaration, AResultLongerThanTheValueLeavesItUnchanged) {
  // "QEV037" is one character longer than "UTF-8" and no blank is behind the document.
  const std::string value = iconvOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x</a>", "UTF-8", "CP037");
  const Rewrite r = rewrite(value, 37);
  EXPECT_EQ(r.status, XmlDataBuf::kTooLong);
  // The value must be whole again or never touched: a caller that gets kTooLong still holds a
  // usable document.
  EXPECT_EQ(r.whole, value);
  // A shorter name: the result is shorter, the old bytes behind it remain.
  const std::string longer = iconvOf("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>x</a>", "UTF-8", "CP037");
  const Rewrite s = rewrite(longer, 37);
  EXPECT_EQ(s.status, 0u);
  // windows-1252 has 12 characters and QEV037 has 6, so the document ends 6 bytes earlier. The
  // last 6 bytes of the value are still the old ones, which is why a reader must go by the length.
  EXPECT_EQ(s.bytes.size(), longer.size() - 6);
  EXPECT_EQ(s.whole.substr(s.bytes.size()), longer.substr(longer.size() - 6));
}

TEST(XmlDeclaration, TheInlineBufferHolds5120BytesAndALargerOneComesFromTheHeap) {
  XmlDataBuf small(5120);
  EXPECT_EQ(small.data, small.inlineBuffer);
  EXPECT_EQ(small.capacity, 5120u);
  XmlDataBuf large(5121);
  EXPECT_NE(large.data, large.inlineBuffer);
  EXPECT_EQ(large.capacity, 5121u);
  // The source owns heap memory, so a copied pointer would tie two objects to one allocation. The
  // copy has to point at its own inline buffer.
  XmlDataBuf copy(large);
  EXPECT_EQ(copy.data, copy.inlineBuffer) << "a copy starts afresh";
  EXPECT_EQ(copy.length, 0u);

  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>";
  // The 5 stands for the closing tag and one blank. The opening part is 41 bytes, so the body gets
  // 5075 and the total is 41 + 5075 + 5 = 5121. CP037 has one byte per character and keeps that
  // size.
  const std::size_t body = 5121 - doc.size() - 5;
  doc += std::string(body, 'v') + "</a> ";
  ASSERT_EQ(doc.size(), 5121u);
  const std::string value = iconvOf(doc, "UTF-8", "CP037");
  Rewrite r = rewrite(value, 37, 5120);
  EXPECT_EQ(r.status, XmlDataBuf::kTooLong) << "5121 bytes do not fit 5120";
  EXPECT_EQ(r.whole, value);
  // The name grows by one byte and the trailing blank gives it back, so the result is 5121 bytes
  // again and just fits this capacity.
  r = rewrite(value, 37, 5121);
  EXPECT_EQ(r.status, 0u);
  const std::vector<std::string> got = parsed({{"cp037", r.bytes}});
  EXPECT_EQ(got.at(0), "QEV037||a|" + std::string(body, 'v'));
}

}  // namespace

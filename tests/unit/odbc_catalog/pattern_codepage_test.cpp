// Search patterns and identifiers in multi-byte client code pages: the
// name is walked by characters, so a trail byte that equals the backslash,
// an underscore or a small letter stays part of its character; the same for
// the double-byte characters of host text whose escape bytes are rewritten.
// The byte forms come from Python's codecs and glibc iconv, not from the
// driver's converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "odbccat.hpp"
#include "support/test_support.hpp"

namespace {

using odbccat::adjustForSearchPattern;
constexpr std::uint8_t kEscChar = szbufSQLCat::kEscapeChar, kWild = szbufSQLCat::kWildcard,
                       kEsc = szbufSQLCat::kEscape, kAll = szbufSQLCat::kMatchAll;

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The texts (UTF-8) in the codec's bytes, in order.
std::vector<std::string> encode(const char* codec, const std::vector<std::string>& texts) {
  std::vector<std::string> args{codec};
  args.insert(args.end(), texts.begin(), texts.end());
  std::istringstream lines(tqztest::runPython("tests/unit/odbc_catalog/codepage_oracle.py", args));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(fromHex(line));
  EXPECT_EQ(out.size(), texts.size()) << codec;
  return out;
}

struct CodePage {
  std::uint32_t ccsid;
  const char* codec;
};

TEST(SearchPatternCodePage, TheFixtureHoldsTrailBytesThatLookLikeSyntax) {
  // Without these byte forms the cases below would not show the fault.
  const auto sjis = encode("cp932", {u8"表", u8"ソ", u8"不"});
  EXPECT_EQ(sjis[0], "\x95\x5C");
  EXPECT_EQ(sjis[1], "\x83\x5C");
  EXPECT_EQ(sjis[2], "\x95\x73");
  EXPECT_EQ(encode("shift_jis", {u8"表"})[0], "\x95\x5C");
  EXPECT_EQ(encode("cp950", {u8"許"})[0], "\xB3\x5C");
}

TEST(SearchPatternCodePage, MultiByteCharactersAreNeverEscapesOrWildcards) {
  const struct {
    const char* in;  // UTF-8
    bool unescape, strip;
    const char* text;  // UTF-8
    std::uint8_t flags;
  } cases[] = {
      {u8"表", true, true, u8"表", 0},                      // its 0x5C trail byte escapes nothing
      {u8"表_", true, true, u8"表_", kWild},                // the _ after it is a wildcard
      {u8"表%", true, true, u8"表%", kWild},
      {u8"ソ\\_1", true, true, u8"ソ_1", 0},                // only the real escape counts and goes
      {u8"表\\%表", true, true, u8"表%表", 0},              // escaped wildcard between DBCS characters
      {u8"表\\%%", true, true, u8"表\\%%", kEsc | kWild},
      {u8"P\\_表%", false, true, u8"P\\_表%", kEsc | kWild | kEscChar},
      {u8"%%表%%", true, true, u8"%表%", kWild},
      {u8"表\\表", true, true, u8"表\\表", kEscChar},       // a real escape before no wildcard
      {u8"\"表ソ\"", true, true, u8"表ソ", 0},              // quotes stripped around DBCS text
      {u8"  \"表_\"  ", true, false, u8"\"表_\"", 0},
      {u8"ｱ_ｲ", true, true, u8"ｱ_ｲ", kWild},                // half-width katakana: single bytes
      {u8"%", true, true, u8"%", kWild | kAll},
  };
  const CodePage pages[] = {{932, "cp932"}, {943, "shift_jis"}, {1208, "utf-8"}};
  for (const CodePage& page : pages) {
    for (const auto& c : cases) {
      const auto bytes = encode(page.codec, {c.in, c.text});
      szbufSQLCat out;
      adjustForSearchPattern(bytes[0].data(), bytes[0].size(), out, 256, '\\', c.unescape, c.strip, page.ccsid);
      EXPECT_EQ(out.text, bytes[1]) << page.ccsid << " " << c.in;
      EXPECT_EQ(out.flags, c.flags) << page.ccsid << " " << c.in;
    }
  }
}

TEST(SearchPatternCodePage, OtherDoubleByteAndUnicodePagesWalkCharactersToo) {
  const struct {
    std::uint32_t ccsid;
    const char* codec;
    const char* in;
    const char* text;
    std::uint8_t flags;
  } cases[] = {
      {950, "cp950", u8"許%", u8"許%", kWild},
      {950, "cp950", u8"許\\_A", u8"許_A", 0},
      {936, "gbk", u8"表\\_中", u8"表_中", 0},
      {949, "cp949", u8"한\\%글%", u8"한\\%글%", kEsc | kWild},
      {1392, "gb18030", u8"\U00020000\\_x", u8"\U00020000_x", 0},  // a four-byte character
      {1208, "utf-8", u8"日本\\_x", u8"日本_x", 0},
      {1208, "utf-8", u8"\U0001F600%", u8"\U0001F600%", kWild},
  };
  for (const auto& c : cases) {
    const auto bytes = encode(c.codec, {c.in, c.text});
    szbufSQLCat out;
    adjustForSearchPattern(bytes[0].data(), bytes[0].size(), out, 256, '\\', true, true, c.ccsid);
    EXPECT_EQ(out.text, bytes[1]) << c.ccsid << " " << c.in;
    EXPECT_EQ(out.flags, c.flags) << c.ccsid << " " << c.in;
  }
}

TEST(SearchPatternCodePage, TheMaximumNeverCutsACharacterInTwo) {
  const auto bytes = encode("cp932", {u8"ab表c", u8"\"ab表\""});
  szbufSQLCat out;
  adjustForSearchPattern(bytes[0].data(), bytes[0].size(), out, 3, '\\', true, true, 932);
  EXPECT_EQ(out.text, "ab");
  adjustForSearchPattern(bytes[0].data(), bytes[0].size(), out, 4, '\\', true, true, 932);
  EXPECT_EQ(out.text, bytes[0].substr(0, 4));
  // The quoted form: its end is found on a character boundary too.
  adjustForSearchPattern(bytes[1].data(), bytes[1].size(), out, 4, '\\', true, true, 932);
  EXPECT_EQ(out.text, "\"ab");
  // A lead byte whose trail byte lies past the length counts alone, and
  // nothing past the length is read.
  const char cut[] = {'A', '\x95', '\x5C'};
  adjustForSearchPattern(cut, 2, out, 256, '\\', true, true, 932);
  EXPECT_EQ(out.text, std::string("A\x95"));
  EXPECT_EQ(out.flags, 0);
}

TEST(IdentifierCodePage, OnlySingleByteLettersAreUpperCased) {
  const auto bytes = encode("cp932", {u8" 不a表 ", u8"不A表", u8"\"不a\"", u8"不a"});
  std::string out;
  odbccat::VerifyIDArg(bytes[0].data(), bytes[0].size(), out, 932);
  EXPECT_EQ(out, bytes[1]);  // 0x73, the trail byte of the first character, is no 's'
  odbccat::VerifyIDArg(bytes[2].data(), bytes[2].size(), out, 932);
  EXPECT_EQ(out, bytes[3]);
  const auto utf8 = encode("utf-8", {u8"ß表x"});
  odbccat::VerifyIDArg(utf8[0].data(), utf8[0].size(), out, 1208);
  EXPECT_EQ(out, encode("utf-8", {u8"ß表X"})[0]);
}

TEST(ClientCharacters, LengthsFollowTheCodePage) {
  const struct {
    std::uint32_t ccsid;
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {932, "\x95\x5C", 2},   {932, "\xB1\x5C", 1},      {932, "\x81\x25", 1},  // a % is no trail byte
      {932, "\x95", 1},       {37, "\x95\x5C", 1},       {819, "\xE9", 1},
      {1208, "\xE8\xA1\xA8", 3}, {1208, "\xE8\x5C\x5C", 1}, {1208, "\xC3", 1},
      {1392, "\x95\x33\x82\x36", 4}, {1392, "\x95\x33\x5C", 1}, {949, "\xC7\xD1", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(odbccat::clientCharBytes(c.ccsid, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                       c.bytes.size()),
              c.length)
        << c.ccsid;
  }
}

}  // namespace

namespace {

// Host text of a CCSID as a text parameter: LL, CP, CCSID, length, text.
std::vector<unsigned char> hostParam(std::uint16_t ccsid, const std::string& text) {
  std::vector<unsigned char> p(10 + text.size());
  const std::size_t ll = p.size();
  p[0] = static_cast<unsigned char>(ll >> 24);
  p[1] = static_cast<unsigned char>(ll >> 16);
  p[2] = static_cast<unsigned char>(ll >> 8);
  p[3] = static_cast<unsigned char>(ll);
  p[4] = 0x38;
  p[5] = 0x02;
  p[6] = static_cast<unsigned char>(ccsid >> 8);
  p[7] = static_cast<unsigned char>(ccsid);
  p[8] = static_cast<unsigned char>(text.size() >> 8);
  p[9] = static_cast<unsigned char>(text.size());
  std::copy(text.begin(), text.end(), p.begin() + 10);
  return p;
}

TEST(HostEscapeBytes, DoubleByteCharactersBetweenShiftsAreLeftAlone) {
  // glibc iconv's CCSID 933 form of two hanja whose bytes run E0 6C across the pair
  // boundary: the trail byte of the first looks like an escape before '%'.
  int status = 0;
  const std::string hex =
      tqztest::runCommand("printf '\\345\\204\\211\\347\\277\\225' | iconv -f UTF-8 -t CP933 | od -An -tx1", &status);
  ASSERT_EQ(status, 0);
  std::string dbcs;
  std::istringstream bytes(hex);
  for (std::string b; bytes >> b;) dbcs += static_cast<char>(std::stoi(b, nullptr, 16));
  ASSERT_EQ(dbcs, std::string("\x0E\x50\xE0\x6C\x41\x0F", 6));
  // An escaped underscore after them: only that escape is rewritten.
  auto p = hostParam(933, dbcs + std::string("\xE0\x6D\x6C", 3));
  odbccat::replaceBackSlash(p.data(), p.size());
  EXPECT_EQ(std::string(p.begin() + 10, p.end()), dbcs + std::string("\xB2\x6D\x6C", 3));
  // A shift-out without its shift-in keeps the rest double-byte.
  p = hostParam(939, std::string("\xB2\x6C\x0E\x41\xB2\x6C\x41", 7));
  odbccat::replaceBackSlash(p.data(), p.size());
  EXPECT_EQ(std::string(p.begin() + 10, p.end()), std::string("\xE0\x6C\x0E\x41\xB2\x6C\x41", 7));
}

}  // namespace

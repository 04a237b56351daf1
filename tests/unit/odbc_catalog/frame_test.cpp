// The catalog call frame without a host: pattern and identifier
// preparation, argument lengths, the escape-byte rewrite, delimited names,
// the type table and the SQL fragments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "odbccat.hpp"

namespace {

using odbccat::adjustForSearchPattern;
// Two of these bits concern the escape character and are easy to mix up. In the rows below kEsc
// goes with text that keeps an escape in front of a wildcard, while kEscChar goes with an escape
// before an ordinary character or with unescape switched off.
constexpr std::uint8_t kEscChar = szbufSQLCat::kEscapeChar, kWild = szbufSQLCat::kWildcard,
                       kEsc = szbufSQLCat::kEscape, kAll = szbufSQLCat::kMatchAll;

// Flags are compared for equality, so a row also pins the bits that must stay clear. An escape can
// go only when no live wildcard is left: TAB\_1 becomes the plain name TAB_1 with flags 0, but
// TAB\_% keeps its backslash, because without it the underscore would match any character beside
// the live %.
TEST(SearchPattern, NamesArePreparedAsTheHostMatchesThem) {
  const struct {
    const char* in;
    bool unescape, strip;
    const char* text;
    std::uint8_t flags;
  } cases[] = {
      {"TAB\\_1", true, true, "TAB_1", 0},                   // escaped wildcard only: a plain name
      {"TAB\\_%", true, true, "TAB\\_%", kEsc | kWild},     // keeps its escape, gets the flags
      {"%%%", true, true, "%", kWild | kAll},               // a run of % is one
      {"A%", true, true, "A%", kWild},
      {"A\\%%", true, true, "A\\%%", kEsc | kWild},         // an escaped % is not part of a run
      {"\"MyTab\"", true, true, "MyTab", 0},                // quotes stripped, case kept
      {"\"MyTab\"", true, false, "\"MyTab\"", 0},           // kept where the function keeps them
      {"  \"A_B\"  ", true, true, "A_B", 0},                // quoted: no wildcard
      {"A\\B", true, true, "A\\B", kEscChar},               // an escape before no wildcard
      {"P\\_%", false, true, "P\\_%", kEsc | kWild | kEscChar},  // procedures keep the count
      {"", true, true, "", 0},
      {"myTab", true, true, "myTab", 0},                    // nothing is upper-cased
  };
  for (const auto& c : cases) {
    szbufSQLCat out;
    adjustForSearchPattern(c.in, std::strlen(c.in), out, 256, '\\', c.unescape, c.strip);
    EXPECT_EQ(out.text, c.text) << c.in;
    EXPECT_EQ(out.flags, c.flags) << c.in;
  }
}

// The bound is whichever is smaller, the length or the maximum. The source has no terminator, so a
// scan for one would run off the array.
TEST(SearchPattern, ReadsNoFurtherThanTheLengthOrTheMaximum) {
  const char source[] = {'A', 'B', 'C', 'D'};  // not terminated
  szbufSQLCat out;
  adjustForSearchPattern(source, 2, out, 256, '\\', true, true);
  EXPECT_EQ(out.text, "AB");
  // Now the maximum of 3 is below the length of 4. The same out is used again, so the call must
  // replace the earlier "AB" and not append to it.
  adjustForSearchPattern(source, 4, out, 3, '\\', true, true);
  EXPECT_EQ(out.text, "ABC");
  const char quoted[] = {'"', 'X', '"', ' ', '"'};
  // Length 3 ends at the second quote. The blank and the third quote behind it lie outside the
  // argument and must not be taken for its closing quote.
  adjustForSearchPattern(quoted, 3, out, 256, '\\', true, true);
  EXPECT_EQ(out.text, "X");
}

// Unlike the search patterns above, an unquoted identifier is upper-cased. A quoted one loses its
// outer quotes and keeps its case, a doubled quote inside stays doubled, and a lone quote has no
// partner and comes back as it is.
TEST(Identifier, BlanksQuotesAndCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"  myTab  ", "MYTAB"}, {"\"myTab\"", "myTab"}, {" \"a\"\"b\" ", "a\"\"b"},
               {"     ", ""},          {"", ""},               {"\"", "\""}};
  for (const auto& c : cases) {
    std::string out;
    odbccat::VerifyIDArg(c.in, std::strlen(c.in), out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(ArgumentLength, NegativeLengthsOtherThanNtsAreRefusedUnread) {
  // 7 is none of the expected lengths, so an out that was never written cannot pass.
  long out = 7;
  EXPECT_TRUE(odbccat::argumentLength(L"ABC", SQL_NTS, out));
  EXPECT_EQ(out, 3);
  // A null pointer settles the matter before the length is judged: even -5 is accepted and gives
  // 0.
  EXPECT_TRUE(odbccat::argumentLength(nullptr, -5, out));
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(odbccat::argumentLength(L"ABC", 2, out));
  EXPECT_EQ(out, 2);
  // A pointer that must not be read: a refused length never touches it.
  const wchar_t* poison = reinterpret_cast<const wchar_t*>(16);
  // The list steps over -3, which is SQL_NTS and would have the function count characters at the
  // poison address.
  for (long bad : {-1L, -2L, -4L, -100L}) {
    EXPECT_FALSE(odbccat::argumentLength(poison, bad, out)) << bad;
  }
}

// Builds a parameter with a 10-byte head: total length in bytes 0 to 3, 0x3802 in 4 and 5, the
// CCSID in 6 and 7, the text length in 8 and 9, high byte first. CCSID 939 is stored as 03 AB.
// Only the low byte of each length is filled in, so the text may have at most 245 bytes.
std::vector<unsigned char> textParam(std::uint16_t ccsid, std::vector<unsigned char> text) {
  const unsigned char head[] = {0, 0, 0, static_cast<unsigned char>(10 + text.size()), 0x38, 0x02,
                                static_cast<unsigned char>(ccsid >> 8), static_cast<unsigned char>(ccsid),
                                0, static_cast<unsigned char>(text.size())};
  std::vector<unsigned char> p(sizeof head + text.size());
  // The inner copy returns the position just behind the head, which is where the outer one puts
  // the text.
  std::copy(text.begin(), text.end(), std::copy(std::begin(head), std::end(head), p.begin()));
  return p;
}

// An escape byte changes only when the next byte is an EBCDIC wildcard, 0x6C for % or 0x6D for _.
// In the first row the B2 before 6C and the one before 6D become E0, while the B2 before C2 stays.
// Under CCSID 37 nothing changes.
TEST(ReplaceBackSlash, EscapeBytesFollowTheHostCcsid) {
  const struct {
    std::uint16_t ccsid;
    std::vector<unsigned char> in, out;
  } cases[] = {
      {939, {0xC1, 0xB2, 0x6C, 0xB2, 0xC2, 0xB2, 0x6D}, {0xC1, 0xE0, 0x6C, 0xB2, 0xC2, 0xE0, 0x6D}},
      {933, {0xE0, 0x6C, 0xE0}, {0xB2, 0x6C, 0xE0}},
      {930, {0x5B, 0x6D, 0x5B, 0xC1}, {0xB2, 0x6D, 0x5B, 0xC1}},
      {37, {0xE0, 0x6C}, {0xE0, 0x6C}},
      {939, {0xB2}, {0xB2}},  // the last byte has no follower
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> p = textParam(c.ccsid, c.in);
    odbccat::replaceBackSlash(p.data(), p.size());
    EXPECT_EQ(std::vector<unsigned char>(p.begin() + 10, p.end()), c.out) << c.ccsid;
  }
  // A length beyond the parameter is held to it.
  std::vector<unsigned char> p = textParam(939, {0xB2, 0x6C});
  // Byte 9 is the low byte of the text length. It now claims 200 although the vector holds 12
  // bytes, 2 of them text.
  p[9] = 200;
  odbccat::replaceBackSlash(p.data(), p.size());
  // The escape inside the real bytes is still rewritten, so an overlong length does not make the
  // call skip the parameter.
  EXPECT_EQ(p[10], 0xE0);
}

TEST(DelimitedNames, EveryCharacterIsLookedAt) {
  // EBCDIC (CCSID 37): A B c, M y T a b, M Y T A B, A B C lower c last.
  const unsigned char abc[] = {0xC1, 0xC2, 0x83};
  EXPECT_TRUE(odbccat::needsDelimiters(abc, 3));  // 'ABc': only the last character is lower case
  // MYTAB_1$ in EBCDIC: underscore, digit and dollar sign need no delimiters either.
  const unsigned char upper[] = {0xD4, 0xE8, 0xE3, 0xC1, 0xC2, 0x6D, 0xF1, 0x5B};
  EXPECT_FALSE(odbccat::needsDelimiters(upper, sizeof upper));
  const unsigned char one[] = {0x81};
  EXPECT_TRUE(odbccat::needsDelimiters(one, 1));

  unsigned char cell[130];
  std::memset(cell, 0x40, sizeof cell);
  const unsigned char padded[] = {0xC1, 0xC2, 0x83, 0x40, 0x40};
  // Trailing blanks are dropped before the quotes (0x7F) go round the name: 3 name bytes and 2
  // quotes make 5, with the closing quote at index 4.
  ASSERT_EQ(odbccat::delimitName(padded, sizeof padded, cell, sizeof cell), 5u);
  EXPECT_EQ(cell[0], 0x7F);
  EXPECT_EQ(cell[4], 0x7F);
  std::memset(cell, 0x40, sizeof cell);
  // A name that already has its quotes is not wrapped a second time, although 0x81 is lower case.
  const unsigned char already[] = {0x7F, 0x81, 0x7F};
  EXPECT_EQ(odbccat::delimitName(already, 3, cell, sizeof cell), 3u);
  const unsigned char blanks[] = {0x40, 0x40};
  EXPECT_EQ(odbccat::delimitName(blanks, 2, cell, sizeof cell), 0u);

  // The name moves left in place and blanks fill the two freed bytes, so the field keeps its
  // width; the comparison covers all 8 bytes.
  unsigned char stored[8] = {0x7F, 0x81, 0x82, 0x7F, 0x40, 0x40, 0x40, 0x40};
  odbccat::removeDelimiters(stored, sizeof stored);
  const unsigned char want[8] = {0x81, 0x82, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  EXPECT_EQ(std::memcmp(stored, want, 8), 0);
}

// Decodes a cell made of a two-byte big-endian length in bytes and then four-byte characters, so
// CHAR has length 16. The characters start at offset 2, where a wchar_t may be misaligned, hence
// memcpy. It relies on wchar_t being four bytes wide.
std::wstring typeNameOf(const unsigned char* cell) {
  std::wstring out;
  const std::size_t n = static_cast<std::size_t>(cell[0] << 8 | cell[1]);
  for (std::size_t i = 0; i < n; i += 4) {
    wchar_t c = 0;
    std::memcpy(&c, cell + 2 + i, 4);
    out += c;
  }
  return out;
}

// Type names as the host sends them (EBCDIC through the test's own table).
std::vector<unsigned char> ebcdic(const std::string& s, std::size_t width) {
  // The blanks pad short names, and longer ones are cut: DOUBLE-BYTE CHAR LARGE has 22 characters
  // and arrives as DOUBLE-BYTE CHAR L at width 18.
  std::vector<unsigned char> out(width, 0x40);
  for (std::size_t i = 0; i < s.size() && i < width; ++i) {
    const char c = s[i];
    // EBCDIC letters lie in three separate runs, so each needs its own base. Digits, lower case
    // and other signs fall through to a blank; a row that uses them needs a new branch.
    out[i] = c >= 'A' && c <= 'I' ? 0xC1 + (c - 'A') : c >= 'J' && c <= 'R' ? 0xD1 + (c - 'J')
           : c >= 'S' && c <= 'Z' ? 0xE2 + (c - 'S') : c == '-' ? 0x60 : 0x40;
  }
  return out;
}

// FLOAT shows how precision chooses: 24 is named REAL and 53 DOUBLE, while 10 and 30 stay FLOAT
// but land in rows 26 and 27. With translate at 1, CCSID 65535 no longer yields FOR BIT DATA, and
// CLOB 1208 shows its CCSID only with reportTypes at 2.
TEST(TypeTable, HostNamesCcsidsAndPrecisionsMapToOdbcTypes) {
  const struct {
    const char* host;
    std::uint32_t ccsid;
    std::int32_t precision;
    std::uint16_t translate, reportTypes;
    std::size_t row;
    const wchar_t* name;
  } cases[] = {
      {"DECIMAL", 0, 10, 0, 0, 19, L"DECIMAL"},
      {"FLOAT", 0, 53, 0, 0, 27, L"DOUBLE"},
      {"FLOAT", 0, 24, 0, 0, 26, L"REAL"},
      {"FLOAT", 0, 30, 0, 0, 27, L"FLOAT"},
      {"FLOAT", 0, 10, 0, 0, 26, L"FLOAT"},
      {"CHAR", 65535, 8, 0, 0, 41, L"CHAR() FOR BIT DATA"},
      {"CHAR", 65535, 8, 1, 0, 0, L"CHAR"},
      {"VARCHAR", 65535, 8, 1, 0, 2, L"VARCHAR"},
      {"GRAPHIC", 13488, 5, 0, 0, 43, L"GRAPHIC() CCSID 13488"},
      {"VARG", 1200, 5, 0, 0, 47, L"VARGRAPHIC() CCSID 1200"},
      {"CLOB", 1208, 5, 0, 2, 51, L"CLOB() CCSID 1208"},
      {"CLOB", 1208, 5, 0, 0, 11, L"CLOB"},
      {"BLOB", 65535, 5, 1, 0, 11, L"CLOB"},
      {"TIMESTMP", 0, 26, 0, 0, 31, L"TIMESTAMP"},
      {"WIDGET", 0, 0, 0, 0, 40, L"UNKNOWN"},
      {"DOUBLE-BYTE CHAR LARGE", 0, 0, 0, 0, 15, L"DBCLOB"},
  };
  for (const auto& c : cases) {
    // The cell is left unset, so the function itself must write both the length and the
    // characters.
    unsigned char cell[odbccat::kTypeNameCell];
    const std::vector<unsigned char> name = ebcdic(c.host, 18);
    const std::size_t row = odbccat::calculateIndexAndFillInTypeName(name.data(), 13, c.ccsid, cell, c.precision,
                                                                     c.translate, c.reportTypes);
    EXPECT_EQ(row, c.row) << c.host << " " << c.ccsid;
    EXPECT_EQ(typeNameOf(cell), c.name) << c.host;
  }
}

TEST(CatalogSql, NamesAlwaysGoAsMarkers) {
  szbufSQLCat name;
  // Pasted into a quoted literal, this name would close it and add a condition of its own.
  name.text = "x' OR '1'='1";
  name.flags = szbufSQLCat::kPattern | szbufSQLCat::kWildcard;
  odbccat::CatalogSql sql;
  sql.text = L"SELECT * FROM " + odbccat::viewName(1, L"SYSTABLES") + L" WHERE ";
  odbccat::appendNameCondition(sql, L"TABLE_NAME", name, false, true);
  EXPECT_EQ(sql.text, L"SELECT * FROM QSYS2/SYSTABLES WHERE TABLE_NAME LIKE ? ESCAPE '\\' ");
  ASSERT_EQ(sql.markers.size(), 1u);
  EXPECT_EQ(sql.markers[0].value, name.text);
  EXPECT_EQ(sql.markers[0].columnSize, 128u);
  // This second condition joins the same statement, so back() is its marker. With the two switches
  // reversed the column size is 130 instead of 128.
  odbccat::appendNameCondition(sql, L" AND TABLE_SCHEMA", name, true, false);
  EXPECT_EQ(sql.markers.back().columnSize, 130u);
  EXPECT_EQ(sql.text.find(L"OR '1'"), std::wstring::npos);
}

}  // namespace

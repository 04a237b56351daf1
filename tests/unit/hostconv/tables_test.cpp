// The translation tables against glibc iconv and their own rules.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <string>

#include "hostconv/helpers/tables.hpp"

using namespace tqz::hostconv;

namespace {

// Checks the translation tables entry by entry over their whole index range. The two code page
// tables are held against glibc: this helper converts the bytes 0 to 255 in order, so position b
// of its result is the translation of byte b. It returns an empty string when iconv lacks the code
// set or cannot convert all the bytes, so callers must assert a length of 256 before indexing. The
// remaining tables are checked against rules written out in the tests.
std::string iconvAll(const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  char in[256];
  for (int i = 0; i < 256; ++i) in[i] = static_cast<char>(i);
  char out[256];
  char* ip = in;
  char* op = out;
  size_t il = sizeof in, ol = sizeof out;
  const size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || il != 0) return {};
  return std::string(out, static_cast<size_t>(op - out));
}

TEST(TranslationTables, E2AIsCodePage277ToLatin1AsGlibcHasIt) {
  const std::string expected = iconvAll("EBCDIC-CP-DK", "ISO-8859-1");
  ASSERT_EQ(expected.size(), 256u) << "glibc iconv lacks EBCDIC-CP-DK";
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(E2A[b], static_cast<unsigned char>(expected[b])) << "EBCDIC byte " << b;
  // It is not code page 37: the two differ at the national positions.
  const std::string cp37 = iconvAll("CP037", "ISO-8859-1");
  ASSERT_EQ(cp37.size(), 256u);
  int differ = 0;
  // Each comparison adds 0 or 1, so the sum is the number of bytes the two code pages translate
  // differently.
  for (int b = 0; b < 256; ++b) differ += E2A[b] != static_cast<unsigned char>(cp37[b]);
  EXPECT_EQ(differ, 22);
}

TEST(TranslationTables, A2EIsTheInverseOfE2A) {
  const std::string expected = iconvAll("ISO-8859-1", "EBCDIC-CP-DK");
  ASSERT_EQ(expected.size(), 256u);
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(A2E[a], static_cast<unsigned char>(expected[a])) << a;
    // Round trips in both directions prove the tables are one-to-one, so no two bytes share a
    // translation.
    EXPECT_EQ(E2A[A2E[a]], a);
    EXPECT_EQ(A2E[E2A[a]], a);
  }
}

TEST(TranslationTables, HexDigitValuesIncludeEbcdicDigits) {
  for (int b = 0; b < 256; ++b) {
    // 0xFF marks a byte that is no hex digit. The ranges below do not overlap, so at most one
    // replaces it: 'C' gives 12, and both 0xF7 and 0xB7 give 7. EBCDIC letters are not included.
    int want = 0xFF;
    if (b >= '0' && b <= '9') want = b - '0';
    if (b >= 'A' && b <= 'F') want = b - 'A' + 10;
    if (b >= 'a' && b <= 'f') want = b - 'a' + 10;
    if (b >= 0xF0 && b <= 0xF9) want = b - 0xF0;
    if (b >= 0xB0 && b <= 0xB9) want = b - 0xB0;
    EXPECT_EQ(A2X[b], want) << b;
  }
  for (int b = 0; b < 256; ++b) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    EXPECT_EQ(std::string(hexAsciiTable[b].data(), 2), text);
    // The high half of b runs through all 16 digits, so X2A is fully covered: 0xB7 prints as "B7"
    // and X2A[11] must be 'B'.
    EXPECT_EQ(X2A[b >> 4], text[0]);
  }
}

TEST(TranslationTables, NumericLiteralCharactersAreExactlyTheDocumentedOnes) {
  const std::string allowed = "\t +,-.0123456789Ee";
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(isValidNumericLiteralChar[b] != 0, b != 0 && allowed.find(static_cast<char>(b)) != std::string::npos)
        << b;
}

TEST(TranslationTables, DigitWeights) {
  for (unsigned d = 0; d < 10; ++d) {
    EXPECT_EQ(times10[d], d * 10);
    EXPECT_EQ(times100000[d], d * 100000);
  }
}

}  // namespace

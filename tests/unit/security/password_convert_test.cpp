#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "security/password_convert.hpp"
#include "support/test_support.hpp"

namespace {

// The table, rebuilt in Python from its rules, against ours for all 256 bytes.
TEST(AsciiToEbcdic, TableMatchesAnIndependentModel) {
  const char* script = R"PY(
t=[0xff]*256
t[0]=0;t[0x15]=0x7c;t[0x20]=0x40;t[0x23]=0x7b;t[0x24]=0x5b;t[0x40]=0x7c;t[0x5c]=0x5b;t[0x5f]=0x6d;t[0x60]=0x79;t[0xfd]=0xc9
for i in range(10): t[0x30+i]=0xf0+i
for i in range(9): t[0x41+i]=t[0x61+i]=0xc1+i; t[0x4a+i]=t[0x6a+i]=0xd1+i
for i in range(8): t[0x53+i]=t[0x73+i]=0xe2+i
for c in [0x84,0x8E,0x91,0x92,0x9C,0xA3,0xA4,0xA5,0xAF,0xBF,0xC4,0xC6,0xD1,0xE4,0xE6,0xF1]: t[c]=0x7b
for c in [0x85,0x94,0x99,0xA7,0xA8,0xB8,0xC0,0xD0,0xD6,0xD8,0xDE,0xE0,0xED,0xF0,0xF6,0xF8,0xFE]: t[c]=0x7c
for c in [0x86,0x8F,0x9D,0xC5,0xDD,0xE5]: t[c]=0x5b
print(bytes(t).hex())
)PY";
  const std::string dir = tqztest::makeTempDir("py");
  tqztest::writeFile(dir + "/t.py", script);
  std::string expected = tqztest::runCommand("/usr/bin/python3 " + dir + "/t.py", nullptr);
  unsigned char all[256], out[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  convert_A2E(all, 256, out, 256, false);
  static const char d[] = "0123456789abcdef";
  std::string got;
  for (unsigned char b : out) {
    got += d[b >> 4];
    got += d[b & 15];
  }
  EXPECT_EQ(got + "\n", expected);
  // Upper-case EBCDIC letters for both cases, as the host's cp037 spells them.
  std::string upper = tqztest::runCommand("/usr/bin/python3 -c \"print('USER01'.encode('cp037').hex())\"", nullptr);
  unsigned char u[6];
  convert_A2E(reinterpret_cast<const unsigned char*>("user01"), 6, u, 6, false);
  std::string uhex;
  for (unsigned char b : u) {
    uhex += d[b >> 4];
    uhex += d[b & 15];
  }
  EXPECT_EQ(uhex + "\n", upper);
}

TEST(AsciiToEbcdic, TargetIsClearedCutAndPadded) {
  unsigned char t[10];
  std::memset(t, 0xAA, sizeof t);
  convert_A2E(reinterpret_cast<const unsigned char*>("AB"), 2, t, 10, true);
  EXPECT_EQ(t[0], 0xC1);
  EXPECT_EQ(t[1], 0xC2);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(t[i], 0x40);
  std::memset(t, 0xAA, sizeof t);
  convert_A2E(reinterpret_cast<const unsigned char*>("ABCDEFGHIJKLM"), 13, t, 4, true);
  EXPECT_EQ(t[3], 0xC4);
  EXPECT_EQ(t[4], 0xAA);  // nothing past the target size
  convert_A2E(reinterpret_cast<const unsigned char*>("AB"), 2, t, 4, false);
  EXPECT_EQ(t[2], 0);
  EXPECT_EQ(t[3], 0);
}

TEST(PasswordWidening, NullGivesEmpty) {
  EXPECT_EQ(A2W_password(nullptr), L"");
  EXPECT_EQ(A2W_password("Secret1"), L"Secret1");
}

}  // namespace

namespace {

std::string hexOf(const unsigned char* b, std::size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += d[b[i] >> 4];
    out += d[b[i] & 15];
  }
  return out;
}

// The reverse table from its rules, and, for every byte it maps, the host's
// code page 37 as Python knows it.
TEST(EbcdicToAscii, TableMatchesAnIndependentModelAndCodePage37) {
  const char* script = R"PY(
t=[0xff]*256
t[0]=0;t[0x40]=0x20;t[0x5b]=ord('$');t[0x61]=ord('/');t[0x6d]=ord('_');t[0x79]=ord('`');t[0x7b]=ord('#');t[0x7c]=ord('@');t[0xe0]=ord('\\')
for i in range(9): t[0x81+i]=ord('a')+i; t[0x91+i]=ord('j')+i; t[0xc1+i]=ord('A')+i; t[0xd1+i]=ord('J')+i
for i in range(8): t[0xa2+i]=ord('s')+i; t[0xe2+i]=ord('S')+i
for i in range(10): t[0xf0+i]=ord('0')+i
print(bytes(t).hex())
print(''.join('%02x' % ord(bytes([b]).decode('cp037')) if t[b] != 0xff else 'ff' for b in range(256)))
)PY";
  const std::string dir = tqztest::makeTempDir("py");
  tqztest::writeFile(dir + "/t.py", script);
  const std::string expected = tqztest::runCommand("/usr/bin/python3 " + dir + "/t.py", nullptr);
  unsigned char all[256], out[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  convert_E2A(all, 256, out, 256, false, false);
  const std::string ours = hexOf(out, 256);
  EXPECT_EQ(ours + "\n" + ours + "\n", expected);
}

TEST(EbcdicToAscii, PaddingAndCuttingAtTheFirstBlank) {
  // "USER1" and five EBCDIC blanks, as a reply's 10-character field carries it.
  const unsigned char field[] = {0xE4, 0xE2, 0xC5, 0xD9, 0xF1, 0x40, 0x40, 0x40, 0x40, 0x40};
  unsigned char t[11];
  std::memset(t, 0xAA, sizeof t);
  convert_E2A(field, 10, t, 11, false, true);
  EXPECT_STREQ(reinterpret_cast<char*>(t), "USER1");
  // Ten characters without a blank keep all ten and the terminator.
  const unsigned char ten[] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1};
  convert_E2A(ten, 10, t, 11, false, true);
  EXPECT_STREQ(reinterpret_cast<char*>(t), "ABCDEFGHIJ");
  // Eleven or more are cut to ten so that the terminator stays.
  const unsigned char eleven[] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3};
  std::memset(t, 0xAA, sizeof t);
  convert_E2A(eleven, 12, t, 11, false, true);
  EXPECT_STREQ(reinterpret_cast<char*>(t), "ABCDEFGHIJ");
  // Padding fills with ASCII blanks; without cutting they stay.
  unsigned char p[6];
  convert_E2A(field, 2, p, 6, true, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 6), "US    ");
  convert_E2A(field, 2, p, 6, true, true);
  EXPECT_STREQ(reinterpret_cast<char*>(p), "US");
  convert_E2A(nullptr, 4, p, 6, false, false);
  EXPECT_EQ(hexOf(p, 6), "000000000000");
}

// A user ID of one to nine characters that starts with a digit gets a Q in
// front; the simulated host's rule answers the same table.
TEST(LeadingDigit, OneToNineCharactersStartingWithADigitGetAQ) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {{"12345", "Q12345"},           {"1", "Q1"},       {"123456789", "Q123456789"},
               {"1234567890", "1234567890"},  {"12345678901", "12345678901"},
               {"A1234", "A1234"},            {"", ""},          {"9abc", "Q9abc"},
               {" 1", " 1"},                  {"Q1", "Q1"}};
  std::string script = "import sys\nsys.path.insert(0,'" + tqztest::sourceDir() +
                       "/tests/hostsim/hostsim')\nimport substitutes as s\n";
  std::string ours;
  for (const Case& c : cases) {
    EXPECT_EQ(modifyOnLeadingNumeric(c.text), c.expected) << c.text;
    const std::wstring wide(c.text, c.text + std::strlen(c.text));
    const std::wstring wideExpected(c.expected, c.expected + std::strlen(c.expected));
    EXPECT_EQ(modifyOnLeadingNumeric(wide.c_str()), wideExpected) << c.text;
    script += "print(s.modify_on_leading_numeric('" + std::string(c.text) + "'))\n";
    ours += std::string(c.expected) + "\n";
  }
  EXPECT_EQ(modifyOnLeadingNumeric(static_cast<const char*>(nullptr)), "");
  const std::string dir = tqztest::makeTempDir("q");
  tqztest::writeFile(dir + "/q.py", script);
  EXPECT_EQ(tqztest::runCommand("/usr/bin/python3 " + dir + "/q.py", nullptr), ours);
}

}  // namespace

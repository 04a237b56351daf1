// The C interface's conversion over the host tables in the install folder,
// with Python's codecs and glibc iconv as the oracles.
#include <gtest/gtest.h>

#include "tqznl.h"
#include "hostcp_test_util.hpp"
#include "support/test_support.hpp"

using namespace hostcptest;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes convertCodePages(unsigned long s, unsigned long t, const Bytes& in) {
  Bytes out(in.size() * 4 + 8);
  unsigned long subs = 99, first = 99, needed = 0;
  EXPECT_EQ(tqzNL_ConvertCodePagesEx(s, t, in.size(), out.size(), in.data(), out.data(), &subs, &first, &needed, 0),
            0u);
  EXPECT_EQ(subs, 0u);
  out.resize(needed);
  return out;
}

TEST(HostCInterface, Ccsid37And13488ConvertThroughTheTableFiles) {
  installTables();
  auto lines = oracle({"sbcs", "37"});
  ASSERT_EQ(lines.size(), 1u);
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  Bytes wide = convertCodePages(37, 13488, all);
  EXPECT_EQ(hex(wide), lines[0][1]);
  EXPECT_EQ(hex(convertCodePages(13488, 37, wide)), hex(all));
}

TEST(HostCInterface, Ccsid939And1200ConvertThroughTheTableFiles) {
  installTables();
  // Text on which glibc and ICU agree for 939: Latin, digits, kana, kanji.
  const Bytes text = utf16be(u"Order 42: \u6771\u4EAC\u3078\u884C\u304F \u30AB\u30BF\u30AB\u30CA OK");
  auto lines = oracle({"encode", "939", hex(text)});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(hex(convertCodePages(1200, 939, text)), lines[0][0]);
  EXPECT_EQ(hex(convertCodePages(939, 1200, fromHex(lines[0][0]))), hex(text));
}

// A character beyond U+FFFF that the code set lacks is one character: one
// substitute and one count into 943 and 932 through the host's table, as
// into the code sets iconv serves. The table took each unit of the pair for
// a character of its own.
TEST(HostCInterface, ACharacterBeyondUFFFFIsOneSubstituteInto943And932) {
  // The host's tables of 943, in this process's own folder (the install
  // folder's are shared with other tests, which convert 943 by iconv).
  tqztest::runPython("tests/tools/make_conv_tables.py",
                     {tqztest::homeDir() + "/.TalvexAccess/conv_tables", "13488:943", "943:13488"});
  // 中, U+1F600, 日, z; and a, U+20000, b: each a character the code sets lack.
  const std::string texts[] = {"\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x97\xA5z", "a\xF0\xA0\x80\x80" "b"};
  for (const std::string& text : texts) {
    const Bytes utf16 = bytesOf(tqztest::iconvText(text, "UTF-8", "UTF-16BE"));
    auto lines = oracle({"replace", "cp932", hex(utf16)});
    ASSERT_EQ(lines.size(), 1u);
    const Bytes want = fromHex(lines[0][0]);
    // One character before it: two bytes of UTF-16, one or three of UTF-8.
    const unsigned long lead = text[0] == 'a' ? 1 : 3;
    struct Case {
      unsigned long source;
      Bytes in;
      unsigned long firstIndex;
    } cases[] = {{1200, utf16, 2},
                 {13488, utf16, 2},
                 {1202, bytesOf(tqztest::iconvText(text, "UTF-8", "UTF-16LE")), 2},
                 {1208, bytesOf(text), lead}};
    for (unsigned long target : {943ul, 932ul}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(target) + ": " + hex(c.in));
        Bytes out(64, 0xAA);
        unsigned long subs = 0, first = 0, needed = 0;
        EXPECT_EQ(tqzNL_ConvertCodePagesEx(c.source, target, c.in.size(), out.size(), c.in.data(), out.data(), &subs,
                                           &first, &needed, 0),
                  6107u);
        out.resize(needed);
        EXPECT_EQ(hex(out), hex(want));
        EXPECT_EQ(subs, 1u);
        EXPECT_EQ(first, c.firstIndex);
      }
    }
  }
}

}  // namespace

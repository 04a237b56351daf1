// The C interface's conversion over the host tables in the install folder,
// with Python's codecs and glibc iconv as the oracles.
#include <gtest/gtest.h>

#include "tqznl.h"
#include "hostcp_test_util.hpp"

using namespace hostcptest;

namespace {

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

}  // namespace

// The C interface's conversion over the host tables in the install folder,
// with glibc iconv as the oracle.
#include <gtest/gtest.h>
#include <iconv.h>

#include "capi/tqznl.hpp"
#include "hostcp_test_util.hpp"

using namespace hostcptest;

namespace {

Bytes glibc(const char* to, const char* from, const Bytes& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  Bytes out(in.size() * 4 + 16);
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  size_t il = in.size();
  char* op = reinterpret_cast<char*>(out.data());
  size_t ol = out.size();
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
  EXPECT_NE(iconv(cd, nullptr, nullptr, &op, &ol), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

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
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  Bytes wide = convertCodePages(37, 13488, all);
  EXPECT_EQ(hex(wide), hex(glibc("UTF-16BE", "IBM037", all)));
  EXPECT_EQ(hex(convertCodePages(13488, 37, wide)), hex(all));
}

TEST(HostCInterface, Ccsid939And1200ConvertThroughTheTableFiles) {
  installTables();
  // Text on which glibc and ICU agree for 939: Latin, digits, kana, kanji.
  const Bytes text = utf16be(u"Order 42: \u6771\u4EAC\u3078\u884C\u304F \u30AB\u30BF\u30AB\u30CA OK");
  const Bytes host = glibc("IBM939", "UTF-16BE", text);
  EXPECT_EQ(hex(convertCodePages(1200, 939, text)), hex(host));
  EXPECT_EQ(hex(convertCodePages(939, 1200, host)), hex(text));
}

}  // namespace

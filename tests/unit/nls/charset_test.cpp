// Charset names, the platform's name translation at iconv_open, and which
// pairs iconv may serve.
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "nls/charset_names.hpp"
#include "platform/iconv_names.hpp"
#include "support/test_support.hpp"

using tqz::nls::g_ChsetToCcsidTable;

namespace {

TEST(CharsetNames, LookupsInBothDirections) {
  EXPECT_EQ(PiNlChsetToCcsid("iso-8859-1"), 819u);
  EXPECT_EQ(PiNlChsetToCcsid("latin1"), 819u);
  EXPECT_EQ(PiNlChsetToCcsid("QEV939"), 1027u);
  EXPECT_EQ(PiNlChsetToCcsid("ascii"), 367u);
  EXPECT_EQ(PiNlChsetToCcsid("BIG5-HKSCS"), 950u);
  EXPECT_EQ(PiNlChsetToCcsid("no-such-set"), 0u);
  EXPECT_EQ(PiNlChsetToCcsid(nullptr), 0u);
  EXPECT_STREQ(PiNlCcsidToChset(13488), "UCS-2BE");
  EXPECT_STREQ(PiNlCcsidToChset(37), "QEV037");
  EXPECT_EQ(PiNlCcsidToChset(12345), nullptr);
}

TEST(CharsetNames, OverrideListComesFirst) {
  const std::vector<std::string> list = {"1208", "UTF8"};
  EXPECT_STREQ(tqz::nls::ccsidToChset(1208, list), "UTF8");
  EXPECT_EQ(tqz::nls::chsetToCcsid("UTF8", list), 1208u);
  EXPECT_STREQ(tqz::nls::ccsidToChset(819, list), "ISO-8859-1");
  EXPECT_EQ(tqz::nls::chsetToCcsid("utf8", list), 0u);
}

// Rows whose code page glibc does not have under any name.
const std::set<unsigned> kNotInGlibc = {1009, 61700, 1107, 896, 955, 5478, 952, 953, 897, 1276, 259, 838, 942,
                                        1027, 833,   28709, 836, 834, 4930, 300, 16684, 837, 4933, 835, 4931, 5123};

TEST(CharsetNames, EveryRowThatNamesASetGlibcHasOpensADescriptor) {
  for (const auto& row : g_ChsetToCcsidTable) {
    iconv_t cd = tqz::platform::openIconv("UTF-16BE", 1200, row.name, row.ccsid);
    bool opened = cd != reinterpret_cast<iconv_t>(-1);
    if (opened) iconv_close(cd);
    EXPECT_EQ(opened, kNotInGlibc.count(row.ccsid) == 0) << row.ccsid << " " << row.name;
  }
}

TEST(CharsetNames, TranslatedNamesNameTheSameCodePage) {
  // One name serves different CCSIDs: the translation goes by CCSID.
  EXPECT_STREQ(tqz::platform::glibcCharsetName(290), "CP290");
  EXPECT_STREQ(tqz::platform::glibcCharsetName(5026), "CP930");
  // EBCDIC single-byte rows decode the letter A (C1) as Python's codecs do.
  std::string out = tqztest::runPython("tests/unit/nls/codec_byte.py", {"cp037", "C1", "cp500", "C1", "cp1140", "9F"});
  EXPECT_EQ(out, "0041 0041 20AC\n");
  for (auto [ccsid, name, byte, unit] : {std::tuple{37u, "QEV037", 0xC1, 0x0041}, std::tuple{500u, "QEV500", 0xC1, 0x0041},
                                         std::tuple{1140u, "QEV037", 0x9F, 0x20AC}}) {
    iconv_t cd = tqz::platform::openIconv("UTF-16BE", 1200, name, ccsid);
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
    char in[1] = {static_cast<char>(byte)};
    unsigned char wide[2];
    char* ip = in;
    char* op = reinterpret_cast<char*>(wide);
    size_t il = 1, ol = 2;
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
    EXPECT_EQ(wide[0] << 8 | wide[1], unit) << ccsid;
    iconv_close(cd);
  }
}

// Decodes one host code with the descriptor the platform opens for a row.
unsigned decodeOne(const char* name, unsigned long ccsid, std::initializer_list<unsigned char> code) {
  iconv_t cd = tqz::platform::openIconv("UTF-16BE", 1200, name, ccsid);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
  std::string in(code.begin(), code.end());
  unsigned char wide[2] = {0, 0};
  char* ip = in.data();
  char* op = reinterpret_cast<char*>(wide);
  size_t il = in.size(), ol = 2;
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return rc == static_cast<size_t>(-1) ? 0xFFFFFFFE : static_cast<unsigned>(wide[0] << 8 | wide[1]);
}

TEST(CharsetNames, CodePagesWithoutANeutralGlibcAliasAreFoundInGlibcsAliasFiles) {
  // glibc has 932 only under its family name, which the platform reads from
  // glibc's alias files; a row whose name is not found there cannot convert.
  std::vector<unsigned long> unavailable;
  for (unsigned long ccsid : {932ul})
    if (tqz::platform::glibcCharsetName(ccsid) == nullptr) unavailable.push_back(ccsid);
  EXPECT_TRUE(unavailable.empty()) << "no glibc name found for " << ::testing::PrintToString(unavailable);
  // The host 932 decodes 8160 as the wave dash; glibc's "CP932" (the PC
  // variant) gives the full-width tilde, so that alias would not do.
  EXPECT_EQ(decodeOne("QEV932", 932, {0x81, 0x60}), 0x301Cu);
  EXPECT_EQ(decodeOne("CP932", 0, {0x81, 0x60}), 0xFF5Eu);
}

TEST(CharsetNames, IconvServesOnlyUtf16WithSingleByteOrAsciiBasedPages) {
  void* none = reinterpret_cast<void*>(-1);
  void* ok = tqz::getIconvTable(819, 13488);
  EXPECT_NE(ok, none);
  tqz::freeIconvTable(ok);
  ok = tqz::getIconvTable(1200, 943);
  EXPECT_NE(ok, none);
  tqz::freeIconvTable(ok);
  ok = tqz::getIconvTable(37, 1200);  // "QEV037" through the translation
  EXPECT_NE(ok, none);
  tqz::freeIconvTable(ok);
  EXPECT_EQ(tqz::getIconvTable(819, 37), none);     // no UTF-16 side
  EXPECT_EQ(tqz::getIconvTable(13488, 937), none);  // mixed EBCDIC
  EXPECT_EQ(tqz::getIconvTable(1208, 1200), none);  // UTF-8 is no single-byte page
  EXPECT_EQ(tqz::getIconvTable(12345, 1200), none); // no name
  EXPECT_EQ(tqz::getIconvTable(61700, 1200), none); // a name glibc lacks
  EXPECT_EQ(tqz::freeIconvTable(none), 0);
}

TEST(CharsetNames, AnsiCodePageComesFromTheLocale) {
  EXPECT_EQ(tqz::winapi::GetACP(), 819u);  // C locale: plain ASCII counts as 819
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(tqz::winapi::GetACP(), 1208u);
}

TEST(CharsetNames, DoubleByteLeadBytesAndPureDbcsCcsids) {
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
  EXPECT_TRUE(IsDBCSLeadByteEx(943, 0xFC));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
  EXPECT_TRUE(IsDBCSLeadByteEx(949, 0xFE));
  EXPECT_FALSE(IsDBCSLeadByteEx(950, 0x80));
  EXPECT_FALSE(IsDBCSLeadByteEx(37, 0x81));
  for (unsigned long c : {300ul, 834ul, 835ul, 837ul, 4930ul, 4931ul, 4933ul, 16684ul}) EXPECT_TRUE(isPureDBCS(c));
  EXPECT_FALSE(isPureDBCS(930));
}

}  // namespace

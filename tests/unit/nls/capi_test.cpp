// The national-language C functions, with glibc iconv as the oracle.
#include <gtest/gtest.h>
#include <iconv.h>

#include "tqznl.h"
#include "nls_test_util.hpp"

using namespace nlstest;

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
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

Bytes convertCodePages(unsigned long s, unsigned long t, const Bytes& in, unsigned* rc = nullptr) {
  Bytes out(in.size() * 4 + 8);
  unsigned long subs = 99, first = 99, needed = 0;
  unsigned r = tqzNL_ConvertCodePagesEx(s, t, in.size(), out.size(), in.data(), out.data(), &subs, &first, &needed, 0);
  if (rc) *rc = r;
  else EXPECT_EQ(r, 0u);
  out.resize(needed);
  return out;
}

TEST(NlCInterface, Latin1And13488ConvertAsGlibcIconvDoes) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  Bytes wide = convertCodePages(819, 13488, all);
  EXPECT_EQ(wide, glibc("UCS-2BE", "ISO-8859-1", all));
  EXPECT_EQ(convertCodePages(13488, 819, wide), all);
}

TEST(NlCInterface, Utf8And1200ConvertAsGlibcIconvDoes) {
  Bytes text = bytesOf("plain ASCII, caf\xC3\xA9, \xE2\x82\xAC 100, \xF0\x9F\x98\x80 and \xE4\xB8\x80\xE4\xBA\x8C");
  Bytes wide = convertCodePages(1208, 1200, text);
  EXPECT_EQ(wide, glibc("UTF-16BE", "UTF-8", text));
  EXPECT_EQ(convertCodePages(1200, 1208, wide), text);
}

TEST(NlCInterface, CreateConverterChecksItsArgumentsInOrder) {
  unsigned long handle = 0;
  EXPECT_EQ(tqzNL_CreateConverterEx(1208, 1200, &handle, 0, 2, 5, nullptr), 6109u);
  EXPECT_EQ(tqzNL_CreateConverterEx(1208, 1200, &handle, 0, 1, 3, "abc"), 6110u);
  EXPECT_EQ(tqzNL_CreateConverterEx(1208, 1200, &handle, 0, 1, 2, nullptr), 4014u);
  EXPECT_EQ(tqzNL_CreateConverterEx(1208, 1200, nullptr, 0, 1, 0, nullptr), 4014u);
  EXPECT_EQ(tqzNL_CreateConverterEx(1208, 1200, &handle, 0, 1, 0, nullptr), 0u);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(tqzNL_DeleteConverter(handle, 0), 0u);
}

TEST(NlCInterface, ConvertThroughAHandleReportsTheLengthNeeded) {
  unsigned long handle = 0;
  ASSERT_EQ(tqzNL_CreateConverterEx(1208, 1200, &handle, 0, 1, 2, "\x00\x20"), 0u);
  Bytes in = bytesOf("abc");
  unsigned char out[8];
  unsigned long subs = 9, first = 9, needed = 0;
  EXPECT_EQ(tqzNL_Convert(handle, in.size(), 4, in.data(), out, &subs, &first, &needed, 0), 111u);
  EXPECT_EQ(needed, 6u);
  EXPECT_EQ(tqzNL_Convert(handle, in.size(), 8, in.data(), out, &subs, &first, &needed, 0), 0u);
  EXPECT_EQ(hex(Bytes(out, out + 8)), "00 61 00 62 00 63 00 20");
  EXPECT_EQ(subs, 0u);
  EXPECT_EQ(tqzNL_Convert(handle, in.size(), 8, nullptr, out, nullptr, nullptr, nullptr, 0), 4014u);
  int notAConverter = 0;
  EXPECT_EQ(tqzNL_Convert(reinterpret_cast<unsigned long>(&notAConverter), 1, 1, in.data(), out, nullptr, nullptr,
                          nullptr, 0),
            6u);
}

TEST(NlCInterface, CreateConverterTakes1200AsLittleEndian) {
  unsigned long handle = 0;
  ASSERT_EQ(tqzNL_CreateConverter(1208, 1200, &handle, 0, 1, 0, nullptr), 0u);
  Bytes in = bytesOf("A");
  unsigned char out[2];
  unsigned long needed = 0;
  EXPECT_EQ(tqzNL_Convert(handle, 1, 2, in.data(), out, nullptr, nullptr, &needed, 0), 0u);
  EXPECT_EQ(hex(Bytes(out, out + 2)), "41 00");
}

TEST(NlCInterface, CodePagesAndHostCcsid) {
  unsigned long v = 0;
  EXPECT_EQ(tqzNL_CodePageGet(&v), 0u);
  EXPECT_EQ(v, 819u);
  EXPECT_EQ(tqzNL_ANSICodePageGet(&v), 0u);
  EXPECT_EQ(v, 819u);
  EXPECT_EQ(tqzNL_CodePageToCCSID(932, &v, 0), 0u);
  EXPECT_EQ(v, 943u);
  EXPECT_EQ(tqzNL_CodePageToCCSID(37, &v, 0), 0u);
  EXPECT_EQ(v, 37u);
  EXPECT_EQ(tqzNL_CodePageToCCSID(932, nullptr, 0), 4014u);
  EXPECT_EQ(tqzNL_GetHostCCSID(nullptr, nullptr), 4014u);
  EXPECT_EQ(tqzNL_GetHostCCSID(nullptr, &v), 6206u);  // nothing known: the default, as a warning
  EXPECT_EQ(v, 500u);
  EXPECT_EQ(tqzNL_GetHostCCSID("SYS1", &v), 6206u);
  EXPECT_EQ(v, 500u);
}

// Without a system object the pairs into CCSID 424 run through glibc's
// iconv; a character 424 lacks becomes its own SUB (what glibc makes of
// U+001A), never 0x7F, which is a quotation mark in EBCDIC.
TEST(NlCInterface, ASubstituteIntoAnEbcdicCodeSetIsItsOwnSub) {
  const Bytes sub = glibc("CP424", "UTF-8", bytesOf("\x1A"));
  ASSERT_EQ(sub.size(), 1u);
  const Bytes a = glibc("CP424", "UTF-8", bytesOf("A"));
  const Bytes b = glibc("CP424", "UTF-8", bytesOf("b"));
  Bytes want = a;
  want.insert(want.end(), sub.begin(), sub.end());
  want.insert(want.end(), b.begin(), b.end());
  struct Case {
    unsigned long source;
    Bytes text;  // 'A', a character 424 lacks, 'b'
  } cases[] = {
      {1208, bytesOf("A\xE4\xB8\xAD" "b")},  // U+4E2D
      {819, bytesOf("A\xE9" "b")},            // e-acute
      {13488, fromHex("0041 00E9 0062")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    unsigned rc = 0;
    const Bytes out = convertCodePages(c.source, 424, c.text, &rc);
    EXPECT_EQ(rc, 6107u);
    EXPECT_EQ(hex(out), hex(want));
  }
  // An ASCII-based target keeps DEL.
  unsigned rc = 0;
  EXPECT_EQ(hex(convertCodePages(1208, 367, bytesOf("A\xE4\xB8\xAD"), &rc)), "41 7F");
  EXPECT_EQ(rc, 6107u);
}

TEST(NlCInterface, ConvertCodePagesRefusesNullBuffers) {
  unsigned char out[4];
  EXPECT_EQ(tqzNL_ConvertCodePagesEx(1208, 1200, 1, 4, nullptr, out, nullptr, nullptr, nullptr, 0), 4014u);
  unsigned rc;
  convertCodePages(1208, 937, bytesOf("A"), &rc);
  EXPECT_EQ(rc, 6101u);
}

}  // namespace

// The national-language C functions, with glibc iconv as the oracle.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "tqznl.h"
#include "nls_test_util.hpp"
#include "support/test_support.hpp"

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

// Through iconv into a shifted code set, a character the target lacks is
// written as the substitute's own character would be: the double-byte run
// is closed before it and opened again after it, so the text after it reads
// back. The bytes are glibc's for the text with that character in place;
// glibc (and Python, where it has the code set) read them back.
TEST(NlCInterface, ASubstituteIntoAShiftedCodeSetLeavesTheTextAfterItWhole) {
  struct Case {
    unsigned long target;
    const char* glibcName;
    const char* python;  // Python's codec, or null
    const char* sub;     // the substitute's character: SUB in EBCDIC, DEL in ASCII
    const char* parts[3];  // double-byte text around the two characters the target lacks
  } cases[] = {
      {5029, "CP933", nullptr, "\x1A", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},  // A日 本 人B
      {5031, "CP935", nullptr, "\x1A", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},
      {5033, "CP937", nullptr, "\x1A", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},
      {5067, "ISO-2022-KR", "iso2022_kr", "\x7F", {"\xED\x95\x9C", "\xEA\xB8\x80", "\xEC\x9E\x90z"}},  // 한 글 자z
      {25546, "ISO-2022-KR", "iso2022_kr", "\x7F", {"\xED\x95\x9C", "\xEA\xB8\x80", "\xEC\x9E\x90z"}},
      {956, "ISO-2022-JP", "iso2022_jp", "\x7F", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},
      {965, "ISO-2022-JP", "iso2022_jp", "\x7F", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},
      {5052, "ISO-2022-JP", "iso2022_jp", "\x7F", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},
      {5054, "ISO-2022-JP", "iso2022_jp", "\x7F", {"A\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE4\xBA\xBA" "B"}},
  };
  const std::string lacked[2] = {"\xF0\x9F\x98\x80", "\xE0\xB8\x81"};  // U+1F600, U+0E01
  std::vector<std::string> pythonArgs, pythonWant;
  for (const Case& c : cases) {
    const std::string text = c.parts[0] + lacked[0] + c.parts[1] + lacked[1] + c.parts[2];
    const std::string read = std::string(c.parts[0]) + c.sub + c.parts[1] + c.sub + c.parts[2];
    const std::string want = tqztest::iconvText(read, "UTF-8", c.glibcName);
    ASSERT_FALSE(want.empty()) << c.glibcName;
    for (unsigned long source : {1208ul, 1200ul}) {
      SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(c.target));
      const std::string in = source == 1208 ? text : tqztest::iconvText(text, "UTF-8", "UTF-16BE");
      const std::string before = source == 1208 ? c.parts[0] : tqztest::iconvText(c.parts[0], "UTF-8", "UTF-16BE");
      Bytes out(in.size() * 4 + 16);
      unsigned long subs = 0, first = 0, needed = 0;
      EXPECT_EQ(tqzNL_ConvertCodePagesEx(source, c.target, in.size(), out.size(),
                                         reinterpret_cast<const unsigned char*>(in.data()), out.data(), &subs, &first,
                                         &needed, 0),
                6107u);
      out.resize(needed);
      EXPECT_EQ(subs, 2u);
      EXPECT_EQ(first, before.size());
      EXPECT_EQ(hex(out), hex(bytesOf(want)));
      const std::string written(out.begin(), out.end());
      EXPECT_EQ(tqztest::iconvText(written, c.glibcName, "UTF-8"), read);
      if (c.python != nullptr) {
        pythonArgs.insert(pythonArgs.end(), {"decode", c.python, hex(out)});
        pythonWant.push_back(hex(bytesOf(read)));
      }
    }
  }
  // Python's codecs read the same text back.
  std::string lines = tqztest::runPython("tests/unit/nls/codec_text.py", pythonArgs);
  for (const std::string& want : pythonWant) {
    const std::size_t end = lines.find('\n');
    EXPECT_EQ(hex(fromHex(lines.substr(0, end))), want);
    lines.erase(0, end == std::string::npos ? lines.size() : end + 1);
  }
}

// GB18030 holds every Unicode character: UTF-8, UTF-16 and the library's
// 13488 text (whose surrogate pairs the other pairs keep) convert into 1392
// and back exactly, characters beyond U+FFFF included (Python's codec as the
// oracle).
TEST(NlCInterface, Gb18030TakesAndGivesCharactersBeyondUFFFF) {
  // 中, U+1F600, z, U+20000, the euro sign.
  const std::string text = "\xE4\xB8\xAD\xF0\x9F\x98\x80z\xF0\xA0\x80\x80\xE2\x82\xAC";
  const Bytes gb = fromHex(tqztest::runPython("tests/unit/nls/codec_text.py", {"encode", "gb18030", hex(bytesOf(text))}));
  ASSERT_EQ(gb.size(), 13u);
  const Bytes utf16 = bytesOf(tqztest::iconvText(text, "UTF-8", "UTF-16BE"));
  struct Case {
    unsigned long source;
    Bytes in;
  } cases[] = {{1208, bytesOf(text)}, {1200, utf16}, {13488, utf16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(hex(convertCodePages(c.source, 1392, c.in)), hex(gb));
    EXPECT_EQ(hex(convertCodePages(1392, c.source, gb)), hex(c.in));
  }
}

TEST(NlCInterface, ConvertCodePagesRefusesNullBuffers) {
  unsigned char out[4];
  EXPECT_EQ(tqzNL_ConvertCodePagesEx(1208, 1200, 1, 4, nullptr, out, nullptr, nullptr, nullptr, 0), 4014u);
  unsigned rc;
  convertCodePages(1208, 937, bytesOf("A"), &rc);
  EXPECT_EQ(rc, 6101u);
}

}  // namespace

/*
 * These tests pin down the edge behaviour of the base utilities: number to text in a given radix,
 * a file lookup record, copies between narrow and wide text, and a fixed-capacity string buffer.
 * The expected values come from literals, from printf or from a round trip through the inverse
 * conversion. Where text has to be cut, targets are first filled with '#', so a write beyond the
 * allowed size shows up. Sizes of wide text are mostly given in bytes, with four bytes to a
 * wchar_t.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>

#include "base/util/PiBbUtil.hpp"
#include "support/test_support.hpp"

namespace {

TEST(Radix, KnownValuesAndBadRadix) {
  char buffer[80];
  EXPECT_STREQ(PiBbltoa(-255, buffer, 16), "-FF");
  EXPECT_STREQ(PiBbultoa(255, buffer, 2), "11111111");
  EXPECT_STREQ(PiBbltoa(0, buffer, 10), "0");
  EXPECT_STREQ(PiBbultoa(35, buffer, 36), "Z");
  std::strcpy(buffer, "keep");
  EXPECT_EQ(PiBbltoa(5, buffer, 37), nullptr);
  EXPECT_EQ(PiBbultoa(5, buffer, 1), nullptr);
  EXPECT_STREQ(buffer, "keep") << "a refused radix leaves the buffer alone";
}

TEST(Radix, AgreesWithPrintfAndStrtoulAtTheExtremes) {
  // LONG_MIN has no positive counterpart in long, so a conversion that merely negates its input
  // would overflow there. 9 and 10 sit on either side of the step from one decimal digit to two.
  const long signedValues[] = {LONG_MIN, LONG_MIN + 1, -1, 1, 9, 10, LONG_MAX};
  for (long v : signedValues) {
    char ours[80], theirs[80];
    std::snprintf(theirs, sizeof theirs, "%ld", v);
    EXPECT_STREQ(PiBbltoa(v, ours, 10), theirs);
  }
  const unsigned long unsignedValues[] = {0, 1, 15, 16, 0xDEADBEEFul, ULONG_MAX};
  for (unsigned long v : unsignedValues) {
    char ours[80], theirs[80];
    std::snprintf(theirs, sizeof theirs, "%lX", v);
    EXPECT_STREQ(PiBbultoa(v, ours, 16), theirs);
    // printf has no conversion for bases such as 7 and 36, so these are checked by reading the
    // text back with PiBbatoul and comparing the numbers.
    for (int radix : {2, 7, 36}) {
      EXPECT_EQ(PiBbatoul(PiBbultoa(v, ours, radix), radix), v) << ours << " radix " << radix;
    }
  }
  char ours[80];
  // ULONG_MAX has all 64 bits set, so base 2 needs 64 digits and the buffer at least 65
  // characters.
  EXPECT_EQ(std::strlen(PiBbultoa(ULONG_MAX, ours, 2)), 64u);
}

// Gives each test a directory holding one file and one subfolder, so both values of the directory
// flag can be observed.
class FindDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tqztest::makeTempDir("find");
    tqztest::writeFile(dir_ + "/file.txt", "x");
    std::filesystem::create_directory(dir_ + "/sub");
  }
  std::string dir_;
};

TEST_F(FindDataTest, ExistingFileAndFolderGiveLastComponentAndFlag) {
  CWIN32_FIND_DATA data;
  ASSERT_TRUE(data.first((dir_ + "/file.txt").c_str()));
  EXPECT_STREQ(data.name(), "file.txt");
  EXPECT_FALSE(data.isDirectory());
  ASSERT_TRUE(data.first((dir_ + "/sub").c_str()));
  EXPECT_STREQ(data.name(), "sub");
  EXPECT_TRUE(data.isDirectory());

  // A bare file name resolves against the working directory, which therefore has to be the
  // fixture's folder.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  ASSERT_TRUE(data.first("file.txt"));
  EXPECT_STREQ(data.name(), "file.txt") << "a path without a slash is the name";
}

TEST_F(FindDataTest, WildcardOrMissingPathClearsRecord) {
  CWIN32_FIND_DATA data;
  // The record is first filled by a lookup that succeeds. Without that, the empty name and false
  // flag below would also pass on a record that was never cleared.
  ASSERT_TRUE(data.first((dir_ + "/sub").c_str()));
  // The wildcard name exists on disk, yet it is refused without looking.
  tqztest::writeFile(dir_ + "/a*b", "x");
  EXPECT_FALSE(data.first((dir_ + "/a*b").c_str()));
  EXPECT_STREQ(data.name(), "");
  EXPECT_FALSE(data.isDirectory());
  EXPECT_FALSE(data.first((dir_ + "/MRI????").c_str()));
  EXPECT_FALSE(data.first((dir_ + "/missing").c_str()));
  EXPECT_FALSE(data.first(nullptr));
}

TEST_F(FindDataTest, WideFormKeepsWideName) {
  // The wide name has to become the bytes C3 A9 on disk, which the multibyte conversion can only
  // do in a UTF-8 locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  tqztest::writeFile(dir_ + "/caf\xc3\xa9", "x");
  // Widening byte by byte is right only while the directory path is plain ASCII, so the accented
  // name is appended as a wide literal.
  std::wstring path(dir_.begin(), dir_.end());
  path += L"/caf\u00e9";
  CWIN32_FIND_DATAW data;
  ASSERT_TRUE(data.first(path.c_str()));
  EXPECT_STREQ(data.nameW(), L"caf\u00e9");
  EXPECT_STREQ(data.name(), "caf\xc3\xa9");
  EXPECT_FALSE(data.first(L"/no/such/path"));
  EXPECT_STREQ(data.nameW(), L"");
  std::setlocale(LC_ALL, "C");
}

TEST(Sztofrom, NarrowToWideCutsToTargetAndTerminates) {
  struct Case {
    // Both numbers are bytes, and the result leaves out the terminator. A target of 12 bytes has
    // three slots, two for letters and one for the terminator, so "ab" is stored and 2 * 4 = 8 is
    // returned.
    unsigned long targetBytes;
    unsigned long result;
    const wchar_t* text;
  } cases[] = {
      {0, 0, nullptr},  // nothing written at all
      {3, 0, nullptr},  // not even room for the terminator: nothing written
      {4, 0, L""},      {12, 8, L"ab"}, {40, 20, L"abcde"},
  };
  for (const Case& c : cases) {
    wchar_t target[12];
    std::wmemset(target, L'#', 12);
    EXPECT_EQ((sztofrom<wchar_t, char>(target, "abcde", c.targetBytes, 5)), c.result) << c.targetBytes;
    if (c.text == nullptr) {
      EXPECT_EQ(target[0], L'#') << c.targetBytes;
    } else {
      EXPECT_STREQ(target, c.text) << c.targetBytes;
    }
    // The first slot after the target must keep its '#'. For 12 bytes that is slot 3; for 3 bytes
    // the division gives 0, so not even the first slot may change.
    const unsigned long slots = c.targetBytes / 4;
    if (slots < 12) {
      EXPECT_EQ(target[slots], L'#') << "written past the target, size " << c.targetBytes;
    }
  }
}

TEST(Sztofrom, WideToNarrowCountsSourceInBytes) {
  char target[8];
  std::memset(target, '#', sizeof target);
  // The source size of 12 bytes covers three wide characters, so only "abc" is read although the
  // literal goes on.
  EXPECT_EQ((sztofrom<char, wchar_t>(target, L"abcdef", 8, 3 * 4)), 3u);
  EXPECT_STREQ(target, "abc");
  std::memset(target, '#', sizeof target);
  // Here the target is the limit: four bytes hold three letters and the terminator, and target[4]
  // is the first byte that must stay untouched.
  EXPECT_EQ((sztofrom<char, wchar_t>(target, L"abcdef", 4, 6 * 4)), 3u);
  EXPECT_STREQ(target, "abc");
  EXPECT_EQ(target[4], '#');
  target[0] = '#';
  EXPECT_EQ((sztofrom<char, wchar_t>(target, L"abc", 0, 12)), 0u);
  EXPECT_EQ(target[0], '#');
  // Three source bytes hold no whole wide character, yet the target has room, so an empty string
  // is still stored. With a target size of 0 above, nothing was written.
  EXPECT_EQ((sztofrom<char, wchar_t>(target, L"abc", 8, 3)), 0u) << "less than one wide character";
  EXPECT_STREQ(target, "");
}

TEST(Zbuf, SetConvertsAndCutsToCapacity) {
  // The capacity includes the terminator, so six bytes hold "hello" and no more.
  PiBbzbuf<char, wchar_t> narrow(6);
  narrow.set(L"hello world", 11 * sizeof(wchar_t));
  EXPECT_STREQ(narrow.c_str(), "hello");
  EXPECT_EQ(narrow.length(), 5u);
  narrow.set(L"", 0);
  EXPECT_EQ(narrow.length(), 0u);
  EXPECT_STREQ(narrow.c_str(), "");

  // The capacity is in bytes for wide text too: 16 bytes make four slots, three of them for
  // letters.
  PiBbzbuf<wchar_t, char> wide(4 * sizeof(wchar_t));
  wide.set("abcdef", 6);
  EXPECT_STREQ(wide.c_str(), L"abc");
  EXPECT_EQ(wide.length(), 3u);
}

TEST(Zbuf, SprintfAndAppendStayWithinCapacity) {
  PiBbzbuf<char, wchar_t> buf(8);
  buf.sprintf("%d-%s", 12, "ab");
  EXPECT_STREQ(buf.c_str(), "12-ab");
  EXPECT_EQ(buf.length(), 5u);
  // Five of the seven usable characters are taken, so only "xy" of "xyz" fits and the length stops
  // at 7.
  buf.appendsprintf("%s", "xyz");
  EXPECT_STREQ(buf.c_str(), "12-abxy");
  EXPECT_EQ(buf.length(), 7u);
  buf.appendsprintf("%s", "more");
  EXPECT_STREQ(buf.c_str(), "12-abxy") << "a full buffer stores nothing";
  EXPECT_EQ(buf.length(), 7u);

  PiBbzbuf<wchar_t, char> wide(8 * sizeof(wchar_t));
  wide.sprintf(L"%d", 42);
  wide.appendsprintf(L"/%ls", L"ok");
  EXPECT_STREQ(wide.c_str(), L"42/ok");
  EXPECT_EQ(wide.length(), 5u);
  // Unlike the narrow form, a wide append that does not fit stores nothing: two slots are still
  // free, but "too long" is dropped whole and the text and length stay as they were.
  wide.appendsprintf(L"%ls", L"too long");
  EXPECT_EQ(wide.length(), 5u);
  EXPECT_STREQ(wide.c_str(), L"42/ok");
}

}  // namespace

#include <errno.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "base/util/winapi.hpp"
#include "support/test_support.hpp"

namespace w = tqz::winapi;

namespace {

constexpr unsigned int kFromString = w::FORMAT_MESSAGE_FROM_STRING;
constexpr unsigned int kArray = w::FORMAT_MESSAGE_ARGUMENT_ARRAY;
constexpr unsigned int kAllocate = w::FORMAT_MESSAGE_ALLOCATE_BUFFER;

// Formats through the argument-list path, the way a variadic caller does.
unsigned int formatA(char* out, unsigned int size, const char* pattern, ...) {
  // The formatter gets the address of the list and takes the arguments from it by the inserts in
  // the pattern. Their types must therefore match: a text pointer for %1, an int for %1!d!.
  va_list args;
  va_start(args, pattern);
  unsigned int n = w::FormatMessageA(kFromString, pattern, 0, 0, out, size, &args);
  va_end(args);
  return n;
}

unsigned int formatW(wchar_t* out, unsigned int size, const wchar_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  unsigned int n = w::FormatMessageW(kFromString, pattern, 0, 0, out, size, &args);
  va_end(args);
  return n;
}

// An array slot is 64 bits wide, so a text travels as its address. The text itself is not copied
// here and must live until the formatter has returned.
std::uint64_t slot(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Switches the process to a UTF-8 locale for one test.
struct Utf8Locale {
  // The destructor goes back to the "C" locale on every way out of the test, including the early
  // return of a failed ASSERT.
  Utf8Locale() { EXPECT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
  ~Utf8Locale() { std::setlocale(LC_ALL, "C"); }
};

TEST(FormatMessage, InsertsTextAndNumbersFromArgumentList) {
  char out[64];
  EXPECT_EQ(formatA(out, sizeof out, "%1 and %2!d!", "x", 7), 7u);
  EXPECT_STREQ(out, "x and 7");
  // The result counts characters without the terminator: 2 + 1 + 3 + 1 + 10 = 17.
  EXPECT_EQ(formatA(out, sizeof out, "%1!i! %2 %3!d!", -5, "mid", 2147483647), 17u);
  EXPECT_STREQ(out, "-5 mid 2147483647");
}

TEST(FormatMessage, OnlyFirstOccurrenceAndStopsAtMissingNumber) {
  // Inserts are looked up by number, starting with %1, and the search ends at the first number the
  // pattern lacks. In "%1 %3" the missing %2 ends it, so %3 stays as text although its slot is
  // filled.
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"%1 %1", "x %1"},
      {"%2 only", "%2 only"},          // no %1: nothing is replaced
      {"%1 %3", "x %3"},               // no %2: %3 stays
      {"no inserts", "no inserts"},
  };
  for (const Case& c : cases) {
    std::uint64_t slots[] = {slot("x"), slot("y"), slot("z")};
    char out[64];
    unsigned int n = w::FormatMessageA(kFromString | kArray, c.pattern, 0, 0, out, sizeof out, nullptr, slots);
    EXPECT_STREQ(out, c.expected) << c.pattern;
    EXPECT_EQ(n, std::strlen(c.expected)) << c.pattern;
  }
  // The numeric form of a number wins over its text form, wherever it stands.
  std::uint64_t slots[] = {42};
  // The slot holds the number 42, not an address, so it must be read through the numeric form and
  // never as a text pointer.
  char out[64];
  w::FormatMessageA(kFromString | kArray, "%1 %1!d!", 0, 0, out, sizeof out, nullptr, slots);
  EXPECT_STREQ(out, "%1 42");
}

TEST(FormatMessage, InsertHoldingPercentDigitIsNotSubstitutedAgain) {
  char out[64];
  // Replacing inserts one after another in the growing result would turn "%2-%2" into "y-%2". The
  // expected "%2-y" requires that inserted text is not searched again.
  EXPECT_EQ(formatA(out, sizeof out, "%1-%2", "%2", "y"), 4u);
  EXPECT_STREQ(out, "%2-y");
  std::uint64_t slots[] = {slot("a%3b"), slot("%1"), slot("z")};
  w::FormatMessageA(kFromString | kArray, "[%1|%2|%3]", 0, 0, out, sizeof out, nullptr, slots);
  EXPECT_STREQ(out, "[a%3b|%1|z]");
}

TEST(FormatMessage, ArraySlotsCarryPointersOrLow32BitNumbers) {
  // Numeric inserts use only the low 32 bits, read as signed. The high half of the second slot is
  // dropped, leaving 7, and 0xFFFFFFFF in the third reads as -1.
  std::uint64_t slots[] = {slot("txt"), 0xFFFFFFFF00000007ull, 0x00000000FFFFFFFFull};
  char out[64];
  w::FormatMessageA(kFromString | kArray, "%1 %2!d! %3!i!", 0, 0, out, sizeof out, nullptr, slots);
  EXPECT_STREQ(out, "txt 7 -1");
}

TEST(FormatMessage, SizeLimitNeverWritesPastCallerBuffer) {
  struct Case {
    // The full text is "abcdef", six characters. Size 3 cuts it and size 6 holds it exactly, both
    // without a terminator; size 7 has room for one, and at size 10 the rest is filled with zeros.
    unsigned int size;
    unsigned int result;
    const char* held;  // the size bytes the destination holds afterwards
  } cases[] = {
      {0, 0, ""}, {3, 3, "abc"}, {6, 6, "abcdef"}, {7, 6, "abcdef\0"}, {10, 6, "abcdef\0\0\0\0"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::uint64_t slots[] = {slot("def")};
    unsigned int n = w::FormatMessageA(kFromString | kArray, "abc%1", 0, 0, buffer, c.size, nullptr, slots);
    EXPECT_EQ(n, c.result) << c.size;
    // Both strings are built with an explicit length, so zero bytes within the size are compared
    // as well and a missing terminator does no harm.
    EXPECT_EQ(std::string(buffer, c.size), std::string(c.held, c.size)) << c.size;
    for (std::size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "size " << c.size << " byte " << i;
  }
}

TEST(FormatMessage, AllocateFlagHandsOutMallocCopyAndLength) {
  char* text = nullptr;
  std::uint64_t slots[] = {slot("world")};
  // With the allocate flag the output argument is really the address of a pointer, hence the cast.
  // The size can be 0 because the formatter provides the memory, which the caller must release
  // with free.
  unsigned int n = w::FormatMessageA(kFromString | kArray | kAllocate, "hello %1", 0, 0,
                                     reinterpret_cast<char*>(&text), 0, nullptr, slots);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(n, 11u);
  EXPECT_STREQ(text, "hello world");
  std::free(text);

  wchar_t* wide = nullptr;
  std::uint64_t wslots[] = {slot(L"w\u00e9"), 12};
  n = w::FormatMessageW(kFromString | kArray | kAllocate, L"%1=%2!d!", 0, 0, reinterpret_cast<wchar_t*>(&wide), 0,
                        nullptr, wslots);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(wide, L"w\u00e9=12");
  std::free(wide);
}

TEST(FormatMessage, WideFormMatchesNarrow) {
  wchar_t out[32];
  // The smallest int is written as a subtraction because 2147483648 does not fit an int and its
  // negation would have a wider type than !d! reads.
  EXPECT_EQ(formatW(out, 32, L"%1 and %2!d!", L"x", -2147483647 - 1), 17u);
  EXPECT_STREQ(out, L"x and -2147483648");
  EXPECT_EQ(formatW(out, 32, L"%1-%2", L"%2", L"y"), 4u);
  EXPECT_STREQ(out, L"%2-y");
  wchar_t small[4];
  wmemset(small, L'#', 4);
  // The size counts wide characters, not bytes. Three letters fill it without a terminator and the
  // fourth slot keeps its '#'.
  EXPECT_EQ(formatW(small, 3, L"%1", L"abcdef"), 3u);
  EXPECT_EQ(std::wstring(small, 4), L"abc#");
}

TEST(Mb2wc, CountsFollowTerminatorRule) {
  struct Case {
    // A source length of -1 means the source ends at its terminator. That terminator is counted
    // only when it is also stored, so the same "ab" gives 3 with room for ten characters but 2 for
    // a size query or a destination of two.
    const char* source;
    int sourceLength;
    int destinationLength;
    int expected;
  } cases[] = {
      {"ab", -1, 10, 3},  // terminator counted and fitted
      {"ab", -1, 0, 2},   // size query: without terminator
      {"ab", 2, 10, 2},   // terminator not counted
      {"ab", -1, 2, 2},   // no room for the terminator
      {"abc", 2, 10, 2},  // cut at the given length
  };
  for (const Case& c : cases) {
    wchar_t out[12];
    wmemset(out, L'#', 12);
    // Length 0 goes with a null destination, which makes the call a pure size query.
    int n = w::mb2wc(c.source, c.sourceLength, c.destinationLength ? out : nullptr, c.destinationLength);
    EXPECT_EQ(n, c.expected) << c.source << " " << c.sourceLength << " " << c.destinationLength;
    EXPECT_EQ(out[c.destinationLength], L'#') << "written past the destination length";
  }
  wchar_t out[4];
  EXPECT_EQ(w::mb2wc("ab", -1, out, 4), 3);
  EXPECT_STREQ(out, L"ab");
  // An explicit source length of 0 is an error with EINVAL, not an empty string.
  errno = 0;
  EXPECT_EQ(w::mb2wc("ab", 0, out, 4), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(Mb2wc, MultibyteLocaleCountsCharactersNotBytes) {
  Utf8Locale utf8;
  const char* text = "a\xc3\xa9\xe2\x82\xac";  // a, e-acute, euro sign: 6 bytes, 3 characters
  wchar_t out[8];
  EXPECT_EQ(w::mb2wc(text, -1, nullptr, 0), 3);
  EXPECT_EQ(w::mb2wc(text, -1, out, 8), 4);
  EXPECT_STREQ(out, L"a\u00e9\u20ac");
  // Two bytes cover the "a" and the first half of the e-acute. The whole call gives 0, rather than
  // 1 for the part that was valid.
  EXPECT_EQ(w::mb2wc(text, 2, out, 8), 0) << "a sequence cut in the middle does not convert";
  EXPECT_EQ(w::mb2wc("\xff", -1, out, 8), 0);

  char narrow[8];
  // The characters take 1, 2 and 3 bytes in UTF-8, so the query gives 6 and the stored form 7 with
  // its terminator.
  EXPECT_EQ(w::wc2mb(L"a\u00e9\u20ac", -1, nullptr, 0), 6);
  EXPECT_EQ(w::wc2mb(L"a\u00e9\u20ac", -1, narrow, 8), 7);
  EXPECT_STREQ(narrow, text);
  std::memset(narrow, '#', sizeof narrow);
  // Four bytes hold "a" and the two-byte e-acute. One byte is left, too little for the three-byte
  // euro sign, so it stays untouched and the result is 3.
  EXPECT_EQ(w::wc2mb(L"a\u00e9\u20ac", -1, narrow, 4), 3) << "no partial character is written";
  EXPECT_EQ(narrow[3], '#');
}

TEST(Wc2mb, CountsInBytes) {
  char out[8];
  EXPECT_EQ(w::wc2mb(L"ab", -1, out, 8), 3);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(w::wc2mb(L"ab", 2, out, 8), 2);
  EXPECT_EQ(w::wc2mb(L"ab", -1, nullptr, 0), 2);
  errno = 0;
  EXPECT_EQ(w::wc2mb(L"ab", 0, out, 8), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST(SocketErrors, ErrnoMappedByNameNotByBsdNumber) {
  // The script prints one row for each error: its errno number, the expected socket error and its
  // name. Taking the numbers from the running system avoids fixing them in the test.
  std::istringstream rows(tqztest::runPython("tests/unit/base/oracles/wsa_errors.py", {}));
  int number = 0, expected = 0;
  std::string name;
  int seen = 0;
  while (rows >> number >> expected >> name) {
    EXPECT_EQ(w::socketErrorFromErrno(number), expected) << name;
    errno = number;
    EXPECT_EQ(w::WSAGetLastError(), expected) << name;
    ++seen;
  }
  // If the script printed nothing, the loop would check nothing and still pass, so a minimum
  // number of rows is required.
  EXPECT_GT(seen, 40);
  EXPECT_EQ(w::socketErrorFromErrno(ECONNRESET), 10054);
  // A broken pipe and a reset connection share one result, so the mapping cannot be reversed.
  EXPECT_EQ(w::socketErrorFromErrno(EPIPE), 10054);
  EXPECT_EQ(w::socketErrorFromErrno(EAGAIN), 10035);
  // On Linux ENOTSUP is EOPNOTSUPP, so it cannot come back unchanged.
  EXPECT_EQ(w::socketErrorFromErrno(ENOTSUP), 10045);
}

TEST(SocketErrors, HostLookupErrors) {
  EXPECT_EQ(w::socketErrorFromHostError(HOST_NOT_FOUND), 11001);
  EXPECT_EQ(w::socketErrorFromHostError(TRY_AGAIN), 11002);
  EXPECT_EQ(w::socketErrorFromHostError(NO_RECOVERY), 11003);
  EXPECT_EQ(w::socketErrorFromHostError(NO_DATA), 11004);
  // Zero and numbers without a mapping come back unchanged.
  EXPECT_EQ(w::socketErrorFromHostError(0), 0);
  EXPECT_EQ(w::socketErrorFromHostError(77), 77);
}

TEST(GetUserName, NameOfRealUserAndTooSmallBuffer) {
  int status = 0;
  // The option -r makes id report the real user rather than the effective one, and the output ends
  // in a newline that is not part of the name.
  std::string expected = tqztest::runCommand("id -run", &status);
  ASSERT_EQ(status, 0);
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  ASSERT_FALSE(expected.empty());

  char name[300];
  // The size goes both ways: the room in the buffer on entry, the length of the name with its
  // terminator on return.
  unsigned int size = sizeof name;
  ASSERT_EQ(w::GetUserName(name, &size), 1);
  EXPECT_EQ(name, expected);
  EXPECT_EQ(size, expected.size() + 1);

  // One byte cannot hold a non-empty name and its terminator. The call then fails with EMSGSIZE,
  // reports the size it needs and leaves the buffer alone. Here size is passed as the variable
  // itself instead of its address, and it is still updated.
  char small[1] = {'#'};
  size = 1;
  errno = 0;
  EXPECT_EQ(w::GetUserName(small, size), 0);
  EXPECT_EQ(size, expected.size() + 1);
  EXPECT_EQ(errno, EMSGSIZE);
  EXPECT_EQ(small[0], '#');

  size = static_cast<unsigned int>(expected.size() + 1);
  EXPECT_EQ(w::GetUserName(name, size), 1) << "exactly enough room";

  wchar_t wide[300];
  size = 300;  // capped at 257
  ASSERT_EQ(w::GetUserNameW(wide, &size), 1);
  EXPECT_EQ(size, expected.size() + 1);
  // Widening the expected name byte by byte matches only for ASCII user names.
  EXPECT_EQ(std::wstring(wide), std::wstring(expected.begin(), expected.end()));
}

TEST(Hex, LowerCaseDigitsHighNibbleFirst) {
  const unsigned char bytes[] = {0x00, 0xAB, 0x7F, 0xFF};
  // Each byte gives two digits, so four bytes need eight characters and a terminator. With a count
  // of 0 the terminator is still written.
  char out[9];
  EXPECT_EQ(w::HtoA(bytes, out, 4), out);
  EXPECT_STREQ(out, "00ab7fff");
  out[0] = '#';
  w::HtoA(bytes, out, 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(w::binToHex(10), 'a');
  EXPECT_EQ(w::binToHex(0), '0');
}

}  // namespace

// Reading and writing single Unicode values, and lengths without trailing blanks.
#include <gtest/gtest.h>

#include "nls/unicode_units.hpp"
#include "nls_test_util.hpp"

using namespace nlstest;
using namespace tqz::nls;

namespace {

// The returned value and the used count together tell a reader how to go on: a value to take,
// bytes to skip, or input that ended too soon.
TEST(UnicodeUnits, ReadUtf8ValueReportsBytesUsed) {
  struct Case {
    const char* in;
    // Either the code point or one of the two markers. "E2 82" is incomplete because more input
    // could finish it, while "E2 41" is invalid whatever follows.
    std::uint32_t value;
    // For invalid input this is how far to skip. In "E2 41" only the lead byte is used, so the 41
    // is read next as a character; "C0 AF" is skipped as a whole.
    std::size_t used;
  } cases[] = {
      {"", kIncompleteValue, 0},        {"41", 0x41, 1},          {"C3 A9", 0xE9, 2},
      {"E2 82", kIncompleteValue, 2},   {"E2 41", kInvalidValue, 1}, {"F0 9F 98 80", 0x1F600, 4},
      {"C0 AF", kInvalidValue, 2},      {"ED A0 80", kInvalidValue, 3}, {"F4 90 80 80", kInvalidValue, 4},
      {"80", kInvalidValue, 1},         {"FF", kInvalidValue, 1},   {"EF BF BF", 0xFFFF, 3},
  };
  for (const auto& c : cases) {
    Bytes b = fromHex(c.in);
    // Preset to a value no row expects, so a call that leaves it unset is noticed, even for empty
    // input.
    std::size_t used = 99;
    EXPECT_EQ(read_utf32_value_from_utf8(b.data(), b.size(), used), c.value) << c.in;
    EXPECT_EQ(used, c.used) << c.in;
  }
}

TEST(UnicodeUnits, ReadUtf16ValueInEitherOrder) {
  std::size_t used;
  Bytes pair = fromHex("D8 3D DE 00");
  // The last argument selects big-endian. D83D and DE00 combine as 0x10000 + (0x3D << 10) + 0x200
  // = 0x1F600.
  EXPECT_EQ(read_utf32_value_from_utf16(pair.data(), 4, used, true), 0x1F600u);
  EXPECT_EQ(used, 4u);
  Bytes le = fromHex("3D D8 00 DE");
  EXPECT_EQ(read_utf32_value_from_utf16(le.data(), 4, used, false), 0x1F600u);
  // The high surrogate is there but its partner is cut off, so the answer is incomplete rather
  // than invalid.
  EXPECT_EQ(read_utf32_value_from_utf16(pair.data(), 3, used, true), kIncompleteValue);
  Bytes lone = fromHex("D8 00 00 41");
  EXPECT_EQ(read_utf32_value_from_utf16(lone.data(), 4, used, true), kInvalidValue);
  EXPECT_EQ(used, 2u);  // only the lone surrogate
  Bytes low = fromHex("DC 00");
  EXPECT_EQ(read_utf32_value_from_utf16(low.data(), 2, used, true), kInvalidValue);
  EXPECT_EQ(read_utf32_value_from_utf16(low.data(), 1, used, true), kIncompleteValue);
  EXPECT_EQ(used, 0u);
  Bytes vs = fromHex("FE 00");
  EXPECT_EQ(read_varsel_from_utf16(vs.data(), 2, true), 0xFE00);
  // Read low byte first the same bytes are 00FE, which is not a variation selector, so the result
  // is 0.
  EXPECT_EQ(read_varsel_from_utf16(vs.data(), 2, false), 0);
}

TEST(UnicodeUnits, WriteValues) {
  unsigned char out[8];
  std::size_t n;
  // A surrogate is not a character: U+FFFD is written in its place, and the return value still
  // reports the problem.
  EXPECT_EQ(write_utf32_value_to_utf16(0xD800, out, 8, n, true), kInvalidValue);
  EXPECT_EQ(hex(Bytes(out, out + n)), "FF FD");
  EXPECT_EQ(write_utf32_value_to_utf16(0x1F600, out, 3, n, true), kNoRoom);
  // When there is no room, the count gives the bytes needed, not the bytes written.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(write_utf32_value_to_utf16(0xE6, out, 8, n, false, 0x0300), 0u);
  EXPECT_EQ(hex(Bytes(out, out + n)), "E6 00 00 03");
  // The value and the mark after it are written together or not at all; three bytes would hold
  // only the first unit.
  EXPECT_EQ(write_utf32_value_to_utf16(0xE6, out, 3, n, false, 0x0300), kNoRoom);
  EXPECT_EQ(write_utf32_value_to_utf8(0x20AC, out, 8, n), 0u);
  EXPECT_EQ(hex(Bytes(out, out + n)), "E2 82 AC");
  EXPECT_EQ(write_utf32_value_to_utf8(0x1F600, out, 3, n), kNoRoom);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(write_utf32_value_to_utf8(0xD800, out, 8, n), kInvalidValue);
}

TEST(UnicodeUnits, UnpaddedLengthDropsTrailingBlanksOfEachForm) {
  struct Case {
    const char* in;
    unsigned long ccsid;
    std::size_t length;
  } cases[] = {
      {"41 42 20 20", 37, 2},          {"40 40 40 40", 37, 4},        {"41 E3 80 80 20", 1208, 1},
      {"E3 80 80", 1208, 3},           {"20 20", 1208, 0},            {"00 41 00 20 30 00", 1200, 2},
      {"00 41 00 20 30", 13488, 2},    {"41 00 20 00 00 30", 1202, 2}, {"00 00 00 41 00 00 30 00", 1232, 4},
      {"41 00 00 00 20 00 00 00", 1234, 4}, {"41 81 40 20", 943, 1},   {"41 A1 A1", 1363, 1},
      {"41 A1 40", 950, 1},            {"81 20", 943, 2},             {"", 37, 0},
  };
  // Blank means byte 20 even in CCSID 37, where the row of 40s keeps its length. Double-byte
  // blanks are dropped too, as 81 40 is in 943, but in "81 20" the 20 belongs to the character
  // that 81 begins and stays. An unfinished unit at the end of UTF-16 is dropped with the blanks.
  for (const auto& c : cases) {
    Bytes b = fromHex(c.in);
    EXPECT_EQ(getUnPaddedLength(b.data(), b.size(), c.ccsid), c.length) << c.in << " in " << c.ccsid;
  }
  Bytes sp = fromHex("A1 A1");
  EXPECT_TRUE(isDBCSSpace(949, sp.data(), 2));
  // One byte cannot hold the two-byte blank, so the length must be checked before the second byte
  // is read.
  EXPECT_FALSE(isDBCSSpace(949, sp.data(), 1));
}

}  // namespace

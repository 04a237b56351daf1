// The pre-steps and post-steps of both dispatchers as one table each: length
// prefixes, the bytes-returned counter, pad trims, SQL_NTS and trailing NULs,
// the prefixes written for the host; and hostile prefixes, which must never
// lead a member outside the bytes it was given.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conv_test_util.hpp"
#include "odbcconv_steps.hpp"

namespace {

using namespace odbctest;
using ConvSteps = ConvTest;

// One call of a pre-step and what it must leave behind. Rows are filled by position, so the order
// of the fields is part of the table: offset, length and returnedAfter stand behind fields with
// defaults, and a row must spell out everything before them; only the last field may be left off.
// The first VARCHAR row reads as 12 bytes given and 4 already returned, hence offset 2 + 4 = 6 and
// length 10 - 4 = 6.
struct PreCase {
  const char* what;
  ConvPreStep step;
  std::vector<unsigned char> bytes;
  // May differ from the size of bytes on purpose: 8 of 12 bytes, a length of 0, or the negative
  // markers SQL_NTS and SQL_NULL_DATA.
  SQLLEN given;                // source length handed to the step
  std::uint32_t returned = 0;  // bytes-returned counter before
  std::uint16_t ccsid = 37;
  std::uint8_t trimFlag = 0;
  std::uint16_t trimOption = 0;
  std::uint32_t debug = 0;
  // Expected afterwards.
  SQLLEN offset;  // of the source from the first byte
  // Counts the bytes still to convert, from the offset on. SQL_NULL_DATA must come through as it
  // went in, so a negative value is a valid expectation here.
  SQLLEN length;
  // The same as returned in every row: a pre-step reads the counter to find its place but must not
  // advance it, even where the counter lies beyond the value (9999 stays 9999).
  std::uint32_t returnedAfter;
  // Left out, it still asserts something: the variable-length, CHAR, GRAPHIC, BINARY and C rows
  // must not set the mark.
  bool whole = false;  // marked delivered in one piece
};

// Takes the length from the string object, so a value with a NUL in it has to be built with an
// explicit count, as in std::string("ab\0\0", 4); a bare literal would end at its first NUL.
std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
// Puts a big-endian 2-byte length in front of the data. The prefix is not checked against
// data.size(), which lets a row claim more than it holds: 0x7FFF before "abc" gives 7F FF 61 62
// 63. The casts keep the low 8 bits, so 0xFFFF becomes FF FF, a negative 16-bit length.
std::vector<unsigned char> prefixed16(int prefix, const std::string& data) {
  std::vector<unsigned char> v(2 + data.size());
  v[0] = static_cast<unsigned char>(prefix >> 8);
  v[1] = static_cast<unsigned char>(prefix);
  std::copy(data.begin(), data.end(), v.begin() + 2);
  return v;
}
std::vector<unsigned char> prefixed32(std::uint32_t prefix, const std::string& data) {
  std::vector<unsigned char> v(4 + data.size());
  // Shifts by 24, 16, 8 and 0, most significant byte first: prefix 5 gives 00 00 00 05.
  for (int i = 0; i < 4; ++i) v[static_cast<std::size_t>(i)] = static_cast<unsigned char>(prefix >> (24 - 8 * i));
  std::copy(data.begin(), data.end(), v.begin() + 4);
  return v;
}
// 4-byte units of CCSID 1234 in the client's byte order.
std::vector<unsigned char> units32(const std::vector<std::uint32_t>& units, std::size_t extraBytes = 0) {
  // The extra bytes stay 0x20 behind the copied units. With {'A', 'B'} and 2 extra, the value has
  // 10 bytes whose tail is no whole 4-byte unit, and the step must cut the length back to 8.
  std::vector<unsigned char> v(units.size() * 4 + extraBytes, 0x20);
  std::memcpy(v.data(), units.data(), units.size() * 4);
  return v;
}

// Each row runs one pre-step alone, without the conversion that would follow it. The offset and
// length it leaves are bounded by three things at once: the length the prefix claims, the bytes
// really given, and the bytes returned before. In the row with 8 bytes given, the prefix claims 10
// but only 6 data bytes are there, and 4 of them are returned, so 2 remain at offset 6.
TEST_F(ConvSteps, PreStepsPrepareTheSourceAsDocumented) {
  // With its 2-byte prefix this makes 12 bytes, so prefix 10 with 12 given is the row in which
  // claim and data agree.
  const std::string ten = "0123456789";
  // For DBCLOB the prefix counts 2-byte characters but the counter counts bytes: prefix 2 means 4
  // bytes, 1 is returned, so offset 4 + 1 = 5 and length 3. Prefix 0x80000001 doubled is
  // 0x100000002; kept in 32 bits it would shrink to 2, whereas the row expects all 4 bytes given.
  // A counter beyond the end stops at the end: 9999 on "abcde" leaves offset 5, length 0. With a
  // trim, the row "abc" and two 0x40 goes from 5 bytes to 3, and skipping 2 leaves 1.
  const std::vector<PreCase> cases = {
      // Variable-length rows: the prefix, what was returned, what was given.
      {"VARCHAR prefix 10, 4 returned", odbcConv_PreConvert_SQLVELK_VARCHAR, prefixed16(10, ten), 12, 4, 37, 0, 0, 0, 6, 6, 4},
      {"VARCHAR prefix 10, 4 returned, 8 bytes given", odbcConv_PreConvert_SQLVELK_VARCHAR, prefixed16(10, ten), 8, 4, 37, 0, 0, 0, 6, 2, 4},
      {"VARCHAR counter 9999", odbcConv_PreConvert_SQLVELK_VARCHAR, prefixed16(10, ten), 12, 9999, 37, 0, 0, 0, 12, 0, 9999},
      {"VARCHAR counter at the end", odbcConv_PreConvert_SQLVELK_VARCHAR, prefixed16(10, ten), 12, 10, 37, 0, 0, 0, 12, 0, 10},
      {"VARCHAR negative prefix", odbcConv_PreConvert_SQLVELK_VARCHAR, prefixed16(0xFFFF, ten), 12, 0, 37, 0, 0, 0, 12, 0, 0},
      {"VARCHAR prefix beyond the bytes given", odbcConv_PreConvert_SQLVELK_VARCHAR, prefixed16(0x7FFF, "abc"), 5, 0, 37, 0, 0, 0, 2, 3, 0},
      {"VARCHAR without room for its prefix", odbcConv_PreConvert_SQLVELK_VARCHAR, {0x00}, 1, 0, 37, 0, 0, 0, 0, 0, 0},
      {"VARGRAPHIC counts characters", odbcConv_PreConvert_SQLVELK_VARGRAPHIC, prefixed16(3, "aabbcc"), 8, 2, 37, 0, 0, 0, 4, 4, 2},
      {"VARGRAPHIC prefix beyond the bytes", odbcConv_PreConvert_SQLVELK_VARGRAPHIC, prefixed16(0x7FFF, "aabb"), 6, 0, 37, 0, 0, 0, 2, 4, 0},
      {"VARGRAPHIC_FAKE counts bytes", odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE, prefixed16(3, "aabbcc"), 8, 1, 37, 0, 0, 0, 3, 2, 1},
      {"BLOB", odbcConv_PreConvert_SQLVELK_BLOB, prefixed32(5, "abcde"), 9, 2, 37, 0, 0, 0, 6, 3, 2},
      {"BLOB prefix 0xFFFFFFFF", odbcConv_PreConvert_SQLVELK_BLOB, prefixed32(0xFFFFFFFFu, "abc"), 7, 0, 37, 0, 0, 0, 4, 3, 0},
      {"CLOB all returned", odbcConv_PreConvert_SQLVELK_CLOB, prefixed32(5, "abcde"), 9, 5, 37, 0, 0, 0, 9, 0, 5},
      {"DBCLOB counts characters", odbcConv_PreConvert_SQLVELK_DBCLOB, prefixed32(2, "aabb"), 8, 1, 37, 0, 0, 0, 5, 3, 1},
      {"DBCLOB count whose double passes 32 bits", odbcConv_PreConvert_SQLVELK_DBCLOB, prefixed32(0x80000001u, "aabb"), 8, 0, 37, 0, 0, 0, 4, 4, 0},
      // Fixed-length values: delivered in one piece.
      {"INTEGER", odbcConv_PreConvert_SQLVELK_INTEGER, {0, 0, 0, 1}, 4, 0, 37, 0, 0, 0, 0, 4, 0, true},
      {"TIMESTAMP", odbcConv_PreConvert_SQLVELK_TIMESTAMP, bytesOf("2024-01-01-00.00.00.000000"), 26, 0, 37, 0, 0, 0, 0, 26, 0, true},
      {"DECFLOAT", odbcConv_PreConvert_SQLVELK_DECFLOAT, std::vector<unsigned char>(8, 0), 8, 3, 37, 0, 0, 0, 0, 8, 3, true},
      // CHAR and BINARY: skip what was returned.
      {"CHAR 3 of 5 returned", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("abcde"), 5, 3, 37, 0, 0, 0, 3, 2, 3},
      {"CHAR counter 9999", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("abcde"), 5, 9999, 37, 0, 0, 0, 5, 0, 9999},
      {"BINARY 2 returned", odbcConv_PreConvert_SQLVELK_BINARY, bytesOf("abcd"), 4, 2, 37, 0, 0, 0, 2, 2, 2},
      // Pad trims of host CHAR.
      {"CHAR 1208 trims 0x20", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("AB  "), 4, 0, 1208, 1, 0, 0, 0, 2, 0},
      {"CHAR in the client CCSID trims 0x20", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("AB  "), 4, 0, 819, 1, 0, 0, 0, 2, 0},
      {"CHAR EBCDIC trims 0x40", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("\xC1\xC2\x40\x40"), 4, 0, 37, 1, 0, 0, 0, 2, 0},
      {"CHAR EBCDIC keeps 0x20", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("\xC1\xC2  "), 4, 0, 37, 1, 0, 0, 0, 4, 0},
      {"CHAR trims through TRIMCHAR too", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("\xC1\x40"), 2, 0, 37, 0, 1, 0, 0, 1, 0},
      {"CHAR untrimmed without flag or option", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("\xC1\x40"), 2, 0, 37, 0, 0, 0, 0, 2, 0},
      {"CHAR of blanks only becomes empty", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("\x40\x40\x40"), 3, 0, 37, 0, 1, 0, 0, 0, 0},
      {"CHAR trim before the skip", odbcConv_PreConvert_SQLVELK_CHAR, bytesOf("abc\x40\x40"), 5, 2, 37, 1, 0, 0, 2, 1, 2},
      {"CHAR 1234 trims 4-byte blanks", odbcConv_PreConvert_SQLVELK_CHAR, units32({'A', ' ', ' '}), 12, 0, 1234, 1, 0, 0, 0, 4, 0},
      {"CHAR 1234 loses odd bytes", odbcConv_PreConvert_SQLVELK_CHAR, units32({'A', 'B'}, 2), 10, 0, 1234, 1, 0, 0, 0, 8, 0},
      {"BOOLEAN row shares the CHAR step", odbcConv_PreConvert_SQLVELK_CHAR, {0xF1}, 1, 0, 65535, 1, 0, 0, 0, 1, 0},
      // Pad trims of host GRAPHIC (TRIMCHAR only).
      {"GRAPHIC 1200 trims U+0020 and U+3000", odbcConv_PreConvert_SQLVELK_GRAPHIC, {0, 'A', 0x30, 0x00, 0, 0x20}, 6, 0, 1200, 0, 1, 0, 0, 2, 0},
      {"GRAPHIC 13488 trims U+3000", odbcConv_PreConvert_SQLVELK_GRAPHIC, {0, 'A', 0x30, 0x00}, 4, 0, 13488, 0, 1, 0, 0, 2, 0},
      {"GRAPHIC EBCDIC trims 0x4040", odbcConv_PreConvert_SQLVELK_GRAPHIC, {0x42, 0xC1, 0x40, 0x40}, 4, 0, 300, 0, 1, 0, 0, 2, 0},
      {"GRAPHIC EBCDIC keeps U+0020", odbcConv_PreConvert_SQLVELK_GRAPHIC, {0x42, 0xC1, 0x00, 0x20}, 4, 0, 300, 0, 1, 0, 0, 4, 0},
      {"GRAPHIC ignores the column's trim flag", odbcConv_PreConvert_SQLVELK_GRAPHIC, {0, 'A', 0, 0x20}, 4, 0, 1200, 1, 0, 0, 0, 4, 0},
      // C CHAR and WCHAR: a terminator counted in the given length (its last
      // character) ends the value; a NUL before it is a character.
      {"C CHAR SQL_NTS", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("abc\0de", 6)), SQL_NTS, 0, 37, 0, 0, 0, 0, 3, 0},
      {"C CHAR trailing NUL ends the value", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("abcd\0", 5)), 5, 0, 37, 0, 0, 0, 0, 4, 0},
      {"C CHAR trailing NUL dropped with DEBUG 0x80", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("abcd\0", 5)), 5, 0, 37, 0, 0, 0x80, 0, 4, 0},
      {"C CHAR only the last NUL goes", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("ab\0\0", 4)), 4, 0, 37, 0, 0, 0, 0, 3, 0},
      {"C CHAR NUL inside kept", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("a\0cd", 4)), 4, 0, 37, 0, 0, 0, 0, 4, 0},
      {"C CHAR a lone terminator is the empty value", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("\0", 1)), 1, 0, 37, 0, 0, 0, 0, 0, 0},
      {"C CHAR without NUL", odbcConv_PreConvert_C_CHAR, bytesOf("abcd"), 4, 0, 37, 0, 0, 0, 0, 4, 0},
      {"C CHAR length 0", odbcConv_PreConvert_C_CHAR, bytesOf(std::string("\0", 1)), 0, 0, 37, 0, 0, 0, 0, 0, 0},
      {"C CHAR SQL_NULL_DATA untouched", odbcConv_PreConvert_C_CHAR, bytesOf("a"), SQL_NULL_DATA, 0, 37, 0, 0, 0, 0, SQL_NULL_DATA, 0},
      {"C WCHAR SQL_NTS", odbcConv_PreConvert_C_WCHAR, {'a', 0, 0, 'b', 0, 0, 'c', 0}, SQL_NTS, 0, 37, 0, 0, 0, 0, 4, 0},
      {"C WCHAR trailing NUL unit ends the value", odbcConv_PreConvert_C_WCHAR, {'a', 0, 0, 0}, 4, 0, 37, 0, 0, 0, 0, 2, 0},
      {"C WCHAR trailing NUL unit dropped with DEBUG 0x80", odbcConv_PreConvert_C_WCHAR, {'a', 0, 0, 0}, 4, 0, 37, 0, 0, 0x80, 0, 2, 0},
      {"C WCHAR terminator before an odd last byte", odbcConv_PreConvert_C_WCHAR, {'a', 0, 0, 0, 'x'}, 5, 0, 37, 0, 0, 0, 0, 2, 0},
      {"C WCHAR odd length whose last whole unit is no NUL", odbcConv_PreConvert_C_WCHAR, {'a', 0, 0, 'b'}, 3, 0, 37, 0, 0, 0, 0, 3, 0},
      {"C WCHAR last unit not NUL", odbcConv_PreConvert_C_WCHAR, {0, 'a', 'b', 0}, 4, 0, 37, 0, 0, 0, 0, 4, 0},
      {"C SLONG untouched", odbcConv_PreConvert_C_SLONG, {0, 0, 0, 0}, 4, 0, 37, 0, 0, 0, 0, 4, 0},
  };
  // The trim row with CCSID 819 rests on this value: its column has the client's own code page, so
  // its pad is 0x20, while the rows with 37 have the EBCDIC pad 0x40.
  stmt().clientCCSID = 819;
  for (const PreCase& c : cases) {
    // A new record for each row, so that neither the counter nor the deliveredWhole mark of one
    // row reaches the next.
    COLUMN_INFO column;
    column.bytesReturned = c.returned;
    column.ccsid = c.ccsid;
    column.trimFlags = c.trimFlag;
    // The options belong to the connection and outlive a row. Both are therefore written every
    // time, zeros included; otherwise a row with TRIMCHAR 1 would make the untrimmed rows after it
    // trim as well.
    opt().TRIMCHAR = c.trimOption;
    opt().DEBUG = c.debug;
    // An exactly sized copy: reading past it fails under AddressSanitizer.
    std::vector<unsigned char> buffer(c.bytes);
    const unsigned char* source = buffer.data();
    SQLLEN length = c.given;
    // The step moves source and length in place. The buffer itself stays where it is, so the
    // distance from its start is the offset checked next.
    c.step(stmt(), source, length, column);
    EXPECT_EQ(source - buffer.data(), c.offset) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
    EXPECT_EQ(column.bytesReturned, c.returnedAfter) << c.what;
    EXPECT_EQ(column.deliveredWhole, c.whole) << c.what;
    // Reading the states also clears them, so a record is blamed on the row that posted it. Odd
    // input such as a negative prefix is settled silently, without a diagnostic.
    EXPECT_EQ(takeStates(), "") << c.what;
  }
}

// Whatever a prefix or the counter says, the source that leaves a pre-step
// lies inside the bytes given to it.
TEST_F(ConvSteps, HostilePrefixesAndCountersNeverLeadOutsideTheGivenBytes) {
  // Three kinds of step: the first three read a 2-byte prefix, the next three a 4-byte one, and
  // CHAR, GRAPHIC and BINARY have none, so for them the prefix bytes are ordinary data and only
  // the counter and the trims can mislead.
  const ConvPreStep steps[] = {odbcConv_PreConvert_SQLVELK_VARCHAR, odbcConv_PreConvert_SQLVELK_VARGRAPHIC,
                               odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE, odbcConv_PreConvert_SQLVELK_BLOB,
                               odbcConv_PreConvert_SQLVELK_CLOB, odbcConv_PreConvert_SQLVELK_DBCLOB,
                               odbcConv_PreConvert_SQLVELK_CHAR, odbcConv_PreConvert_SQLVELK_GRAPHIC,
                               odbcConv_PreConvert_SQLVELK_BINARY};
  // Small true lengths, then the values on both sides of the 16-bit and 32-bit sign borders. A
  // 2-byte step sees only the low half: 0x7FFFFFFF reaches it as FF FF and 0x80000000 as 00 00.
  const std::uint32_t prefixes[] = {0, 1, 2, 3, 7, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  // Inside the value, far past it, and from 0x80000000 on, values that turn negative if they are
  // taken as signed 32 bits.
  const std::uint32_t counters[] = {0, 1, 2, 5, 0x7FFF, 9999, 0x80000000u, 0xFFFFFFFFu};
  // Turns on the pad trims, whose search for blanks has to stop at the start of the value.
  opt().TRIMCHAR = 1;
  // Collects the bytes read below, so that the reads have a result.
  unsigned long long sink = 0;
  for (ConvPreStep step : steps) {
    for (std::uint32_t prefix : prefixes) {
      for (std::uint32_t counter : counters) {
        // Runs from no bytes at all, through lengths too short for the prefix (1 for two bytes, 1
        // to 3 for four), to one byte more than the local array holds.
        for (SQLLEN given = 0; given <= 9; ++given) {
          unsigned char bytes[8] = {};
          const bool twoBytePrefix = step == odbcConv_PreConvert_SQLVELK_VARCHAR ||
                                     step == odbcConv_PreConvert_SQLVELK_VARGRAPHIC ||
                                     step == odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE;
          if (twoBytePrefix) {
            bytes[0] = static_cast<unsigned char>(prefix >> 8);
            bytes[1] = static_cast<unsigned char>(prefix);
          } else {
            for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(prefix >> (24 - 8 * i));
          }
          // Exactly the bytes given on the heap: a read past them fails under AddressSanitizer.
          std::unique_ptr<unsigned char[]> buffer(new unsigned char[given > 0 ? given : 1]);
          // Copies no more than the 8 bytes of the array; for 9 given, the loop after it fills the
          // last byte.
          std::memcpy(buffer.get(), bytes, static_cast<std::size_t>(given < 8 ? given : 8));
          for (SQLLEN i = 8; i < given; ++i) buffer[static_cast<std::size_t>(i)] = 0x40;
          COLUMN_INFO column;
          column.bytesReturned = counter;
          column.ccsid = 1200;
          const unsigned char* source = buffer.get();
          SQLLEN length = given;
          step(stmt(), source, length, column);
          // These are ASSERTs because the loop below reads through source and length: if a bound
          // fails, the test has to stop before that read. The sign of the length comes first,
          // since a negative one would let the upper bound pass.
          ASSERT_GE(length, 0);
          ASSERT_GE(source, buffer.get());
          ASSERT_LE(source + length, buffer.get() + given)
              << "prefix " << prefix << " counter " << counter << " given " << given;
          for (SQLLEN i = 0; i < length; ++i) sink += source[i];  // AddressSanitizer checks each read
        }
      }
    }
  }
  (void)sink;
}

// One call of a post-step, filled by position like PreCase. targetLength is the room for data
// without the length prefix, and outBefore is the output length that the conversion would have
// left.
struct PostCase {
  const char* what;
  ConvPostStep step;
  SQLLEN targetLength;
  SQLLEN outBefore;
  // Digits of a decimal field. Packed digits share bytes with a sign nibble, so a field holds
  // precision / 2 + 1 bytes: 15 gives 8 and 6 gives 4. Zoned takes one byte a digit.
  std::int16_t precision;
  std::uint32_t debug;
  SQLLEN outAfter;
  // Also fixes how much may be written, since every target byte behind it must keep its fill.
  std::string prefixHex;  // bytes written at the target ("" when none)
};

// The output length and the prefix are settled separately. VARCHAR with 25 bytes for a room of 10
// keeps 25 as output length but writes prefix 10 (000a), so the prefix never claims more than
// fits. The LOB rows add their 4 prefix bytes to the output length, 70000 becoming 70004 with
// prefix 0x64, while VARCHAR and VARGRAPHIC do not add their 2.
TEST_F(ConvSteps, PostStepsSettleLengthsAndWritePrefixesAsDocumented) {
  // The 99 in the C rows is the size of none of the fixed C types, so a step that forgot to set
  // the length would show. With DEBUG 0x10000 the length becomes the smaller of itself and the
  // room: 25 becomes 10, but 8 stays 8.
  const std::vector<PostCase> cases = {
      // Host to C, by C column.
      {"C CHAR keeps the whole length", odbcConv_PostConvert_C_CHAR, 10, 25, 0, 0, 25, ""},
      {"C CHAR capped with DEBUG 0x10000", odbcConv_PostConvert_C_CHAR, 10, 25, 0, 0x10000, 10, ""},
      {"C WCHAR capped with DEBUG 0x10000", odbcConv_PostConvert_C_WCHAR, 10, 8, 0, 0x10000, 8, ""},
      {"C BIT", odbcConv_PostConvert_C_BIT, 0, 99, 0, 0, 1, ""},
      {"C NUMERIC", odbcConv_PostConvert_C_NUMERIC, 0, 99, 0, 0, 19, ""},
      {"C USHORT", odbcConv_PostConvert_C_USHORT, 0, 99, 0, 0, 2, ""},
      {"C FLOAT", odbcConv_PostConvert_C_FLOAT, 0, 99, 0, 0, 4, ""},
      {"C UBIGINT", odbcConv_PostConvert_C_UBIGINT, 0, 99, 0, 0, 8, ""},
      {"C BINARY keeps", odbcConv_PostConvert_C_BINARY, 0, 99, 0, 0, 99, ""},
      {"C TYPE_TIME", odbcConv_PostConvert_C_TYPE_TIME, 0, 99, 0, 0, 6, ""},
      {"C TYPE_TIMESTAMP", odbcConv_PostConvert_C_TYPE_TIMESTAMP, 0, 99, 0, 0, 16, ""},
      {"unknown keeps and posts nothing", odbcConv_PostConvert_Unknown, 0, 99, 0, 0, 99, ""},
      // C to host, by host row.
      {"VARCHAR prefix", odbcConv_PostConvert_SQLVELK_VARCHAR, 10, 6, 0, 0, 6, "0006"},
      {"VARCHAR prefix capped at the room", odbcConv_PostConvert_SQLVELK_VARCHAR, 10, 25, 0, 0, 25, "000a"},
      {"VARCHAR negative output length", odbcConv_PostConvert_SQLVELK_VARCHAR, 10, -3, 0, 0, -3, "0000"},
      {"VARGRAPHIC prefix counts characters", odbcConv_PostConvert_SQLVELK_VARGRAPHIC, 10, 6, 0, 0, 6, "0003"},
      {"BLOB prefix and 4 more", odbcConv_PostConvert_SQLVELK_BLOB, 100, 70000, 0, 0, 70004, "00000064"},
      {"CLOB prefix and 4 more", odbcConv_PostConvert_SQLVELK_CLOB, 100, 7, 0, 0, 11, "00000007"},
      {"DBCLOB prefix counts characters", odbcConv_PostConvert_SQLVELK_DBCLOB, 100, 8, 0, 0, 12, "00000004"},
      {"SMALLINT", odbcConv_PostConvert_SQLVELK_SMALLINT, 2, 0, 0, 0, 2, ""},
      {"INTEGER_WITH_SCALE", odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE, 4, 0, 0, 0, 4, ""},
      {"BIGINT", odbcConv_PostConvert_SQLVELK_BIGINT, 8, 0, 0, 0, 8, ""},
      {"PACKED precision 15", odbcConv_PostConvert_SQLVELK_PACKED_DEC, 8, 0, 15, 0, 8, ""},
      {"PACKED precision 6", odbcConv_PostConvert_SQLVELK_PACKED_DEC, 4, 0, 6, 0, 4, ""},
      {"ZONED", odbcConv_PostConvert_SQLVELK_ZONED_DEC, 9, 0, 9, 0, 9, ""},
      {"FLOAT takes the target length", odbcConv_PostConvert_SQLVELK_FLOAT, 4, 0, 0, 0, 4, ""},
      {"CHAR nothing", odbcConv_PostConvert_SQLVELK_CHAR, 4, 3, 0, 0, 3, ""},
      {"TIMESTAMP nothing", odbcConv_PostConvert_SQLVELK_TIMESTAMP, 26, 26, 0, 0, 26, ""},
  };
  for (const PostCase& c : cases) {
    // Written for every row, because the cap set by 0x10000 would otherwise stay on for the rows
    // after it.
    opt().DEBUG = c.debug;
    COLUMN_INFO column;
    column.precision = c.precision;
    // Smaller than many of the target lengths passed with it. That holds because a post-step
    // writes its prefix, at most 4 bytes, and no data.
    unsigned char target[8];
    std::memset(target, 0xEE, sizeof target);
    SQLLEN out = c.outBefore;
    c.step(stmt(), target, c.targetLength, column, out);
    EXPECT_EQ(out, c.outAfter) << c.what;
    // Two hex digits for each byte; 0 for a step without a prefix, so that the loop below then
    // checks the whole target.
    const std::size_t n = c.prefixHex.size() / 2;
    EXPECT_EQ(hexOf(target, n), c.prefixHex) << c.what;
    for (std::size_t i = n; i < sizeof target; ++i) EXPECT_EQ(target[i], 0xEE) << c.what << ": byte " << i;
    EXPECT_EQ(takeStates(), "") << c.what;
  }
}

}  // namespace

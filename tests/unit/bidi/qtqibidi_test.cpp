// The conversion entry: argument codes in their order, the CCSID map, the
// code-page tables and whole conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bidi/cp_tables.hpp"
#include "bidi/layout.hpp"
#include "bidi/qtqibidi.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// The 0xEEEE starting values let a test tell a length or index that was written from one that was
// left alone.
struct Call {
  std::uint64_t rc = 0;
  std::uint32_t sst = 0, tst = 0, outLength = 0xEEEE, inIndex = 0xEEEE;
  Bytes out;
};

// Lengths and room are in bytes, also for Unicode. On success the output is cut to the length
// reported; on failure it keeps its full size, so that a test can look at a partial result.
Call convert(std::uint32_t s, const Bytes& in, std::uint32_t t, std::size_t room) {
  Call c;
  c.out.assign(room, 0xEE);
  QTQIBIDI(s, &c.sst, in.data(), static_cast<std::int32_t>(in.size()), t, &c.tst,
           static_cast<std::int32_t>(room), c.out.data(), &c.outLength, &c.inIndex, &c.rc);
  if (c.rc == 0) c.out.resize(c.outLength);
  return c;
}

// The units are copied in the machine's own byte order, which is therefore the order in which
// these tests hand over and read 13488 text.
Bytes utf16(const std::u16string& s) {
  Bytes b(2 * s.size());
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

// An odd last byte is dropped: seven bytes give three units.
std::u16string fromUtf16(const Bytes& b) {
  std::u16string s(b.size() / 2, 0);
  std::memcpy(s.data(), b.data(), 2 * s.size());
  return s;
}

TEST(Qtqibidi, ArgumentCodesInTheirOrder) {
  std::uint32_t st = 0, out = 0, idx = 0;
  unsigned char src[4] = {0xC1, 0xC2, 0xC3, 0xC4}, tgt[8];
  // The fields are not in the order of the QTQIBIDI arguments: both CCSIDs come first here, and
  // the rows fill the fields by position. Pointers are stored so that a row can pass null. The row
  // with both a null source type and a null target shows which is reported first.
  struct Case {
    const char* name;
    std::uint32_t s, t;
    std::uint32_t *sst, *tst;
    const unsigned char* src;
    std::int32_t sl, tl;
    unsigned char* tgt;
    std::uint32_t *outLen, *inIdx;
    std::uint64_t rc;
  } cases[] = {
      {"source 0", 0, 424, &st, &st, src, 4, 8, tgt, &out, &idx, 1000},
      {"source 65281", 65281, 424, &st, &st, src, 4, 8, tgt, &out, &idx, 1004},
      {"source 70000", 70000, 424, &st, &st, src, 4, 8, tgt, &out, &idx, 1001},
      {"target 0", 424, 0, &st, &st, src, 4, 8, tgt, &out, &idx, 1002},
      {"target 65535", 424, 65535, &st, &st, src, 4, 8, tgt, &out, &idx, 1003},
      {"target 65536", 424, 65536, &st, &st, src, 4, 8, tgt, &out, &idx, 1005},
      {"null source type before null target", 424, 13488, nullptr, &st, src, 4, 8, nullptr, &out, &idx, 1006},
      {"null target type", 424, 13488, &st, nullptr, src, 4, 8, tgt, &out, &idx, 1007},
      {"null source", 424, 13488, &st, &st, nullptr, 4, 8, tgt, &out, &idx, 1008},
      {"null target", 424, 13488, &st, &st, src, 4, 8, nullptr, &out, &idx, 1009},
      {"source length 0", 424, 13488, &st, &st, src, 0, 8, tgt, &out, &idx, 1014},
      {"negative source length", 424, 13488, &st, &st, src, -5, 8, tgt, &out, &idx, 1014},
      {"negative target length", 424, 13488, &st, &st, src, 4, -1, tgt, &out, &idx, 1015},
      {"null output length", 424, 13488, &st, &st, src, 4, 8, tgt, nullptr, &idx, 1010},
      {"null input index", 424, 13488, &st, &st, src, 4, 8, tgt, &out, nullptr, 1011},
      {"source 937", 937, 13488, &st, &st, src, 4, 8, tgt, &out, &idx, 1012},
      {"source 62237", 62237, 13488, &st, &st, src, 4, 8, tgt, &out, &idx, 1012},
      {"target 62237", 424, 62237, &st, &st, src, 4, 8, tgt, &out, &idx, 1016},
      {"425 has no table here", 425, 13488, &st, &st, src, 4, 8, tgt, &out, &idx, 1021},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t rc = 0;
    // Set again for each row, so a write during one row can't hide in the next. The null pointer
    // rows pass too, as the variables then simply stay untouched.
    out = idx = 0x5555;
    QTQIBIDI(c.s, c.sst, c.src, c.sl, c.t, c.tst, c.tl, c.tgt, c.outLen, c.inIdx, &rc);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(out, 0x5555u);  // failures leave the output length and index alone
  }
}

// The lookup takes the number of rows to search. With 49 it finds 62251 and returns 0; with 0 rows
// it returns 1 for the same CCSID. The index lookup signals a miss with all bits set, since 0
// would be a valid row.
TEST(Qtqibidi, StringTypesComeFromTheMap) {
  const Call c = convert(420, Bytes{0x40}, 13488, 4);
  EXPECT_EQ(c.rc, 0u);
  EXPECT_EQ(c.sst, 4u);
  EXPECT_EQ(c.tst, 10u);
  std::uint32_t st = 0;
  EXPECT_EQ(qtq_get_ST(62251, map_CCSID_tbl, 49, &st), 0u);
  EXPECT_EQ(st, 6u);
  EXPECT_EQ(qtq_get_ST(62251, map_CCSID_tbl, 0, &st), 1u);
  EXPECT_EQ(qtq_get_CCSIDinfo_ndx(13488, map_CCSID_tbl, 49), 13u);
  EXPECT_EQ(qtq_get_CCSIDinfo_ndx(37, map_CCSID_tbl, 49), 0xFFFFFFFFu);
}

// Each record points at the descriptor with the same number, so the caller's two arrays must live
// equally long. All five records are filled and none is a terminator; a list meant for
// m_setvalues_layout needs a further record with name 0.
TEST(Qtqibidi, ModifierRowsFillRecordsAndDescriptors) {
  LayoutValueRecord r[5];
  LayoutTextDescriptorRec d[5];
  qtq_get_modifier(4, 10, map_to_modifier_tbl_special, 8, r, d);
  const std::uint32_t ids[5] = {TypeOfText, Numerals, Orientation, TextShaping, Swapping};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(r[k].name, ids[k]);
    EXPECT_EQ(r[k].value, &d[k]);
  }
  EXPECT_EQ(d[1].inp, NUMERALS_NATIONAL);  // the special row of string type 4
  EXPECT_EQ(d[2].out, ORIENTATION_CONTEXTUAL);
  // The same arrays are filled again, so the change from national to nominal shows that the
  // earlier descriptors are overwritten.
  qtq_get_modifier(4, 10, map_to_modifier_tbl, 8, r, d);
  EXPECT_EQ(d[1].inp, NUMERALS_NOMINAL);
}

// U+4E00 is a Chinese character, absent from these Arabic and Hebrew code pages. Substitution
// counts as success, so a caller can't learn from the return code that a character was lost.
TEST(Qtqibidi, UnmappedCharacterBecomesTheTablesSubstitutionByte) {
  const struct {
    std::uint32_t ccsid;
    unsigned char sub;
  } cases[] = {{420, 0x3F}, {424, 0x3F}, {864, 0x7F}, {862, 0x7F}, {1046, 0x1A}, {1089, 0x1A},
               {1256, 0x1A}, {916, 0x1A}, {1255, 0x1A}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ccsid);
    const Call r = convert(13488, utf16(u"\u4E00"), c.ccsid, 4);
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(r.out, Bytes{c.sub});
  }
}

// Folding loses the difference between a letter and its presentation form, which is why the round
// trip through Unicode further down leaves this CCSID out.
TEST(Qtqibidi, PresentationFormsAndArabicDigitsFoldFor62224) {
  // Visual right-to-left 62224: a lone isolated beh and Arabic-Indic digits.
  const Call r = convert(13488, utf16(u"\uFE8F\u0661\u0662"), 62224, 8);
  ASSERT_EQ(r.rc, 0u);
  // 0x58 is beh in 420; implicit right-to-left output of an implicit source keeps the order.
  EXPECT_EQ(r.out, (Bytes{0x58, 0xF1, 0xF2}));
}

unsigned firstByteOf(const tqz::bidi::CodePageTable& t, std::uint32_t unit) {
  for (unsigned b = 0; b < 256; ++b)
    if (t.toUnicode[b] == unit) return b;
  // One more than the highest byte, so a missing character compares unequal to every byte value.
  return 256;
}

TEST(Qtqibidi, EveryAssignedByteRoundTripsThroughTheTables) {
  // The converters take the position in the table array, not the code page number; the number goes
  // in separately on the way back.
  for (unsigned t = 0; t < tqz::bidi::kSingleByteTableCount; ++t) {
    const auto& table = tqz::bidi::kCodePageTables[t];
    if (!table.known) continue;
    SCOPED_TRACE(table.codePage);
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char byte = static_cast<unsigned char>(b);
      std::uint32_t unit = 0;
      convert_sbcs_to_ucs2(&byte, 1, t, &unit);
      // An unassigned byte reads as 0x1A, as does the real substitution byte. The reverse lookup
      // tells them apart: the byte that 0x1A maps back to is kept and the others are skipped.
      if (unit == 0x1A && tqz::bidi::fromUnicode(table, 0x1A) != byte) continue;  // unassigned
      // When two bytes stand for one character, the way back can give just one of them, so only
      // the lowest is tested.
      if (firstByteOf(table, unit) != byte) continue;  // shares its character with an earlier byte
      unsigned char back = 0;
      convert_ucs2_to_sbcs(&unit, 1, t, &back, table.codePage);
      EXPECT_EQ(back, byte) << std::hex << b;
    }
  }
}

// Hebrew and implicit Arabic CCSIDs to 13488 and back, one byte at a time.
TEST(Qtqibidi, EveryAssignedByteRoundTripsThroughUnicode) {
  for (const BidiCcsidRow& row : map_CCSID_tbl) {
    // The range check has to come first, because the row's table number is then used as an index
    // into the table array.
    if (row.table >= tqz::bidi::kSingleByteTableCount || !tqz::bidi::kCodePageTables[row.table].known) continue;
    if (row.stringType != 5 && row.stringType != 6 && row.stringType != 10 && row.stringType != 11 &&
        std::string(row.language) != "Hebrew")
      continue;
    if (row.ccsid == 8612 || row.ccsid == 62224) continue;  // fold presentation forms on the way out
    SCOPED_TRACE(row.ccsid);
    const auto& table = tqz::bidi::kCodePageTables[row.table];
    for (unsigned b = 0; b < 256; ++b) {
      if (table.toUnicode[b] == 0x1A && tqz::bidi::fromUnicode(table, 0x1A) != b) continue;
      if (firstByteOf(table, table.toUnicode[b]) != b) continue;
      const Call there = convert(row.ccsid, Bytes{static_cast<unsigned char>(b)}, 13488, 4);
      ASSERT_EQ(there.rc, 0u) << std::hex << b;
      // The earlier result was cut to its reported length on success, so this passes exactly the
      // bytes produced and none of the 0xEE filler.
      const Call back = convert(13488, there.out, row.ccsid, 4);
      ASSERT_EQ(back.rc, 0u);
      EXPECT_EQ(back.out, Bytes{static_cast<unsigned char>(b)}) << std::hex << b;
    }
  }
}

// Unlike the refused arguments above, this failure does write the output length and the index, and
// what fitted can be used. Five letters need ten bytes, and six bytes hold three of them.
TEST(Qtqibidi, TargetTooSmallIsAFailureWithWhatWasWritten) {
  // 424 is visual: five Latin letters fit one by one.
  const Bytes in{0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
  const Call c = convert(424, in, 13488, 6);
  EXPECT_EQ(c.rc, 1015u);
  EXPECT_EQ(c.outLength, 6u);
  // The position of the stop, three characters in, counted two bytes a
  // character as for every Unicode target.
  EXPECT_EQ(c.inIndex, 6u);
  EXPECT_EQ(fromUtf16(Bytes(c.out.begin(), c.out.begin() + 6)), u"ABC");
  // Unicode to Unicode counts the same way; toward a single-byte target the
  // position is in characters.
  const Call wide = convert(13488, utf16(u"ABCDE"), 13488, 6);
  EXPECT_EQ(wide.rc, 1015u);
  EXPECT_EQ(wide.inIndex, 6u);
  // The byte target has room for three characters of one byte each, so the stop is reported as 3
  // where a Unicode target would say 6.
  const Call narrow = convert(13488, utf16(u"ABCDE"), 424, 3);
  EXPECT_EQ(narrow.rc, 1015u);
  EXPECT_EQ(narrow.inIndex, 3u);
  // A Unicode target of one byte holds no character.
  const Call tiny = convert(424, in, 13488, 1);
  EXPECT_EQ(tiny.rc, 1015u);
}

// The Latin part and the space stay in place while the Hebrew run turns round: 0x43 0x42 0x41
// becomes alef, bet, gimel. Converting back must restore the same seven bytes.
TEST(Qtqibidi, HebrewVisualToUnicodeAndBack) {
  // 424: 0x41 0x42 0x43 are alef, bet, gimel. Visual left-to-right "ABC" then
  // gimel bet alef reads as logical "ABC alef bet gimel".
  const Bytes visual{0xC1, 0xC2, 0xC3, 0x40, 0x43, 0x42, 0x41};
  const Call u = convert(424, visual, 13488, 32);
  ASSERT_EQ(u.rc, 0u);
  EXPECT_EQ(fromUtf16(u.out), u"ABC \u05D0\u05D1\u05D2");
  const Call back = convert(13488, u.out, 424, 32);
  ASSERT_EQ(back.rc, 0u);
  EXPECT_EQ(back.out, visual);
  // After a complete conversion the index is 0, not the input length.
  EXPECT_EQ(back.inIndex, 0u);
}

}  // namespace

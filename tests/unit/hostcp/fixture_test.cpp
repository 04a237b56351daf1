// The pair conversions over small hand-made tables: what the generated ones
// cannot show (substitutions where a real table has none, repeated entries).
#include <gtest/gtest.h>

#include <functional>

#include "hostcp_test_util.hpp"
#include "nls/hostcp_pairs.hpp"
#include "nls/sbcs_reverse.hpp"

using namespace hostcptest;
using namespace tqz::nls;

namespace {

// A single-byte map: identity, except 0x99 which has no mapping (it gives
// the substitution character, the map's entry for byte 00).
struct ByteTable {
  unsigned char map[256];
  ByteTable() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    map[0x99] = 0x00;
  }
  HostTable view() const {
    HostTable t;
    t.sbcsMap = map;
    return t;
  }
};

// A UTF-16 map: byte b gives U+00b, except 0x99 (no mapping: U+0000, the
// entry of byte 00) and 0x61, which repeats 0x41's U+0041.
struct UnitTable {
  unsigned char map[512];
  UnitTable() {
    for (int i = 0; i < 256; ++i) {
      map[2 * i] = 0;
      map[2 * i + 1] = static_cast<unsigned char>(i);
    }
    map[2 * 0x99 + 1] = 0;
    map[2 * 0x61 + 1] = 0x41;
  }
};

PairContext context(unsigned long s, unsigned long t) {
  PairContext c;
  c.sourceCcsid = s;
  c.targetCcsid = t;
  return c;
}

TEST(HostPairs, ASubstitutionAtTheLastSourceByteIsReportedLikeAnyOther) {
  ByteTable b;
  UnitTable u;
  HostTable units;
  units.sbcsMap = u.map;
  struct Case {
    const char* name;
    std::function<unsigned(const Bytes&, unsigned char*, PiNlConversionDetail&)> run;
  } cases[] = {
      {"single-byte", [&](const Bytes& in, unsigned char* out, PiNlConversionDetail& d) {
         return sbcsToSbcs(b.view(), context(37, 37), SbcsSource::kSingleByte, in.data(), out, in.size(), 16, d);
       }},
      {"mixed ASCII taken byte by byte", [&](const Bytes& in, unsigned char* out, PiNlConversionDetail& d) {
         return sbcsToSbcs(b.view(), context(37, 37), SbcsSource::kMixedAscii, in.data(), out, in.size(), 16, d);
       }},
      {"single-byte to UTF-16", [&](const Bytes& in, unsigned char* out, PiNlConversionDetail& d) {
         return sbcsToUtf16(units, context(37, 13488), in.data(), out, in.size(), 16, d);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char out[16];
    PiNlConversionDetail last;
    EXPECT_EQ(c.run(Bytes{0x41, 0x42, 0x99}, out, last), 6107u);
    EXPECT_EQ(last.substitutionCount, 1u);
    EXPECT_EQ(last.firstSubstitutionIndex, 2u);
    PiNlConversionDetail middle;
    EXPECT_EQ(c.run(Bytes{0x41, 0x99, 0x42}, out, middle), 6107u);
    EXPECT_EQ(middle.firstSubstitutionIndex, 1u);
    // Byte 00 gives the substitution character because it is its own mapping.
    PiNlConversionDetail nul;
    EXPECT_EQ(c.run(Bytes{0x00, 0x41, 0x00}, out, nul), 0u);
    EXPECT_EQ(nul.substitutionCount, 0u);
  }
}

TEST(HostPairs, MixedSourcesReportSubstitutionsAtTheirLastByteToo) {
  // A double-byte table whose single-byte part is ByteTable's map and whose
  // double-byte part is empty.
  ByteTable b;
  unsigned char lead[256], trail[256];
  for (int i = 0; i < 256; ++i) lead[i] = trail[i] = 0xFF;
  HostTable t = b.view();
  t.leadMap = lead;
  t.trailMap = trail;
  t.sub1 = t.sub2 = 0xFEFE;
  unsigned char out[16];
  PiNlConversionDetail toEbcdic;
  const Bytes in = {0x41, 0x99};
  EXPECT_EQ(mixedAsciiToMixedEbcdic(t, context(943, 930), in.data(), out, in.size(), sizeof out, toEbcdic), 6107u);
  EXPECT_EQ(toEbcdic.firstSubstitutionIndex, 1u);
  PiNlConversionDetail toAscii;
  EXPECT_EQ(mixedEbcdicToMixedAscii(t, context(930, 943), in.data(), out, in.size(), sizeof out, toAscii), 6107u);
  EXPECT_EQ(toAscii.firstSubstitutionIndex, 1u);
}

TEST(HostPairs, Utf16ToSingleByteFindsTheFirstByteOfARepeatedUnit) {
  UnitTable u;
  SbcsReverse reverse(u.map, 256);
  HostTable t;
  t.sbcsMap = u.map;
  t.reverse = &reverse;
  const Bytes in = utf16be(u"Aa");
  unsigned char out[2];
  PiNlConversionDetail d;
  // U+0041 stands at 0x41 and 0x61; U+0061 nowhere (and the map is ASCII-based).
  EXPECT_EQ(utf16ToSbcs(t, context(13488, 819), in.data(), out, in.size(), 2, d), 6107u);
  EXPECT_EQ(hex(Bytes(out, out + 2)), "417f");
  EXPECT_EQ(d.firstSubstitutionIndex, 2u);
}

TEST(HostPairs, ReverseMapAnswersAsASearchFromEntryZeroWould) {
  UnitTable u;
  SbcsReverse reverse(u.map, 256);
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    std::uint16_t expected = SbcsReverse::kNone;
    if (unit < 0xD800 || unit > 0xDFFF) {
      for (unsigned i = 0; i < 256; ++i) {
        if ((u.map[2 * i] << 8 | u.map[2 * i + 1]) == static_cast<int>(unit)) {
          expected = static_cast<std::uint16_t>(i);
          break;
        }
      }
    }
    ASSERT_EQ(reverse.find(static_cast<std::uint16_t>(unit)), expected) << unit;
  }
}

TEST(HostPairs, UnicodeToMixedEbcdicCountsTheQuestionMarkAsItself) {
  installTables();
  Result r = run(converter(13488, 1399), utf16be(u"A?\u001A"), 8);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.d.substitutionCount, 0u);
  EXPECT_EQ(hex(r.written), "c16f3f");
  Result lacking = run(converter(13488, 1399), utf16be(u"A\u0E01"), 8);  // a Thai letter
  EXPECT_EQ(lacking.rc, 6107u);
  EXPECT_EQ(hex(lacking.written), "c16f");
  EXPECT_EQ(lacking.d.firstSubstitutionIndex, 2u);
}

}  // namespace

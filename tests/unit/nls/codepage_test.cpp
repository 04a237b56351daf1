// Code-page records, CCSID overrides, default character lists, bidi CCSIDs and
// the variation-selector maps.
#include <gtest/gtest.h>

#include "nls/PiNlCodePage.hpp"
#include "nls/varsel.hpp"
#include "nls_test_util.hpp"

using namespace nlstest;
using tqz::nls::bpv2dbc;
using tqz::nls::dbc2bpv;

namespace {

TEST(CodePage, UnlistedCcsidsAreSingleByte) {
  for (long c : {0L, 37L, 819L, 13490L}) {
    const PiNlCodePage& cp = PiNlCodePage::getCodePage(c);
    // The addresses are compared, not the contents: a CCSID without a record of its own gets a
    // reference to the shared row 0, so the lookup has no failure value to test for.
    EXPECT_EQ(&cp, &PiNlCodePage::set[0]) << c;
    EXPECT_EQ(cp.family, PiNlCodePage::kSingleByte);
    EXPECT_EQ(cp.defListLength, 256u);
  }
}

TEST(CodePage, RecordsCountTheirRangesAndListLengths) {
  // Every row's counts and list length agree with its ranges.
  for (std::size_t i = 1; i < PiNlCodePage::kRows; ++i) {
    const PiNlCodePage& cp = PiNlCodePage::set[i];
    unsigned leads = 0, trails = 0;
    tqz::nls::forEachInRanges(cp.leadRanges, [&](unsigned char) { ++leads; });
    tqz::nls::forEachInRanges(cp.trailRanges, [&](unsigned char) { ++trails; });
    EXPECT_EQ(cp.leadCount, leads) << cp.ccsid;
    EXPECT_EQ(cp.trailCount, trails) << cp.ccsid;
    // Each lead byte pairs with each trail byte and a code takes two bytes, so the length is in
    // bytes, without shift bytes. For 1399, 50042 bytes are 25021 codes.
    EXPECT_EQ(cp.defListLength, 2ull * leads * trails) << cp.ccsid;
    EXPECT_EQ(cp.subChar1, cp.subChar2) << cp.ccsid;
  }
  const PiNlCodePage& k = PiNlCodePage::getCodePage(1399);
  EXPECT_EQ(k.defListLength, 50042u);
  EXPECT_EQ(k.sosiFlag, 1u);
  EXPECT_EQ(PiNlCodePage::getCodePage(1202).subChar1, 0xFDFF);  // U+FFFD, little-endian, high byte first
}

TEST(CodePage, CodePageIdentifiersAndCcsidsMapBothWays) {
  EXPECT_EQ(PiNlCodePage::cpidToCCSID(932), 943);
  EXPECT_EQ(PiNlCodePage::cpidToCCSID(949), 1363);
  EXPECT_EQ(PiNlCodePage::cpidToCCSID(936), 1386);
  // An identifier without a counterpart comes back unchanged, as does 1208 in the other direction.
  EXPECT_EQ(PiNlCodePage::cpidToCCSID(37), 37);
  EXPECT_EQ(PiNlCodePage::ccsidToCPID(943), 932);
  EXPECT_EQ(PiNlCodePage::ccsidToCPID(1363), 949);
  EXPECT_EQ(PiNlCodePage::ccsidToCPID(1386), 936);
  EXPECT_EQ(PiNlCodePage::ccsidToCPID(1208), 1208);
}

TEST(CodePage, OverrideListIsTakenAsPairs) {
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37, {L"37", L"1140"}), 1140u);
  // The key must match as a whole: "937" ends in "37" but does not override 37.
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37, {L"937", L"1140"}), 37u);
  // A source with no partner after it changes nothing; below, a target of 0 or one that is not a
  // number also leaves the CCSID as it was.
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37, {L"37"}), 37u);
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37, {L"37", L"0"}), 37u);
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37, {L"37", L"x"}), 37u);
  // The search goes on past pairs that do not match, here to the second one.
  EXPECT_EQ(PiNlCodePage::overrideCCSID(500, {L"37", L"1140", L"500", L"1148"}), 1148u);
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37, {}), 37u);
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37), 37u);  // nothing configured
}

TEST(CodePage, FillMapTableNumbersValidBytesInRangeOrder) {
  unsigned char map[256];
  PiNlCodePage::getCodePage(932).fillMapTable(map, 1);
  // Numbering runs on across ranges: 0x81 to 0x9F take 0 to 30, so 0xE0 follows with 31. 0xFF
  // marks a byte outside the ranges.
  EXPECT_EQ(map[0x81], 0);
  EXPECT_EQ(map[0x9F], 30);
  EXPECT_EQ(map[0xE0], 31);
  EXPECT_EQ(map[0x80], 0xFF);
  PiNlCodePage::getCodePage(932).fillMapTable(map, 2);
  // With 2 the trail bytes are numbered: 0x40 to 0x7E take 0 to 62, 0x7F is skipped, and 0x80 gets
  // 63.
  EXPECT_EQ(map[0x40], 0);
  EXPECT_EQ(map[0x7F], 0xFF);
  EXPECT_EQ(map[0x80], 63);
}

TEST(CodePage, DefaultListIsFramedAndRefusedWhenTheBufferIsNotExact) {
  const PiNlCodePage& k = PiNlCodePage::getCodePage(1399);
  // Room for the list, the shift-out and shift-in bytes around it, and the three bytes before the
  // offset passed below.
  Bytes buf(50042 + 2 + 3);
  ASSERT_TRUE(k.writeDefCP(13488, buf.data(), buf.size(), 3));
  EXPECT_EQ(hex(Bytes(buf.begin() + 3, buf.begin() + 6)), "0E 40 40");
  EXPECT_EQ(buf.back(), 0x0F);
  EXPECT_FALSE(k.writeDefCP(13488, buf.data(), buf.size() + 1, 3));
  // Size less offset must equal the list plus two: moving the offset to 4 leaves one byte too few,
  // just as the larger size above left one too many.
  EXPECT_FALSE(k.writeDefCP(13488, buf.data(), buf.size(), 4));
  // A code that stands for a base character with a selector goes as the
  // substitution character: ECC3 (U+00E6 U+0300).
  std::size_t at = 3 + 1;
  bool sawSub = false;
  tqz::nls::forEachInRanges(k.leadRanges, [&](unsigned char lead) {
    tqz::nls::forEachInRanges(k.trailRanges, [&](unsigned char trail) {
      // The nested walk repeats the order in which the list is written, so the position must
      // advance for every pair, not just for the one looked for.
      if (lead == 0xEC && trail == 0xC3) sawSub = buf[at] == 0xFE && buf[at + 1] == 0xFE;
      at += 2;
    });
  });
  EXPECT_TRUE(sawSub);
  // Without a map toward the target the code itself is listed.
  Bytes plain(50044);
  ASSERT_TRUE(k.writeDefCP(1208, plain.data(), plain.size(), 0));
}

TEST(CodePage, BidiCcsids) {
  EXPECT_TRUE(isBidi(62251));
  EXPECT_FALSE(isBidi(62250));
  EXPECT_TRUE(isBidi(420));
  EXPECT_TRUE(isBidi(8612));
  EXPECT_FALSE(isBidi(37));
  EXPECT_FALSE(isBidiTransformWanted(424));  // "Bidi Transform" not set: no transform
}

TEST(Varsel, HelpersPackBaseAndSelector) {
  std::uint32_t bpv = tqz::nls::bpvFromShort(0xE6, 0x0300);
  EXPECT_TRUE(tqz::nls::hasVarsel(bpv));
  EXPECT_EQ(tqz::nls::bpv2utf32(bpv), 0xE6u);
  EXPECT_EQ(tqz::nls::bpv2varsel(bpv), 0x0300);
  // U+0041 is no selector, so the result is the bare base character.
  EXPECT_EQ(tqz::nls::bpvFromShort(0xE6, 0x0041), 0xE6u);
  EXPECT_EQ(tqz::nls::vsEnumFromShort(0x309A), 10u);
  EXPECT_FALSE(tqz::nls::isVarsel(0x0041));
}

TEST(Varsel, MapsAgreeWithTheKnownPairs) {
  EXPECT_EQ(bpv2dbc(13488, 1399).at(tqz::nls::bpvFromShort(0xE6, 0x0300)), 0xECC3u);
  EXPECT_EQ(dbc2bpv(16684, 1200).at(0xECC3), tqz::nls::bpvFromShort(0xE6, 0x0300));
  EXPECT_EQ(bpv2dbc(61952, 1371).at(0x2F80E), 0xFDB0u);
  EXPECT_EQ(bpv2dbc(61952, 1371).at(0x2F80F), 0xFDB1u);
  EXPECT_EQ(bpv2dbc(1200, 1379).at(tqz::nls::bpvFromShort(0xCA, 0x0304)), 0xDC4Eu);
  EXPECT_TRUE(dbc2bpv(1208, 1399).empty());  // UTF-8 is no variation partner
  // A Unicode partner alone is not enough: a pair without variation codes yields an empty map.
  EXPECT_TRUE(dbc2bpv(13488, 937).empty());
}

}  // namespace

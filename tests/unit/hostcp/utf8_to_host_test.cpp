// UTF-8 text into single-byte host code pages: the two steps through UTF-16
// (UTF-8 to 13488, 13488 to the host by its table) in one pass. The two
// steps (convertTwoStep) are the oracle for every result, glibc iconv for
// the characters of well-formed text.
#include <gtest/gtest.h>

#include <random>

#include "hostcp_test_util.hpp"

using namespace hostcptest;

namespace {

class Utf8ToHost : public ::testing::Test {
 protected:
  void SetUp() override { installTables(); }
};

const unsigned long kHosts[] = {37, 273, 500, 1047, 1140, 1141, 850};

// Pieces of text: characters of one to four bytes, ones the host lacks, and
// every kind of ill-formed UTF-8 the first step replaces.
const char* const kPieces[] = {
    "41", "7a", "00", "20", "c3bc", "c3a9", "c39f", "c2a4", "c2a0", "e282ac",  // ASCII, Latin-1, the euro
    "e4b8ad", "efbfbd", "f09f9880", "f48fbfbf",                                // CJK, U+FFFD, beyond the BMP
    "80", "bf", "c080", "c1bf", "e08080", "eda080", "edbfbf",                  // lone trail, overlong, surrogates
    "f4908080", "f5808080", "f888808080", "fe", "ff",                          // past U+10FFFF, never valid
    "e241", "e28241", "f09f41", "c3",                                          // cut short by the next byte
};

TEST_F(Utf8ToHost, EachHostCodePageRunsInOnePass) {
  for (unsigned long h : kHosts) {
    const PiNlConverter& c = converter(1208, h);
    EXPECT_EQ(c.conversionType(), 47u) << h;
    EXPECT_TRUE(c.twoStepsInOnePass()) << h;
  }
}

// Each piece alone, behind ASCII and before it, and cut at the end of the
// text, into targets of every size, measuring or not, counts wanted or not.
TEST_F(Utf8ToHost, EdgeTextsEndAsTheTwoStepsEndAtEveryTargetSize) {
  for (unsigned long h : kHosts) {
    const PiNlConverter& c = converter(1208, h);
    for (const char* piece : kPieces) {
      const Bytes p = fromHex(piece);
      Bytes around = fromHex("4142");
      around.insert(around.end(), p.begin(), p.end());
      around.push_back(0x43);
      Bytes cut = fromHex("41");
      cut.insert(cut.end(), p.begin(), p.end() - (p.size() > 1 ? 1 : 0));  // a truncated tail
      for (const Bytes& text : {p, around, cut}) {
        SCOPED_TRACE(std::to_string(h) + " " + hex(text));
        for (std::size_t size = 0; size <= text.size() + 2; ++size)
          for (int flags = 0; flags < 4; ++flags)
            ASSERT_EQ(differenceFromTwoSteps(c, text, size, flags & 1, flags & 2), "");
      }
    }
  }
  EXPECT_EQ(differenceFromTwoSteps(converter(1208, 37), {}, 0), "");
  EXPECT_EQ(differenceFromTwoSteps(converter(1208, 37), {}, 5), "");
}

TEST_F(Utf8ToHost, RandomTextsOfPiecesAndBytesEndAsTheTwoStepsEnd) {
  std::mt19937 random(20261214);
  const PiNlConverter::PADINFO pads[] = {{}, PiNlConverter::g_pad[PiNlConverter::PAD_EBCDIC_BLANK]};
  for (const auto& pad : pads) {
    for (unsigned long h : kHosts) {
      const PiNlConverter& c = converter(1208, h, true, pad);
      ASSERT_TRUE(c.twoStepsInOnePass());
      for (int n = 0; n < 300; ++n) {
        Bytes text;
        const int parts = static_cast<int>(random() % 40);
        for (int k = 0; k < parts; ++k) {
          if (random() % 4 == 0) {
            text.push_back(static_cast<unsigned char>(random()));
          } else {
            const Bytes p = fromHex(kPieces[random() % (sizeof kPieces / sizeof kPieces[0])]);
            text.insert(text.end(), p.begin(), p.end());
          }
        }
        SCOPED_TRACE(std::to_string(h) + " " + hex(text));
        ASSERT_EQ(differenceFromTwoSteps(c, text, text.size() + 4), "");
        ASSERT_EQ(differenceFromTwoSteps(c, text, text.size() / 2, n & 1, n & 2), "");
      }
    }
  }
}

TEST_F(Utf8ToHost, WellFormedTextBecomesWhatGlibcMakesOfIt) {
  // Latin text, as UTF-16BE for the oracle.
  const std::u16string text = u"M\u00fcller & S\u00f6hne, Caf\u00e9 Cr\u00e8me 12 [x] {y} \u00bd\u00d7\u00ff";
  Bytes utf8;
  for (char16_t u : text) {
    if (u < 0x80) {
      utf8.push_back(static_cast<unsigned char>(u));
    } else if (u < 0x800) {
      utf8.insert(utf8.end(), {static_cast<unsigned char>(0xC0 | u >> 6), static_cast<unsigned char>(0x80 | (u & 0x3F))});
    } else {
      utf8.insert(utf8.end(), {static_cast<unsigned char>(0xE0 | u >> 12),
                               static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F)),
                               static_cast<unsigned char>(0x80 | (u & 0x3F))});
    }
  }
  for (unsigned long h : {37ul, 273ul, 1140ul, 1141ul}) {
    SCOPED_TRACE(h);
    auto lines = oracle({"encode", std::to_string(h), hex(utf16be(text))});
    ASSERT_EQ(lines.size(), 1u);
    Result r = run(converter(1208, h), utf8, utf8.size());
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(hex(r.written), lines[0][0]);
  }
}

}  // namespace

// Pairs served by iconv: substitutes, the full target, padding, and sharing
// one converter between threads.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nls_test_util.hpp"

using namespace nlstest;

namespace {

TEST(IconvPairs, UnmappableUtf16CharacterBecomesDeleteAndIsCounted) {
  PiNlConverter* c = converter(1200, 819);
  ASSERT_EQ(c->conversionType(), 49u);
  Result r = run(*c, fromHex("00 41 4E 00"), 8);
  EXPECT_EQ(r.rc, 6107u);
  EXPECT_EQ(hex(r.out), "41 7F");
  EXPECT_EQ(r.d.substitutionCount, 1u);
  EXPECT_EQ(r.d.firstSubstitutionIndex, 2u);
  EXPECT_EQ(r.d.bytesRead, 4u);
}

TEST(IconvPairs, ACharacterBeyondUFFFFTheCodeSetLacksIsOneSubstitute) {
  // U+1F600 (a surrogate pair), 'A', a low surrogate alone, 'B', in both
  // byte orders.
  for (const auto& [ccsid, text] : {std::pair<unsigned long, const char*>{1200, "D8 3D DE 00 00 41 DC 00 00 42"},
                                    std::pair<unsigned long, const char*>{1202, "3D D8 00 DE 41 00 00 DC 42 00"}}) {
    PiNlConverter* c = converter(ccsid, 367);
    ASSERT_EQ(c->conversionType(), 49u);
    Result r = run(*c, fromHex(text), 8);
    EXPECT_EQ(r.rc, 6107u) << ccsid;
    EXPECT_EQ(hex(r.out), "7F 41 7F 42") << ccsid;
    EXPECT_EQ(r.d.substitutionCount, 2u) << ccsid;
    EXPECT_EQ(r.d.firstSubstitutionIndex, 0u) << ccsid;
    EXPECT_EQ(r.d.bytesRead, 10u) << ccsid;
  }
}

// What glibc's iconv makes of one character by itself (from and to its own
// names for the code sets), or nothing when it refuses it.
std::optional<Bytes> glibcAlone(const char* from, const char* to, const Bytes& character) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no " << from << " to " << to;
    return std::nullopt;
  }
  Bytes in = character;
  char out[16];
  char* ip = reinterpret_cast<char*>(in.data());
  std::size_t il = in.size();
  char* op = out;
  std::size_t ol = sizeof out;
  const bool done = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
  iconv_close(cd);
  if (!done) return std::nullopt;
  return Bytes(out, out + (sizeof out - ol));
}

// Long texts with characters the target lacks, close together and far
// apart, with characters of several bytes between them (and, into CP1258,
// a letter that becomes two bytes): the whole text converts as glibc's
// iconv converts its characters one by one, each it refuses one
// substitute, however the converter cuts its input into the calls it makes
// of glibc's iconv or takes units it met before by what iconv made of them;
// into a target of half that, the full point falls on a whole character
// and the rest is measured.
TEST(IconvPairs, LongTextsWithSubstitutesConvertAsGlibcConvertsTheirCharactersOneByOne) {
  struct Case {
    unsigned long source, target;
    const char *from, *to;
    const char* substitute;
    std::vector<const char*> characters;  // the last one, the target lacks
  } cases[] = {
      {1200, 367, "UTF-16BE", "ANSI_X3.4-1968", "7F", {"00 41", "00 62", "D8 3D DE 00", "00 E9"}},
      {1202, 819, "UTF-16LE", "ISO-8859-1", "7F", {"41 00", "E9 00", "3D D8 00 DE", "AC 20"}},
      {1200, 1258, "UTF-16BE", "CP1258", "7F", {"00 41", "1E A0", "00 E0", "4E 2D"}},
      {954, 1200, "EUC-JP", "UTF-16BE", "FF FD", {"41", "A4 AB", "B0 A1", "FF"}},
      {1200, 954, "UTF-16BE", "EUC-JP", "7F", {"00 41", "30 4B", "4E 2D", "D8 3D DE 00"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.source) + " -> " + std::to_string(k.target));
    PiNlConverter* c = converter(k.source, k.target);
    ASSERT_EQ(c->conversionType(), 49u);
    // Stretches of 300 characters: substitutes every few characters, then
    // one in 97.
    Bytes text;
    Bytes want;
    std::uint64_t substitutes = 0;
    for (std::size_t i = 0; i < 3000; ++i) {
      const std::size_t n = k.characters.size();
      const std::size_t pick = (i / 300) % 2 == 0 ? (i * 7 + i / 11) % n : i % 97 == 0 ? n - 1 : i % (n - 1);
      const Bytes character = fromHex(k.characters[pick]);
      const std::optional<Bytes> made = glibcAlone(k.from, k.to, character);
      const Bytes alone = made ? *made : fromHex(k.substitute);
      text.insert(text.end(), character.begin(), character.end());
      want.insert(want.end(), alone.begin(), alone.end());
      substitutes += made ? 0 : 1;
    }
    ASSERT_GT(substitutes, 0u);
    // Where two outputs first differ (or their common length).
    const auto firstDifference = [](const Bytes& a, const Bytes& b) {
      std::size_t at = 0;
      while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
      return at;
    };
    const Result whole = run(*c, text, want.size() + 16);
    EXPECT_EQ(whole.rc, 6107u);
    EXPECT_EQ(whole.out.size(), want.size());
    EXPECT_EQ(firstDifference(whole.out, want), std::min(whole.out.size(), want.size()));
    EXPECT_EQ(whole.d.substitutionCount, substitutes);
    EXPECT_EQ(whole.d.bytesRead, text.size());
    const Result half = run(*c, text, want.size() / 2);
    EXPECT_EQ(half.rc, 111u);
    EXPECT_EQ(firstDifference(half.out, want), half.out.size());
    EXPECT_GE(half.out.size() + 4, want.size() / 2);
    EXPECT_EQ(half.d.requiredLength, want.size());
  }
}

// Into a shifted code set the substitute closes the double-byte run (glibc's
// bytes for the text with the substitute's character in its place); a
// target too small for the whole holds a beginning of those bytes and the
// length needed is the whole, wherever the target ends.
TEST(IconvPairs, ASubstituteIntoAShiftedCodeSetClosesTheRunInAnyTargetSize) {
  struct Case {
    unsigned long source, target;
    const char *from, *to;
    const char *text, *read;  // the text, and with the substitute's character for U+0E01
  } cases[] = {
      {1202, 5029, "UTF-16LE", "CP933", "5C D5 01 0E 00 AE 5A 00", "5C D5 1A 00 00 AE 5A 00"},
      {1200, 5067, "UTF-16BE", "ISO-2022-KR", "D5 5C 0E 01 AE 00 00 5A", "D5 5C 00 7F AE 00 00 5A"},
      {1200, 5052, "UTF-16BE", "ISO-2022-JP", "65 E5 0E 01 00 41", "65 E5 00 7F 00 41"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.source) + " -> " + std::to_string(k.target));
    PiNlConverter* c = converter(k.source, k.target);
    ASSERT_EQ(c->conversionType(), 49u);
    const std::optional<Bytes> want = glibcAlone(k.from, k.to, fromHex(k.read));
    ASSERT_TRUE(want);
    const Bytes text = fromHex(k.text);
    for (std::size_t size = 0; size <= want->size(); ++size) {
      SCOPED_TRACE(size);
      const Result r = run(*c, text, size);
      EXPECT_EQ(r.rc, size == want->size() ? 6107u : 111u);
      EXPECT_EQ(hex(r.out), hex(Bytes(want->begin(), want->begin() + static_cast<long>(r.out.size()))));
      EXPECT_EQ(r.d.requiredLength, want->size());
    }
  }
}

TEST(IconvPairs, SubstituteIntoUtf16IsUFFFDInTheTargetByteOrder) {
  // 0x81 has no character in code page 1252.
  Result be = run(*converter(1252, 1200), fromHex("41 81 42"), 16);
  EXPECT_EQ(be.rc, 6107u);
  EXPECT_EQ(hex(be.out), "00 41 FF FD 00 42");
  Result le = run(*converter(1252, 1202), fromHex("41 81 42"), 16);
  EXPECT_EQ(hex(le.out), "41 00 FD FF 42 00");
  EXPECT_EQ(le.d.firstSubstitutionIndex, 1u);
}

TEST(IconvPairs, Utf16SourceEndingInsideACharacterIsSubstitutedAndFullyCounted) {
  Result r = run(*converter(1200, 819), fromHex("00 41 00"), 8);
  EXPECT_EQ(r.rc, 6107u);
  EXPECT_EQ(hex(r.out), "41 7F");
  EXPECT_EQ(r.d.bytesRead, 3u);
  EXPECT_EQ(r.d.firstSubstitutionIndex, 2u);
}

TEST(IconvPairs, FullTargetRecordsTheFullPointAndMeasuresTheRest) {
  Bytes in(600, 0x41);
  PiNlConverter* c = converter(819, 13488);
  Result r = run(*c, in, 10);
  EXPECT_EQ(r.rc, 111u);
  EXPECT_EQ(r.d.bytesRead, 5u);
  EXPECT_EQ(r.d.bytesWritten, 10u);
  EXPECT_EQ(r.d.requiredLength, 1200u);
  Result quick = run(*c, in, 10, false);
  EXPECT_EQ(quick.rc, 111u);
  EXPECT_EQ(quick.d.bytesWritten, 10u);
  EXPECT_FALSE(quick.d.requiredLengthValid);
}

TEST(IconvPairs, PadPatternIsRepeatedWhileAWholePatternFits) {
  Bytes full;
  Result r = run(*converter(819, 13488, PiNlConverter::g_pad[7]), fromHex("41"), 7, true, &full);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 8)), "00 41 00 20 00 20 AA AA");
}

TEST(IconvPairs, OneConverterServesManyThreads) {
  PiNlConverter* c = converter(819, 1200);
  Bytes in(300);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i);
  Bytes want = run(*c, in, 600).out;
  ASSERT_EQ(want.size(), 600u);
  std::vector<int> bad(8, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int n = 0; n < 200; ++n)
        if (run(*c, in, 600).out != want) ++bad[k];
    });
  for (auto& t : threads) t.join();
  for (int b : bad) EXPECT_EQ(b, 0);
}

}  // namespace

// Pairs served by iconv: substitutes, the full target, padding, and sharing
// one converter between threads.
#include <gtest/gtest.h>

#include <thread>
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

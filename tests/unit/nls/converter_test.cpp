// The converter frame: the cache, special CCSIDs, straight copy and padding,
// two-step conversion and pairs that cannot be served.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>

#include <atomic>
#include <clocale>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls_test_util.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

using namespace nlstest;

namespace {

TEST(ConverterCache, SixteenThreadsAskingForOnePairAtOnceEndWithOneConverter) {
  constexpr int kThreads = 16;
  std::atomic<int> ready{0};
  std::vector<PiNlConverter*> got(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      got[i] = converter(1232, 1208);
    });
  }
  for (auto& t : threads) t.join();
  for (auto* c : got) EXPECT_EQ(c, got[0]);
  EXPECT_EQ(converter(1232, 1208), got[0]);
  EXPECT_TRUE(PiNlConverter::isValid(*got[0]));
}

TEST(ConverterCache, KeyIncludesSisoAndPad) {
  PiNlConverter* a = converter(1208, 1200);
  EXPECT_EQ(a, converter(1208, 1200));
  EXPECT_NE(a, converter(1208, 1200, PiNlConverter::g_pad[7]));
  EXPECT_NE(a, PiNlConverter::getMeAConverter(1208, 1200, false, {}, nullptr, PiNlConverter::kNoSystemObject));
  int local = 0;
  EXPECT_FALSE(PiNlConverter::isValidAddress(&local));
}

TEST(ConverterCache, SpecialCcsidsResolveToWorkstationAnsiAndHostCodePages) {
  // The C locale's character set is plain ASCII, which counts as 819; 819 is
  // in no row of the host table, so the host CCSID is the default 500.
  EXPECT_EQ(converter(0, 1208)->sourceCCSID(), 819u);
  EXPECT_EQ(converter(2, 1208), converter(0, 1208));
  EXPECT_EQ(converter(3, 1208)->sourceCCSID(), 819u);
  EXPECT_EQ(converter(1208, 1)->targetCCSID(), 500u);
  EXPECT_EQ(converter(1208, 65535), converter(1208, 1));
  EXPECT_EQ(converter(0, 1208), converter(819, 1208));
}

TEST(ConverterCache, WorkstationCodePageFollowsTheLocaleCharacterSet) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(converter(0, 1200)->sourceCCSID(), 1208u);
  // The host CCSID follows the ANSI code page; 1208 has no row either.
  EXPECT_EQ(converter(1200, 1)->targetCCSID(), 500u);
}

TEST(Converter, SameCcsidIsAStraightCopyWithPadding) {
  PiNlConverter* c = converter(37, 37, PiNlConverter::g_pad[4]);
  EXPECT_EQ(c->conversionType(), 0u);
  Bytes full;
  Result r = run(*c, fromHex("C1 C2 C3"), 6, true, &full);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 7)), "C1 C2 C3 40 40 40 AA");
  Result small = run(*c, fromHex("C1 C2 C3"), 2);
  EXPECT_EQ(small.rc, 111u);
  EXPECT_EQ(small.d.bytesRead, 2u);
  EXPECT_EQ(small.d.requiredLength, 3u);
  // The Unicode forms keep their own pair functions for the same CCSID.
  EXPECT_EQ(converter(1208, 1208)->conversionType(), 41u);
  EXPECT_EQ(converter(1200, 1200)->conversionType(), 23u);
  EXPECT_EQ(converter(1232, 1232)->conversionType(), 32u);
}

TEST(Converter, PadStringsMapToThePadTable) {
  struct Case {
    const char* bytes;
    unsigned long length;
    PiNlConverter::PADTYPE type;
    unsigned long padLength;
  } cases[] = {
      {"00", 1, PiNlConverter::PAD_BINARY_ZERO, 1},    {"40", 1, PiNlConverter::PAD_EBCDIC_BLANK, 1},
      {"20", 1, PiNlConverter::PAD_ASCII_BLANK, 1},    {"20 00 00 00", 4, PiNlConverter::PAD_UTF32LE_BLANK, 4},
      {"40 40", 2, PiNlConverter::PAD_DBCS_EBCDIC_BLANK, 2}, {"00 20", 2, PiNlConverter::PAD_UTF16BE_BLANK, 2},
      {"41", 1, PiNlConverter::PAD_CUSTOM, 1},         {"41 42 43", 3, PiNlConverter::PAD_CUSTOM, 3},
      {"41 42 43 44 45", 5, PiNlConverter::PAD_CUSTOM, 4},
  };
  for (const auto& c : cases) {
    Bytes b = fromHex(c.bytes);
    PiNlConverter::PADINFO p = PiNlConverter::padStringToPadInfo(b.data(), c.length);
    EXPECT_EQ(p.type, c.type) << c.bytes;
    EXPECT_EQ(p.length, c.padLength) << c.bytes;
  }
  EXPECT_EQ(PiNlConverter::padStringToPadInfo(nullptr, 2).type, PiNlConverter::PAD_NONE);
  // A custom pad of three bytes pads nothing.
  Bytes three = fromHex("41 42 43");
  Bytes full;
  run(*converter(1200, 1202, PiNlConverter::padStringToPadInfo(three.data(), 3)), fromHex("00 41"), 6, true,
      &full);
  EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 6)), "41 00 AA AA AA AA");
}

TEST(Converter, Utf8ToSingleByteRunsInTwoStepsThrough13488) {
  PiNlConverter* c = converter(1208, 819);
  EXPECT_EQ(c->conversionType(), 47u);
  // "A", e-acute, euro sign (not in 819), "B"
  Result r = run(*c, fromHex("41 C3 A9 E2 82 AC 42"), 16);
  EXPECT_EQ(r.rc, 6107u);
  EXPECT_EQ(hex(r.out), "41 E9 7F 42");
  EXPECT_EQ(r.d.substitutionCount, 1u);
  EXPECT_EQ(r.d.bytesRead, 7u);
  Result small = run(*c, fromHex("41 C3 A9 42"), 2);
  EXPECT_EQ(small.rc, 111u);
  EXPECT_EQ(small.d.requiredLength, 3u);
  // With the byte counts wanted, bytes read names the source that fitted.
  PiNlConversionDetail d;
  d.byteCountsWanted = 1;
  unsigned char out[2];
  Bytes in = fromHex("41 C3 A9 42");
  EXPECT_EQ(c->convert(in.data(), out, in.size(), 2, d), 111u);
  EXPECT_EQ(d.bytesRead, 3u);
  EXPECT_EQ(d.bytesWritten, 2u);
}

TEST(Converter, PairsWithoutATableReportConversionNotSupported) {
  // Mixed EBCDIC needs the host's table; with no system object there is none.
  for (auto pair : {std::pair<unsigned long, unsigned long>{1208, 937}, {937, 13488}, {13488, 61952}, {1208, 9999999}}) {
    PiNlConverter* c = converter(pair.first, pair.second);
    EXPECT_FALSE(c->isSupported()) << pair.first << "->" << pair.second;
    Result r = run(*c, fromHex("41 42"), 16);
    EXPECT_EQ(r.rc, 6101u);
    EXPECT_EQ(r.d.bytesRead, 0u);
    EXPECT_EQ(r.d.bytesWritten, 0u);
  }
  EXPECT_NE(converter(1208, 937)->constructionResult(), 0u);
}

TEST(Converter, SubConverterThatWouldItselfNeedTwoStepsFailsWith6104) {
  PiNlConverter c(1208, 937, true, {}, nullptr, PiNlConverter::kNoSystemObject | PiNlConverter::kStepOfTwoStep);
  EXPECT_EQ(c.constructionResult(), 6104u);
  EXPECT_FALSE(c.isSupported());
}

TEST(Converter, MaxConvertSizeFollowsTheCodePageFamilies) {
  struct Case {
    unsigned long s, t;
    std::uint64_t factor;
  } cases[] = {{1379, 1200, 4}, {1379, 13488, 4}, {935, 1202, 2}, {37, 1208, 2},   {16684, 1208, 3},
               {819, 1208, 3},  {819, 13488, 2},  {1208, 1200, 2}, {1200, 1208, 2}, {1232, 1208, 1},
               {13488, 937, 2}, {943, 937, 2},    {819, 37, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(PiNlConverter::getMaxConvertSize(c.s, c.t, 10), 10 * c.factor) << c.s << "->" << c.t;
}

// The most bytes glibc's iconv writes per source byte, over every single byte
// and every double-byte code of a code page's table (a double-byte code of a
// mixed EBCDIC page framed by shift-out/shift-in, which cost nothing per code
// in a long run), rounded up to a whole factor.
std::uint64_t iconvWorstFactor(const char* from, const char* to, bool singles, bool framedPairs) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv lacks " << from << " -> " << to;
    return 0;
  }
  std::uint64_t worst = 0;
  auto measure = [&](const std::vector<char>& in, std::size_t perCode) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[64];
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size(), ol = sizeof out;
    char* op = out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return;
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return;
    std::size_t written = sizeof out - ol;
    worst = std::max<std::uint64_t>(worst, (written + perCode - 1) / perCode);
  };
  if (singles)
    for (int b = 0; b < 256; ++b)
      if (!framedPairs || (b != 0x0E && b != 0x0F)) measure({static_cast<char>(b)}, 1);
  for (int lead = framedPairs ? 0x40 : 0x80; lead < 256; ++lead)
    for (int trail = 0x40; trail < 256; ++trail) {
      if (framedPairs)
        measure({0x0E, static_cast<char>(lead), static_cast<char>(trail), 0x0F}, 2);
      else
        measure({static_cast<char>(lead), static_cast<char>(trail)}, 2);
    }
  iconv_close(cd);
  return worst;
}

TEST(Converter, MaxConvertSizeOfMixedAndDoubleByteTextIsTheWorstCaseIconvFinds) {
  // A double-byte CCSID is measured through the mixed page whose double-byte
  // half it is (glibc has no converter for the half alone).
  enum Kind { kMixedEbcdic, kDbcsOfMixedEbcdic, kMixedAscii };
  struct Case {
    unsigned long ccsid;
    const char* iconvName;
    Kind kind;
  } cases[] = {{930, "CP930", kMixedEbcdic},         {933, "CP933", kMixedEbcdic},
               {935, "CP935", kMixedEbcdic},         {937, "CP937", kMixedEbcdic},
               {939, "CP939", kMixedEbcdic},         {1364, "CP1364", kMixedEbcdic},
               {1371, "CP1371", kMixedEbcdic},       {1388, "CP1388", kMixedEbcdic},
               {1399, "CP1399", kMixedEbcdic},       {300, "CP930", kDbcsOfMixedEbcdic},
               {834, "CP933", kDbcsOfMixedEbcdic},   {835, "CP937", kDbcsOfMixedEbcdic},
               {837, "CP935", kDbcsOfMixedEbcdic},   {4396, "CP939", kDbcsOfMixedEbcdic},
               {4930, "CP1364", kDbcsOfMixedEbcdic}, {4933, "CP1388", kDbcsOfMixedEbcdic},
               {16684, "CP1399", kDbcsOfMixedEbcdic}, {932, "CP932", kMixedAscii},
               {943, "CP932", kMixedAscii},          {950, "CP950", kMixedAscii},
               {1363, "CP949", kMixedAscii},          {1386, "GBK", kMixedAscii},
               {54936, "GB18030", kMixedAscii}};
  for (const auto& c : cases) {
    bool singles = c.kind != kDbcsOfMixedEbcdic;
    bool framed = c.kind != kMixedAscii;
    std::uint64_t utf8 = iconvWorstFactor(c.iconvName, "UTF-8", singles, framed);
    std::uint64_t utf16 = iconvWorstFactor(c.iconvName, "UTF-16BE", singles, framed);
    EXPECT_EQ(PiNlConverter::getMaxConvertSize(c.ccsid, 1208, 10), 10 * utf8) << c.ccsid << "->1208";
    for (unsigned long t : {1200ul, 1202ul, 13488ul, 13490ul})
      EXPECT_EQ(PiNlConverter::getMaxConvertSize(c.ccsid, t, 10), 10 * utf16) << c.ccsid << "->" << t;
  }
}

TEST(Converter, StringConvertUsesTheSharedConverterAndSetsTheFlag) {
  PiNlString text(std::string("h\xC3\xA9"), 1208);
  PiNlString wide = tqz::nls::converted(text, 1202);
  EXPECT_EQ(wide.codePage(), 1202);
  EXPECT_EQ(wide.flag(), 0u);
  EXPECT_EQ(hex(bytesOf(wide)), "68 00 E9 00");
  PiNlString back = tqz::nls::converted(wide, 1208);
  EXPECT_EQ(back, text);
  EXPECT_EQ(back.flag(), 1u);
  PiNlString latin = tqz::nls::converted(text, 0);  // the workstation code page: 819 here
  EXPECT_EQ(hex(bytesOf(latin)), "68 E9");
}

// A converter asked to go through Unicode whose steps cannot be had (two
// code sets no table and no iconv know) keeps the table of the pair, as
// every converter of the pair does, and says so in the trace.
TEST(Converter, FallingBackFromUnicodeToThePairsTableIsTraced) {
  const std::string folder = tqz::platform::installDir() + "/conv_tables";
  std::filesystem::create_directories(folder);
  // A single-byte table of the pair 57345 -> 57346 (E001, E002): byte b
  // becomes 255 - b.
  std::string file = std::string("\x06\x01\x00\x00\x00\x04", 6);
  for (int b = 0; b < 256; ++b) file += static_cast<char>(255 - b);
  tqztest::writeFile(folder + "/e001e002.tbl", file);
  const std::string trace = tqztest::makeTempDir("trace") + "/detail.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, trace, tqz::trace::QueueSettings()));
  ASSERT_TRUE(dTraceNL.startup());
  PiNlConverter* c = PiNlConverter::getMeAConverter(57345, 57346, true, {}, nullptr,
                                                    PiNlConverter::kNoSystemObject | PiNlConverter::kViaUnicode);
  tqz::trace::QueueSettings off;
  off.active = 0;
  tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, trace, off);
  dTraceNL.startup();
  ASSERT_TRUE(c->isSupported());
  EXPECT_EQ(c->conversionType(), 1u);
  Result r = run(*c, fromHex("00 41 FF"), 3);
  EXPECT_EQ(hex(r.out), "FF BE 00");
  EXPECT_NE(tqztest::readFile(trace).find("no steps through Unicode for scp=57345 tcp=57346"), std::string::npos);
}

}  // namespace

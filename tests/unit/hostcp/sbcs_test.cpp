// Single-byte host code pages to and from UTF-16 and to each other, over
// tables generated from Python's codecs and glibc iconv.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hostcp_test_util.hpp"
#include "platform/build_config.hpp"

using namespace hostcptest;

namespace {

class SingleByte : public ::testing::Test {
 protected:
  void SetUp() override { installTables(); }
};

TEST_F(SingleByte, EveryByteOfEachHostCodePageConvertsToUtf16AsTheCodecsDoAndBack) {
  std::vector<std::string> args = {"sbcs"};
  for (int c : {37, 273, 277, 278, 280, 284, 285, 297, 500, 871, 1047, 1140, 1141, 1142, 1143, 1144, 1145, 1146,
                1147, 1148, 1149, 850})
    args.push_back(std::to_string(c));
  auto lines = oracle(args);
  ASSERT_EQ(lines.size(), args.size() - 1);
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  for (const auto& l : lines) {
    const unsigned long ccsid = std::stoul(l[0]);
    SCOPED_TRACE("CCSID " + l[0]);
    Result to = run(converter(ccsid, 13488), all, 512);
    EXPECT_EQ(to.rc, 0u);
    EXPECT_EQ(hex(to.written), l[1]);
    EXPECT_EQ(to.d.substitutionCount, 0u);

    // A longer text in no particular byte order, of a length that leaves a
    // tail after whole blocks, in both byte orders of UTF-16.
    const Bytes units = fromHex(l[1]);
    Bytes shuffled(1037), bigEndian, littleEndian;
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(i * 167 + 11);
      shuffled[i] = b;
      bigEndian.insert(bigEndian.end(), {units[2 * b], units[2 * b + 1]});
      littleEndian.insert(littleEndian.end(), {units[2 * b + 1], units[2 * b]});
    }
    EXPECT_EQ(hex(run(converter(ccsid, 13488), shuffled, 2 * shuffled.size()).written), hex(bigEndian));
    EXPECT_EQ(hex(run(converter(ccsid, 1202), shuffled, 2 * shuffled.size()).written), hex(littleEndian));

    const Bytes text = fromHex(l[2]);
    Result back = run(converter(13488, ccsid), text, text.size());
    EXPECT_EQ(back.rc, 6107u);
    EXPECT_EQ(hex(back.written), l[3]);
    EXPECT_EQ(back.d.substitutionCount, std::stoull(l[4]));
    EXPECT_EQ(back.d.firstSubstitutionIndex, std::stoull(l[5]));
    EXPECT_EQ(back.d.requiredLength, back.written.size());
  }
}

TEST_F(SingleByte, HostCodePagesConvertToEachOtherThroughTheirTables) {
  // "Hello @[]¢!" in 37 and in 273 (where the at sign and the brackets move),
  // as Python's cp037 and cp273 codecs give it.
  const Bytes in37 = fromHex("c885939396407cbabb4a5a");
  Result r = run(converter(37, 273), in37, in37.size());
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.written), "c88593939640b563fcb04f");
  Result back = run(converter(273, 37), r.written, r.written.size());
  EXPECT_EQ(hex(back.written), hex(in37));
}

TEST_F(SingleByte, ALittleEndianUtf16TargetGetsItsUnitsSwapped) {
  Result r = run(converter(37, 1202), fromHex("c1f0"), 4);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.written), "41003000");
}

TEST_F(SingleByte, TooSmallAUtf16TargetHoldsWholeCharactersOnly) {
  const Bytes in = fromHex("c1c2c3");
  Result r = run(converter(37, 13488), in, 5);
  EXPECT_EQ(r.rc, 111u);
  EXPECT_EQ(hex(r.written), "00410042");
  EXPECT_EQ(r.out[4], 0xAA);
  EXPECT_EQ(r.d.bytesRead, 2u);
  EXPECT_EQ(r.d.requiredLength, 6u);
}

TEST_F(SingleByte, PaddingFillsTheRestOfTheTargetWithWholePatterns) {
  Result r = run(converter(37, 13488, true, PiNlConverter::g_pad[PiNlConverter::PAD_UTF16BE_BLANK]), fromHex("c1"), 7);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "004100200020aa");  // the odd last byte stays
  Result e = run(converter(13488, 37, true, PiNlConverter::g_pad[PiNlConverter::PAD_EBCDIC_BLANK]), {}, 3);
  EXPECT_EQ(e.rc, 0u);
  EXPECT_EQ(hex(e.out), "404040");
}

TEST_F(SingleByte, Utf16TargetTooSmallStopsAtTheFullPointOrMeasuresOn) {
  const Bytes in = utf16be(u"ABCD");
  Result stop = run(converter(13488, 37), in, 2, false);
  EXPECT_EQ(stop.rc, 111u);
  EXPECT_EQ(hex(stop.written), "c1c2");
  EXPECT_EQ(stop.d.bytesRead, 4u);
  EXPECT_EQ(stop.d.requiredLengthValid, 0);
  Result measure = run(converter(13488, 37), in, 2, true);
  EXPECT_EQ(measure.rc, 111u);
  EXPECT_EQ(measure.d.requiredLength, 4u);
  EXPECT_EQ(measure.d.bytesRead, 4u);
  EXPECT_EQ(measure.d.bytesWritten, 2u);
}

TEST_F(SingleByte, LoneSurrogatesAreSubstitutedAndCountedInSourceBytes) {
  struct Case {
    std::u16string text;
    unsigned long ccsid;
    const char* out;
    std::uint64_t count;
    std::uint64_t first;
  } cases[] = {
      {u"A\xD800", 37, "c13f", 1, 2},
      {u"A\xD800", 850, "417f", 1, 2},
      {u"\xDC00" u"A", 37, "3fc1", 1, 0},
      {u"AB\xD83D\xDE00" u"C", 37, "c1c23fc3", 1, 4},  // the pair is one character
      {u"A\xD800\xD800" u"B", 37, "c13f3fc2", 2, 2},
  };
  for (const auto& c : cases) {
    Result r = run(converter(13488, c.ccsid), utf16be(c.text), 16);
    SCOPED_TRACE(c.out);
    EXPECT_EQ(r.rc, 6107u);
    EXPECT_EQ(hex(r.written), c.out);
    EXPECT_EQ(r.d.substitutionCount, c.count);
    EXPECT_EQ(r.d.firstSubstitutionIndex, c.first);
  }
}

// Single-byte text to UTF-8 runs in one pass where it ran in two steps
// through 13488; the two steps stay callable (convertTwoStep) and are the
// oracle for everything around the text: counts, full point, measuring,
// padding and what the target holds past the text.
struct Outcome {
  unsigned rc = 0;
  Bytes target;
  PiNlConversionDetail d;
};

Outcome oneOrTwoSteps(const PiNlConverter& c, bool twoSteps, const Bytes& in, std::size_t targetSize, bool measure,
                      bool counts) {
  Outcome o;
  o.target.assign(targetSize + 4, 0xAA);
  o.d.measureOnOverflow = measure ? 1 : 0;
  o.d.byteCountsWanted = counts ? 1 : 0;
  static const unsigned char none = 0;
  const unsigned char* s = in.empty() ? &none : in.data();
  o.rc = twoSteps ? c.convertTwoStep(s, o.target.data(), in.size(), targetSize, o.d)
                  : c.convert(s, o.target.data(), in.size(), targetSize, o.d);
  return o;
}

// Every target size from none to more than the text needs, measuring or not,
// with the byte counts wanted or not: the one pass ends as the two steps do.
void expectSameAsTwoSteps(const PiNlConverter& c, const Bytes& in, std::size_t need) {
  for (std::size_t size = 0; size <= need + 2; ++size) {
    for (int flags = 0; flags < 4; ++flags) {
      const Outcome one = oneOrTwoSteps(c, false, in, size, flags & 1, flags & 2);
      const Outcome two = oneOrTwoSteps(c, true, in, size, flags & 1, flags & 2);
      const bool same = one.rc == two.rc && one.target == two.target &&
                        one.d.substitutionCount == two.d.substitutionCount &&
                        one.d.firstSubstitutionIndex == two.d.firstSubstitutionIndex &&
                        one.d.requiredLength == two.d.requiredLength && one.d.bytesRead == two.d.bytesRead &&
                        one.d.bytesWritten == two.d.bytesWritten && one.d.bytesReadValid == two.d.bytesReadValid &&
                        one.d.bytesWrittenValid == two.d.bytesWrittenValid &&
                        one.d.requiredLengthValid == two.d.requiredLengthValid;
      if (!same) {
        ADD_FAILURE() << "target " << size << " flags " << flags << ": rc " << one.rc << "/" << two.rc << " read "
                      << one.d.bytesRead << "/" << two.d.bytesRead << " written " << one.d.bytesWritten << "/"
                      << two.d.bytesWritten << " required " << one.d.requiredLength << "/" << two.d.requiredLength
                      << " substituted " << one.d.substitutionCount << "/" << two.d.substitutionCount << " at "
                      << one.d.firstSubstitutionIndex << "/" << two.d.firstSubstitutionIndex << "\n"
                      << hex(one.target) << "\n"
                      << hex(two.target);
        return;
      }
    }
  }
}

Bytes everyByteShuffled() {
  Bytes in(256);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 167 + 11);
  return in;
}

TEST_F(SingleByte, EveryByteOfEachPageConvertsToUtf8AsTheCodecsDoInOnePass) {
  std::vector<std::string> args = {"utf8"};
  for (int c : {37, 273, 277, 278, 280, 284, 285, 297, 500, 871, 1047, 1140, 1141, 1142, 1143, 1144, 1145, 1146,
                1147, 1148, 1149, 850, 819})
    args.push_back(std::to_string(c));
  const auto lines = oracle(args);
  ASSERT_EQ(lines.size(), args.size() - 1);
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  const Bytes shuffled = everyByteShuffled();
  for (const auto& l : lines) {
    const unsigned long ccsid = std::stoul(l[0]);
    SCOPED_TRACE("CCSID " + l[0]);
    const PiNlConverter& c = converter(ccsid, 1208);
    EXPECT_EQ(c.conversionType(), 47u);
    Result r = run(c, all, 1024);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(hex(r.written), l[1]);
    EXPECT_EQ(r.d.substitutionCount, 0u);
    EXPECT_EQ(r.d.bytesRead, 256u);
    expectSameAsTwoSteps(c, shuffled, l[1].size() / 2);
  }
  // An empty text, and padding behind the text.
  expectSameAsTwoSteps(converter(37, 1208), {}, 0);
  const PiNlConverter& padded = converter(37, 1208, true, PiNlConverter::g_pad[PiNlConverter::PAD_ASCII_BLANK]);
  expectSameAsTwoSteps(padded, fromHex("c1c2"), 2);
  EXPECT_EQ(hex(run(padded, fromHex("c1c2"), 5).out), "4142202020");
}

// A table that marks bytes with its substitution character (byte 00's entry)
// and holds forms of one, two and three UTF-8 bytes, for a code page the
// standard tables lack.
TEST_F(SingleByte, SubstitutedBytesOfAOnePassTableCountAsTheTwoStepsCountedThem) {
  constexpr unsigned long kCcsid = 870;
  Bytes file = {0x06, 0x02, 0x00, 0x00, 0x00, 0x04};  // size word (little-endian), code point
  for (unsigned b = 0; b < 256; ++b) {
    unsigned unit = 0x001A;
    if (b >= 0x40 && b < 0x80) unit = b - 0x20;
    if (b >= 0x80 && b < 0xC0) unit = 0x00A0 + (b - 0x80);
    if (b >= 0xC0) unit = 0x4E00 + (b - 0xC0);
    file.push_back(static_cast<unsigned char>(unit >> 8));
    file.push_back(static_cast<unsigned char>(unit));
  }
  const std::filesystem::path table =
      std::filesystem::path(tqz::platform::installDir()) / "conv_tables" / "036634b0.tbl";
  std::ofstream(table, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
  const PiNlConverter& c = converter(kCcsid, 1208);
  ASSERT_EQ(c.conversionType(), 47u);
  // "A", a substituted byte, a two-byte form, a three-byte form, another substitution.
  Result r = run(c, fromHex("610581c13f"), 16);
  EXPECT_EQ(r.rc, 6107u);
  EXPECT_EQ(hex(r.written), "411ac2a1e4b8811a");
  EXPECT_EQ(r.d.substitutionCount, 2u);
  EXPECT_EQ(r.d.firstSubstitutionIndex, 1u);
  expectSameAsTwoSteps(c, everyByteShuffled(), 64 + 63 + 2 * 64 + 3 * 64);
  expectSameAsTwoSteps(c, fromHex("610581c13f0062"), 10);
}

}  // namespace

// Mixed EBCDIC and pure double-byte host code pages to and from UTF-16 and
// mixed ASCII, over tables generated from glibc iconv; glibc and ICU are the
// oracles wherever the two agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "hostcp_test_util.hpp"
#include "nls/PiNlCodePage.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

using namespace hostcptest;

namespace {

class Mixed : public ::testing::Test {
 protected:
  void SetUp() override { installTables(); }
};

TEST_F(Mixed, CorpusConvertsAsGlibcAndIcuAgreeInBothDirections) {
  auto lines = oracle({"mixed", "930", "939", "1399", "937", "935", "933"});
  ASSERT_EQ(lines.size(), 6u);
  for (const auto& l : lines) {
    SCOPED_TRACE("CCSID " + l[0]);
    const unsigned long ccsid = std::stoul(l[0]);
    const Bytes text = fromHex(l[1]);
    const Bytes host = fromHex(l[2]);
    Result out = run(converter(13488, ccsid), text, host.size() + 8);
    EXPECT_EQ(out.rc, 0u);
    EXPECT_EQ(hex(out.written), hex(host));
    Result in = run(converter(ccsid, 13488), host, text.size() + 8);
    EXPECT_EQ(in.rc, 0u);
    EXPECT_EQ(hex(in.written), hex(text));
    EXPECT_EQ(in.d.shiftState, 0u);
  }
}

TEST_F(Mixed, BackslashBecomesEachTargetsOwnBackslashByte) {
  struct Case {
    unsigned long ccsid;
    const char* out;
  } cases[] = {{930, "5b"}, {939, "b2"}, {1399, "b2"}, {937, "e0"}, {935, "b2"}, {933, "e0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ccsid);
    Result r = run(converter(13488, c.ccsid), utf16be(u"\\"), 4);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(hex(r.written), c.out);
  }
}

TEST_F(Mixed, TightTargetsNeverLeaveAShiftOutRunOpen) {
  // "A", the kanji for "day" (45 62 in 930), "B": C1 0E 45 62 0F C2.
  struct Case {
    std::size_t size;
    unsigned rc;
    const char* out;
    std::uint64_t read;
    std::uint32_t shift;
  } cases[] = {
      {6, 0, "c10e45620fc2", 6, 0}, {5, 111, "c10e45620f", 4, 0}, {4, 111, "c10e0f40", 2, 0},
      {3, 111, "c10e0f", 2, 0},     {2, 111, "c140", 2, 1},       {1, 111, "c1", 2, 1},
      {0, 111, "", 0, 0},
  };
  const Bytes in = utf16be(u"A\u65E5B");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Result r = run(converter(13488, 930), in, c.size);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(hex(r.written), c.out);
    EXPECT_EQ(r.d.bytesRead, c.read);
    EXPECT_EQ(r.d.shiftState, c.shift);
    EXPECT_EQ(r.d.requiredLength, 6u);
  }
}

TEST_F(Mixed, ShiftStateCarriesAcrossCalls) {
  const PiNlConverter& in = converter(930, 13488);
  Result first = run(in, fromHex("c10e4562"), 16);
  EXPECT_EQ(first.rc, 0u);
  EXPECT_EQ(hex(first.written), "004165e5");
  EXPECT_EQ(first.d.shiftState, 1u);
  Result second = run(in, fromHex("44810fc2"), 16, true, first.d.shiftState);
  EXPECT_EQ(second.rc, 0u);
  EXPECT_EQ(hex(second.written), "30420042");
  EXPECT_EQ(second.d.shiftState, 0u);

  const PiNlConverter& out = converter(13488, 930);
  Result a = run(out, utf16be(u"A\u65E5"), 16);
  EXPECT_EQ(hex(a.written), "c10e45620f");
  EXPECT_EQ(a.d.shiftState, 0u);
  Result b = run(out, utf16be(u"\u3042B"), 16, true, a.d.shiftState);
  EXPECT_EQ(hex(b.written), "0e44810fc2");
}

// Into UTF-8 mixed text runs in two steps through UTF-16: the state the
// caller hands in reaches the first step, and where the target fills the
// state at the byte the next part begins with comes back.
TEST_F(Mixed, ShiftStateCarriesThroughTwoStepsIntoUtf8) {
  const PiNlConverter& c = converter(930, 1208);
  Result first = run(c, fromHex("c10e4562"), 16);
  EXPECT_EQ(first.rc, 0u);
  EXPECT_EQ(hex(first.written), "41e697a5");
  EXPECT_EQ(first.d.shiftState, 1u);
  Result second = run(c, fromHex("44810fc2"), 16, true, first.d.shiftState);
  EXPECT_EQ(second.rc, 0u);
  EXPECT_EQ(hex(second.written), "e3818242");
  EXPECT_EQ(second.d.shiftState, 0u);

  // "A", two double-byte characters, "B", one more: read in parts of every
  // size, each from where the last one stopped, in the state it stopped in.
  const Bytes in = fromHex("c10e456244810fc20e45620f");
  const std::string whole = hex(run(c, in, 64).written);
  ASSERT_EQ(whole, "41e697a5e3818242e697a5");
  for (std::size_t size = 3; size <= 12; ++size) {
    SCOPED_TRACE(size);
    std::string joined;
    std::size_t at = 0;
    std::uint32_t state = 0;
    for (int parts = 0; at < in.size() && parts < 12; ++parts) {
      Result r;
      r.out.assign(size, 0xAA);
      r.d.byteCountsWanted = 1;
      r.d.shiftState = state;
      r.rc = c.convert(in.data() + at, r.out.data(), in.size() - at, size, r.d);
      ASSERT_TRUE(r.rc == 0 || r.rc == 111u) << r.rc;
      joined += hex(Bytes(r.out.begin(), r.out.begin() + static_cast<std::ptrdiff_t>(r.d.bytesWritten)));
      at += static_cast<std::size_t>(r.d.bytesRead);
      state = r.d.shiftState;
    }
    EXPECT_EQ(joined, whole);
    EXPECT_EQ(state, 0u);
  }
}

TEST_F(Mixed, LoneByteAtTheEndOfADoubleByteRunStopsWith6108) {
  Result r = run(converter(930, 13488), fromHex("0e456245"), 16);
  EXPECT_EQ(r.rc, 6108u);
  EXPECT_EQ(hex(r.written), "65e5");
  EXPECT_EQ(r.d.substitutionCount, 1u);
  EXPECT_EQ(r.d.firstSubstitutionIndex, 3u);
  EXPECT_EQ(r.d.bytesRead, 3u);

  Result ascii = run(converter(930, 943), fromHex("0e456245"), 16);
  EXPECT_EQ(ascii.rc, 6108u);
  EXPECT_EQ(ascii.written.size(), 2u);
  EXPECT_EQ(ascii.d.firstSubstitutionIndex, 3u);
}

TEST_F(Mixed, PlaneTwoCharactersBecomeSurrogatePairsNeverSplit) {
  auto lines = oracle({"plane2", "1399"});
  ASSERT_EQ(lines.size(), 1u);
  const Bytes host = fromHex("0e" + lines[0][0] + "0f");
  Result whole = run(converter(1399, 13488), host, 4);
  EXPECT_EQ(whole.rc, 0u);
  EXPECT_EQ(hex(whole.written), lines[0][1]);
  for (std::size_t size : {2u, 3u}) {
    Result cut = run(converter(1399, 13488), host, size);
    EXPECT_EQ(cut.rc, 111u);
    EXPECT_EQ(cut.d.bytesWritten, 0u);
    EXPECT_EQ(cut.out[0], 0xAA);
  }
  Result back = run(converter(13488, 1399), fromHex(lines[0][1]), 8);
  EXPECT_EQ(back.rc, 0u);
  EXPECT_EQ(hex(back.written), hex(host));
}

TEST_F(Mixed, VariationSelectorJoinsItsBaseWhenTheTableHasThePair) {
  // ECC3 is U+00E6 followed by U+0300 in 1399 (glibc and ICU agree).
  Result in = run(converter(1399, 13488), fromHex("0eecc30f"), 8);
  EXPECT_EQ(in.rc, 0u);
  EXPECT_EQ(hex(in.written), "00e60300");
  Result out = run(converter(13488, 1399), fromHex("00e60300"), 8);
  EXPECT_EQ(out.rc, 0u);
  EXPECT_EQ(hex(out.written), "0eecc30f");
  // Without a pair in the table the selector is a character of its own.
  Result alone = run(converter(13488, 1399), fromHex("0300"), 8);
  Result joined = run(converter(13488, 1399), fromHex("00410300"), 8);
  EXPECT_EQ(hex(joined.written), "c1" + hex(alone.written));
}

// UTF-16 units whose low byte is FF ('ÿ', ideographs such as U+7AFF) sit in
// the last column of a table from Unicode, as characters like any other; and
// 1390 holds its double-byte characters, those that are two of Unicode
// too, with the bytes of 1399. Each code set's text by glibc, both ways.
TEST_F(Mixed, EveryMixedCodeSetConvertsTheCharactersItHoldsEndingInFF) {
  const char* const candidates[] = {"\xC3\xBF", "\xE4\xBB\xBF", "\xE5\xAF\xBF", "\xE5\xB7\xBF", "\xE6\xB3\xBF",
                                    "\xE7\xAB\xBF", "\xE8\xAB\xBF", "\xE9\xAB\xBF", "\xE3\x83\xBF",
                                    "\xE3\x81\x8B\xE3\x82\x9A"};  // ... and 'か゚'
  const std::pair<unsigned long, const char*> sets[] = {{930, "CP930"},   {939, "CP939"},   {1399, "CP1399"},
                                                        {1390, "CP1390"}, {935, "CP935"},   {933, "CP933"},
                                                        {937, "CP937"},   {1364, "CP1364"}, {1371, "CP1371"},
                                                        {1388, "CP1388"}};
  for (const auto& [ccsid, name] : sets) {
    SCOPED_TRACE(ccsid);
    // "a", each candidate the code set holds as a double-byte character, "b".
    std::string utf8 = "a";
    int held = 0;
    for (const char* c : candidates) {
      const std::string one = tqztest::iconvText(c, "UTF-8", name);
      if (one.size() == 4 && one[0] == '\x0E' && tqztest::iconvText(one, name, "UTF-8") == c) {
        utf8 += c;
        ++held;
      }
    }
    utf8 += "b";
    ASSERT_GT(held, 0);
    const std::string text = tqztest::iconvText(utf8, "UTF-8", "UTF-16BE");
    const std::string host = tqztest::iconvText(utf8, "UTF-8", name);
    ASSERT_FALSE(host.empty());
    Result out = run(converter(13488, ccsid), Bytes(text.begin(), text.end()), host.size() + 8);
    EXPECT_EQ(out.rc, 0u);
    EXPECT_EQ(hex(out.written), hex(Bytes(host.begin(), host.end())));
    Result in = run(converter(ccsid, 13488), Bytes(host.begin(), host.end()), text.size() + 8);
    EXPECT_EQ(in.rc, 0u);
    EXPECT_EQ(hex(in.written), hex(Bytes(text.begin(), text.end())));
  }
}

// Where two texts of many bytes first differ ("" when they do not).
std::string firstDifference(const Bytes& got, const Bytes& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "";
  const auto from = [at](const Bytes& b) {
    return hex(Bytes(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())),
                     b.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8, b.size()))));
  };
  return "byte " + std::to_string(at) + " of " + std::to_string(got.size()) + ": " + from(got) + ", " + from(want) +
         " expected";
}

// The private-use characters (user-defined characters) that the host's
// tables write past the lead bytes of the records of 930 and 939 (0x72) and
// 933 (0xDA): the tables into Unicode have no rows for them and read them
// through the tables that write them. Every one, both ways, as glibc and ICU
// agree, mixed and (930) as double-byte text without shifts.
TEST_F(Mixed, PrivateUseCharactersPastTheRecordsLeadBytesReadBackAsWritten) {
  const auto lines = oracle({"past", "930", "939", "933"});
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) {
    SCOPED_TRACE("CCSID " + l[0]);
    const unsigned long ccsid = std::stoul(l[0]);
    const Bytes text = fromHex(l[1]);
    const Bytes host = fromHex(l[2]);
    Result out = run(converter(13488, ccsid), text, host.size() + 8);
    EXPECT_EQ(out.rc, 0u);
    EXPECT_EQ(firstDifference(out.written, host), "");
    Result in = run(converter(ccsid, 13488), host, text.size() + 8);
    EXPECT_EQ(in.rc, 0u);
    EXPECT_EQ(in.d.substitutionCount, 0u);
    EXPECT_EQ(firstDifference(in.written, text), "");
    if (ccsid != 930) continue;
    const Bytes pure(host.begin() + 1, host.end() - 1);
    Result pureIn = run(converter(930, 13488, false), pure, text.size() + 8);
    EXPECT_EQ(pureIn.rc, 0u);
    EXPECT_EQ(firstDifference(pureIn.written, text), "");
  }
}

// The host's table into 931 (930's double-byte characters beside CCSID 37's)
// here writes U+E7FE as it writes U+E7FF, 73 D4, past the record's lead
// bytes: no reading can tell the two apart, so each is refused (a
// substitution) when written and 73 D4 reads as U+FFFD, while U+E7FD (73 D2)
// goes both ways. The tables are 930's and 37's, put together as the host's
// tables of 931 are; no other test converts 931, so none of its tables is
// cached in this process before.
TEST_F(Mixed, TwoCharactersWrittenAsOneCodePastTheLeadBytesAreEachRefused) {
  namespace fs = std::filesystem;
  const std::string dir = tqz::platform::installDir() + "/conv_tables/";
  std::string into = tqztest::readFile(dir + "34b003a2.tbl");      // 13488 to 930
  std::string from = tqztest::readFile(dir + "03a234b0.tbl");      // 930 to 13488
  const std::string part = tqztest::readFile(dir + "002534b0.tbl");  // 37 to 13488, the single-byte part
  ASSERT_EQ(part.size(), 518u);
  from.replace(250, part.size(), part);
  unsigned char rows[256];
  PiNlCodePage::getCodePage(13488).fillMapTable(rows, 1);
  const auto at = [&rows](unsigned cp) { return 1280 + 6 + 2 * (std::size_t(rows[cp >> 8]) * 256 + (cp & 0xFF)); };
  ASSERT_EQ(hex(Bytes(into.begin() + static_cast<std::ptrdiff_t>(at(0xE7FF)),
                      into.begin() + static_cast<std::ptrdiff_t>(at(0xE7FF) + 2))),
            "73d4");
  into[at(0xE7FE)] = '\x73';
  into[at(0xE7FE) + 1] = '\xD4';
  tqztest::writeFile(dir + "34b003a3.tbl", into);
  tqztest::writeFile(dir + "03a334b0.tbl", from);
  for (const char* name : {"34b003a3.tbl", "03a334b0.tbl"}) fs::permissions(dir + name, fs::perms(0644));

  Result out = run(converter(13488, 931), utf16be(u"A\uE7FEB\uE7FF\uE7FD"), 16);
  EXPECT_EQ(out.rc, 6107u);
  EXPECT_EQ(out.d.substitutionCount, 2u);
  EXPECT_EQ(out.d.firstSubstitutionIndex, 2u);
  EXPECT_EQ(hex(out.written), "c16fc26f0e73d20f");
  Result in = run(converter(931, 13488), fromHex("c10e73d473d20f"), 16);
  EXPECT_EQ(in.rc, 6107u);
  EXPECT_EQ(in.d.substitutionCount, 1u);
  EXPECT_EQ(hex(in.written), "0041fffde7fd");
  // As double-byte text without shifts the same.
  Result pure = run(converter(13488, 931, false), utf16be(u"\uE7FF\uE7FD"), 8);
  EXPECT_EQ(pure.rc, 6107u);
  EXPECT_EQ(hex(pure.written), "fefe73d2");
}

TEST_F(Mixed, PureDoubleByteIgnoresAnOddLastByte) {
  Result r = run(converter(930, 13488, false), fromHex("456244"), 8);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.written), "65e5");
  Result back = run(converter(13488, 930, false), utf16be(u"\u65E5A"), 8);
  EXPECT_EQ(back.rc, 6107u);
  EXPECT_EQ(hex(back.written), "4562fefe");
  EXPECT_EQ(back.d.firstSubstitutionIndex, 2u);
  Result dbcs = run(converter(930, 939, false), fromHex("45624481"), 8);
  EXPECT_EQ(dbcs.rc, 0u);
  EXPECT_EQ(hex(dbcs.written), "45624481");
}

TEST_F(Mixed, MixedAsciiGainsAndLosesShiftBytes) {
  // "A", hiragana A, "B" in 943 and in 930.
  Result e = run(converter(943, 930), fromHex("4182a042"), 8);
  EXPECT_EQ(e.rc, 0u);
  EXPECT_EQ(hex(e.written), "c10e44810fc2");
  Result a = run(converter(930, 943), e.written, 8);
  EXPECT_EQ(a.rc, 0u);
  EXPECT_EQ(hex(a.written), "4182a042");
  // A run that ends the source is closed; a lead byte that ends it is single.
  EXPECT_EQ(hex(run(converter(943, 930), fromHex("82a0"), 8).written), "0e44810f");
  Result lead = run(converter(943, 930), fromHex("4182"), 8);
  EXPECT_EQ(lead.written.size(), 2u);
  EXPECT_EQ(lead.written[0], 0xC1);
  // Two target bytes left inside a run when the next pair comes: 0F 40.
  Result tight = run(converter(943, 930), fromHex("82a082a2"), 5);
  EXPECT_EQ(tight.rc, 111u);
  EXPECT_EQ(hex(tight.written), "0e44810f40");
}

TEST_F(Mixed, ShiftBytesTakenByteByByteIntoASingleByteCodePageAreSubstitutions) {
  Result r = run(converter(930, 37), fromHex("c10e45620fc2"), 6);
  EXPECT_EQ(r.d.substitutionCount, 2u);
  EXPECT_EQ(r.d.firstSubstitutionIndex, 1u);
  EXPECT_EQ(r.rc, 6107u);
}

TEST_F(Mixed, WithoutItsSingleBytePartUtf16ToMixedEbcdicIsNotSupported) {
  std::filesystem::remove(tqz::platform::installDir() + "/conv_tables/012234b0.tbl");
  Result r = run(converter(13488, 930), utf16be(u"A"), 8);
  EXPECT_EQ(r.rc, 6101u);
  EXPECT_EQ(r.d.bytesWritten, 0u);
}

}  // namespace

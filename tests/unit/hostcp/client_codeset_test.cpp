// Host single-byte text to and from the client's single-byte code sets that
// no table of the pair serves (ASCII, ISO 8859, the Windows sets): two steps
// through UTF-16, a host table one way and glibc iconv the other, that a
// table of both steps serves in one pass. The two steps (convertTwoStep) are
// the oracle for everything the converter reports; glibc iconv and Python's
// codecs for the characters themselves.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <set>

#include "hostcp_test_util.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/charset_names.hpp"

using namespace hostcptest;

namespace {

class ClientCodeSet : public ::testing::Test {
 protected:
  void SetUp() override { installTables(); }
};

// Every CCSID the system knows a charset name for that is no double-byte or
// Unicode code page: the candidates, of which the converters find the
// single-byte ones.
std::vector<unsigned long> namedCodeSets() {
  std::set<unsigned long> out;
  for (const auto& row : tqz::nls::g_ChsetToCcsidTable) {
    const unsigned long c = row.ccsid;
    if (c != 0 && PiNlCodePage::getCodePage(static_cast<long>(c)).family == PiNlCodePage::kSingleByte) out.insert(c);
  }
  return {out.begin(), out.end()};
}

// The client sets a program meets: by CCSID, and by glibc's own name for
// the oracle.
struct ClientSet {
  unsigned long ccsid;
  const char* glibc;
};
const ClientSet kClientSets[] = {
    {367, "ANSI_X3.4-1968"}, {819, "ISO-8859-1"}, {912, "ISO-8859-2"}, {915, "ISO-8859-5"},
    {813, "ISO-8859-7"},     {920, "ISO-8859-9"}, {923, "ISO-8859-15"}, {1250, "CP1250"},
    {1251, "CP1251"},        {1252, "CP1252"},    {1253, "CP1253"},    {1254, "CP1254"},
    {1257, "CP1257"},
};

// Every byte in a shuffled order, eight times over; for the client sets of
// kClientSets every pair of bytes as well (a step that looked at a byte's
// neighbours would show there), and the shuffled bytes into targets too
// small for them.
void expectSameAsTwoSteps(unsigned long host, const std::vector<unsigned long>& clients,
                          std::vector<unsigned long>* onePass) {
  Bytes shuffled(2048);
  for (std::size_t i = 0; i < shuffled.size(); ++i) shuffled[i] = static_cast<unsigned char>(i * 167 + 11);
  const Bytes pairs = everyBytePair();
  std::vector<std::string> twoSteps;
  for (unsigned long client : clients) {
    for (int toClient = 0; toClient < 2; ++toClient) {
      const unsigned long s = toClient ? host : client, t = toClient ? client : host;
      const PiNlConverter& c = converter(s, t);
      if (!c.isSupported() || c.conversionType() != 47) continue;
      if (!c.twoStepsInOnePass()) {
        twoSteps.push_back(std::to_string(s) + "->" + std::to_string(t));
        continue;
      }
      if (onePass != nullptr && toClient) onePass->push_back(client);
      EXPECT_EQ(differenceFromTwoSteps(c, shuffled, shuffled.size()), "") << s << " -> " << t;
      EXPECT_EQ(differenceFromTwoSteps(c, shuffled, shuffled.size() + 3), "") << s << " -> " << t;
      const bool common = std::any_of(std::begin(kClientSets), std::end(kClientSets),
                                      [client](const ClientSet& cs) { return cs.ccsid == client; });
      if (common) {
        EXPECT_EQ(differenceFromTwoSteps(c, pairs, pairs.size()), "") << s << " -> " << t;
        // Targets too small for the text, as each part of a long value read
        // in parts has: the full point and counts of the two steps, measured
        // on or not, with the byte counts wanted or not.
        for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{677}}) {
          for (int flags = 0; flags < 4; ++flags) {
            EXPECT_EQ(differenceFromTwoSteps(c, shuffled, size, flags & 1, flags & 2), "")
                << s << " -> " << t << " into " << size << " bytes, flags " << flags;
          }
        }
      }
    }
  }
  std::string list;
  for (const auto& p : twoSteps) list += " " + p;
  std::cout << "host " << host << ": pairs kept in two steps:" << list << "\n";
}

TEST_F(ClientCodeSet, EverySingleByteCodeSetOf37RunsInOnePassWithTheTwoStepsResults) {
  std::vector<unsigned long> onePass;
  expectSameAsTwoSteps(37, namedCodeSets(), &onePass);
  // 819 and 850 have tables of their own with 37.
  for (unsigned long c : {367ul, 912ul, 923ul, 1250ul, 1252ul, 1254ul})
    EXPECT_NE(std::find(onePass.begin(), onePass.end(), c), onePass.end()) << c;
  for (unsigned long c : {367ul, 912ul, 1252ul}) EXPECT_TRUE(converter(c, 37).twoStepsInOnePass()) << c;
}

TEST_F(ClientCodeSet, EverySingleByteCodeSetOf500And1140RunsInOnePassWithTheTwoStepsResults) {
  expectSameAsTwoSteps(500, namedCodeSets(), nullptr);
  expectSameAsTwoSteps(1140, namedCodeSets(), nullptr);
  EXPECT_TRUE(converter(500, 819).twoStepsInOnePass());
  EXPECT_TRUE(converter(819, 1140).twoStepsInOnePass());
}

// A code set that reads more than one byte at a time (several bytes a
// character, shifts, marks joined to the letter before them) keeps the steps.
TEST_F(ClientCodeSet, CodeSetsThatReadSeveralBytesAtATimeKeepTheTwoSteps) {
  for (unsigned long c : {970ul, 5052ul, 25546ul, 1255ul, 1258ul}) {
    const PiNlConverter& from = converter(c, 37);
    if (!from.isSupported()) continue;
    EXPECT_FALSE(from.twoStepsInOnePass()) << c;
  }
}

// glibc's one byte (or none) for a UTF-16BE unit.
int glibcEncode(iconv_t cd, unsigned unit) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit)};
  char out[8];
  char* ip = in;
  char* op = out;
  std::size_t il = 2, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || sizeof out - ol != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

// glibc's UTF-16BE unit for one byte, or -1.
int glibcDecode(iconv_t cd, unsigned char b) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(b);
  char out[8];
  char* ip = &in;
  char* op = out;
  std::size_t il = 1, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || sizeof out - ol != 2) return -1;
  return static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]);
}

TEST_F(ClientCodeSet, EveryByteBecomesWhatTheCodecsMakeOfItsCharacter) {
  const std::vector<unsigned long> hosts = {37, 500, 1140, 273};
  std::vector<std::string> args = {"sbcs"};
  for (unsigned long h : hosts) args.push_back(std::to_string(h));
  const auto lines = oracle(args);
  ASSERT_EQ(lines.size(), hosts.size());
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  for (const auto& l : lines) {
    const unsigned long host = std::stoul(l[0]);
    const Bytes units = fromHex(l[1]);  // Python's codec: each host byte as UTF-16BE
    auto unitOf = [&](unsigned b) { return static_cast<unsigned>(units[2 * b] << 8 | units[2 * b + 1]); };
    for (const ClientSet& cs : kClientSets) {
      SCOPED_TRACE(std::to_string(host) + " and " + cs.glibc);
      iconv_t enc = iconv_open(cs.glibc, "UTF-16BE");
      iconv_t dec = iconv_open("UTF-16BE", cs.glibc);
      ASSERT_NE(enc, reinterpret_cast<iconv_t>(-1));
      ASSERT_NE(dec, reinterpret_cast<iconv_t>(-1));

      // Host to client: a character the client lacks is 7F and counted.
      Result out = run(converter(host, cs.ccsid), all, 256);
      std::uint64_t bad = 0, firstBad = 256;
      for (unsigned b = 0; b < 256; ++b) {
        const int want = glibcEncode(enc, unitOf(b));
        if (want < 0 && bad++ == 0) firstBad = b;
        EXPECT_EQ(out.out[b], want < 0 ? 0x7F : want) << "host byte " << b;
      }
      EXPECT_EQ(out.d.substitutionCount, bad);
      if (bad) {
        EXPECT_EQ(out.d.firstSubstitutionIndex, firstBad);
      }

      // Client to host: the first host byte of the character, else 3F.
      Result back = run(converter(cs.ccsid, host), all, 256);
      bad = 0;
      firstBad = 256;
      for (unsigned b = 0; b < 256; ++b) {
        const int unit = glibcDecode(dec, static_cast<unsigned char>(b));
        int want = -1;
        for (unsigned h = 0; h < 256 && unit >= 0 && want < 0; ++h)
          if (unitOf(h) == static_cast<unsigned>(unit)) want = static_cast<int>(h);
        if (want < 0 && bad++ == 0) firstBad = b;
        EXPECT_EQ(back.out[b], want < 0 ? 0x3F : want) << "client byte " << b;
      }
      EXPECT_GE(back.d.substitutionCount, bad);
      if (bad) {
        EXPECT_EQ(back.d.firstSubstitutionIndex, firstBad);
      }
      iconv_close(enc);
      iconv_close(dec);
    }
  }
}

// Short texts with characters either side lacks, into targets of every size
// (the one pass leaves a target too small to the two steps), measuring or
// not, with the byte counts wanted or not, and each kind of padding.
TEST_F(ClientCodeSet, TargetsOfEverySizeAndEveryPadEndAsTheTwoStepsEnd) {
  const unsigned char custom2[] = {0x61, 0x62};
  const unsigned char custom4[] = {0x61, 0x62, 0x63, 0x64};
  const PiNlConverter::PADINFO pads[] = {
      {},
      PiNlConverter::g_pad[PiNlConverter::PAD_ASCII_BLANK],
      PiNlConverter::g_pad[PiNlConverter::PAD_EBCDIC_BLANK],
      PiNlConverter::padStringToPadInfo(custom2, 2),
      PiNlConverter::padStringToPadInfo(custom4, 4),
  };
  struct Case {
    unsigned long source, target;
    const char* text;
  } cases[] = {
      {37, 367, "c19fc2004a5ac3"},  {367, 37, "4180c2004a7f43"}, {500, 1252, "c19fc2ffc3"},
      {1252, 500, "41819d42e9"},    {1140, 923, "9fc1a4"},       {923, 1140, "a4e9bc41"},
      {37, 367, ""},
  };
  for (const auto& pad : pads) {
    for (const auto& k : cases) {
      const PiNlConverter& c = converter(k.source, k.target, true, pad);
      SCOPED_TRACE(std::to_string(k.source) + " -> " + std::to_string(k.target) + " " + k.text + " pad " +
                   std::to_string(pad.type) + "/" + std::to_string(pad.length));
      ASSERT_TRUE(c.twoStepsInOnePass());
      const Bytes in = fromHex(k.text);
      for (std::size_t size = 0; size <= in.size() + 5; ++size)
        for (int flags = 0; flags < 4; ++flags)
          EXPECT_EQ(differenceFromTwoSteps(c, in, size, flags & 1, flags & 2), "");
    }
  }
}

}  // namespace

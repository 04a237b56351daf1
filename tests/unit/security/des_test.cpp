// The DES block cipher against published known-answer vectors, OpenSSL's DES
// (legacy provider) and the simulated host's own DES; and the byte helpers of
// the level 0-1 scheme.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "security/PiSyDES.hpp"
#include "security_test_util.hpp"
#include "support/test_support.hpp"

using namespace sectest;

namespace {

// Runs one eight-byte block through a fresh PiSyDES, so nothing from an earlier key can reach the
// result. The key and block go in as bare pointers with no length, so both must hold eight bytes.
// The answer is 16 lower-case hex digits.
std::string encrypt(const Bytes& key, const Bytes& block) {
  PiSyDES des;
  Bytes out(8);
  des.enc_des(key.data(), block.data(), out.data());
  return hex(out);
}

TEST(DesCipher, MatchesPublishedKnownAnswers) {
  struct Case {
    // Key and plain text pass through fromHex(), but cipher is compared as text with what hex()
    // gives, so a new entry must spell it in lower case.
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      // The worked example of the standard's literature.
      {"133457799BBCDFF1", "0123456789ABCDEF", "85e813540f0ab405"},
      // Variable-plaintext, variable-key and permutation tests (NBS SP 500-20).
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
      {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
      {"1046913489980131", "0000000000000000", "88d55e54f54c97b4"},
      {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359b2163e4edc58"},
  };
  for (const Case& c : cases) EXPECT_EQ(encrypt(fromHex(c.key), fromHex(c.plain)), c.cipher) << c.key << " " << c.plain;
}

TEST(DesCipher, ParityBitsOfTheKeyDoNotCount) {
  const Bytes block = fromHex("0123456789ABCDEF");
  Bytes key = fromHex("133457799BBCDFF1");
  const std::string expected = encrypt(key, block);
  // DES leaves the lowest bit of each key byte out of the key schedule, so 13 turned into 12 must
  // encrypt alike.
  for (unsigned char& b : key) b ^= 0x01;
  EXPECT_EQ(encrypt(key, block), expected);
  // The next bit up does count: 12 becomes 10 and the result must change. Without this check a
  // cipher that ignored its key would pass.
  key[0] ^= 0x02;
  EXPECT_NE(encrypt(key, block), expected);
}

// Random keys and blocks through `openssl enc` (single DES lives in the
// legacy provider) and through the simulated host's DES, in one batch each.
TEST(DesCipher, AgreesWithOpenSslAndTheHostsOwnDes) {
  // The fixed seed gives the same keys and blocks on every run, so a mismatch can be reproduced.
  std::mt19937_64 rng(46);
  constexpr int kKeys = 24, kBlocks = 6;
  std::ostringstream python, expectedHost;
  python << "import sys\nsys.path.insert(0, '" << tqztest::sourceDir() << "/tests/hostsim/hostsim')\nimport des\n";
  const std::string dir = tqztest::makeTempDir("des");
  for (int k = 0; k < kKeys; ++k) {
    const Bytes key = sequence(rng());
    Bytes plain;
    std::string ours;
    for (int b = 0; b < kBlocks; ++b) {
      const Bytes block = sequence(rng());
      plain.insert(plain.end(), block.begin(), block.end());
      // ECB enciphers each block by itself, so the six results joined equal OpenSSL's output for
      // the 48-byte file.
      ours += encrypt(key, block);
      python << "print(des.encrypt_block(bytes.fromhex('" << hex(key) << "'), bytes.fromhex('" << hex(block)
             << "')).hex())\n";
      expectedHost << encrypt(key, block) << "\n";
    }
    tqztest::writeFile(dir + "/plain", std::string(plain.begin(), plain.end()));
    int status = 0;
    // 48 is a multiple of eight, so without -nopad a seventh block would follow. Naming a provider
    // stops the default one from loading by itself, hence both. The -v keeps od from folding
    // repeated lines into an asterisk.
    const std::string cipher = tqztest::runCommand(
        "openssl enc -des-ecb -provider legacy -provider default -nopad -K " + hex(key) + " -in " + dir +
            "/plain | od -An -tx1 -v | tr -d ' \\n'",
        &status);
    ASSERT_EQ(status, 0) << "openssl with the legacy provider is needed";
    EXPECT_EQ(cipher, ours) << "key " << hex(key);
  }
  tqztest::writeFile(dir + "/d.py", python.str());
  // One Python run answers all 144 blocks, one line each in the order they were drawn.
  EXPECT_EQ(tqztest::runCommand(std::string(TQZ_TEST_PYTHON) + " " + dir + "/d.py", nullptr), expectedHost.str());
}

TEST(DesHelpers, LeadingNonBlankLengthStopsAtBlankOrMaximum) {
  const Bytes text = fromHex("C1C2404040C3");
  // The count ends at the blank at index 2; the C3 behind the blanks is not reached.
  EXPECT_EQ(PiSyDES::ebcdicStrLen(text.data(), 6), 2u);
  EXPECT_EQ(PiSyDES::ebcdicStrLen(text.data(), 1), 1u);
  const Bytes full = fromHex("C1C2C3C4C5C6C7C8C9D1");
  EXPECT_EQ(PiSyDES::ebcdicStrLen(full.data(), 10), 10u);
  const Bytes blank = fromHex("40C1");
  EXPECT_EQ(PiSyDES::ebcdicStrLen(blank.data(), 2), 0u);
}

TEST(DesHelpers, LeftJustifyBlanksEverythingAfterTheFirstBlank) {
  Bytes text = fromHex("C1C240C3C4C5C6C7C8C9");
  // The letters behind the blank at index 2 are overwritten, not moved up.
  PiSyDES::leftJustifyString(text.data(), 10);
  EXPECT_EQ(hex(text), "c1c24040404040404040");
}

TEST(DesHelpers, AdditionCarriesAndWraps) {
  struct Case {
    // The sum is kept to 64 bits: a carry runs through all eight bytes, and one out of the top is
    // lost, so FFFFFFFFFFFFFFFF + 1 gives 0.
    std::uint64_t a, b, sum;
  } cases[] = {{1, 1, 2}, {0xFF, 1, 0x100}, {0x00000000FFFFFFFFull, 1, 0x0000000100000000ull},
               {0xFFFFFFFFFFFFFFFFull, 1, 0}, {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFEull}};
  for (const Case& c : cases) {
    const Bytes a = sequence(c.a), b = sequence(c.b);
    Bytes sum(8);
    PiSyDES::addStrings(a.data(), b.data(), sum.data());
    EXPECT_EQ(sum, sequence(c.sum)) << c.a << " + " << c.b;
  }
}

TEST(DesHelpers, ShiftLeftMovesBitsAcrossBytesAndDropsTheTop) {
  Bytes b = fromHex("80FF0181");
  // One bit to the left: 80 loses its top bit and takes that of FF, giving 01; FF becomes FE, 01
  // takes the top bit of 81 and becomes 03, and 81 becomes 02.
  PiSyDES::lshiftString(b.data(), 4);
  EXPECT_EQ(hex(b), "01fe0302");
}

TEST(DesHelpers, FoldOfNineAndTenCharacterUserIDs) {
  // "ABCDEFGHI": b8 = C9 (bits 11 00 10 01), b9 the blank 40 (01 00 00 00).
  Bytes nine = fromHex("C1C2C3C4C5C6C7C8C940");
  // Each bit pair of b8 is XORed into the top two bits of bytes 0 to 3, and those of b9 into bytes
  // 4 to 7. C1 with 11 gives 01, C3 with 10 gives 43, C5 with 01 gives 85. Bytes 8 and 9 stay as
  // they were.
  PiSyDES::foldUserID(nine.data());
  EXPECT_EQ(hex(nine), "01c24384" "85c6c7c8" "c940");
  // "ABCDEFGHIJ": b9 = D1 (11 01 00 01).
  Bytes ten = fromHex("C1C2C3C4C5C6C7C8C9D1");
  PiSyDES::foldUserID(ten.data());
  EXPECT_EQ(hex(ten), "01c24384" "0586c788" "c9d1");
  // Eight characters are not folded.
  Bytes eight = fromHex("C1C2C3C4C5C6C7C84040");
  // A blank ninth character must stop the fold; its 40 would otherwise turn C1 into 81 and C5 into
  // 85.
  PiSyDES::foldUserID(eight.data());
  EXPECT_EQ(hex(eight), "c1c2c3c4c5c6c7c84040");
}

}  // namespace

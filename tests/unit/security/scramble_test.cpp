/*
 * Checks the byte scrambler, the escaping that rids data of zero bytes, and the derivation of the
 * session mask and adder. Round trips show that each direction undoes the other, but would miss a
 * mistake made alike in both, so fixed results and small Python models give a second opinion. The
 * models need /usr/bin/python3. Random data comes from generators with fixed seeds, so a failing
 * round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "security/tqzSY_scramble.hpp"
#include "support/test_support.hpp"

namespace {

std::string hex(const unsigned char* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

TEST(Scrambling, DecodeUndoesEncodeOverRandomBuffers) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 200; ++round) {
    unsigned char mask[8], adder[8];
    for (auto& b : mask) b = static_cast<unsigned char>(rng());
    for (auto& b : adder) b = static_cast<unsigned char>(rng());
    // Sizes run from 0 to 299, so empty buffers can occur too.
    std::vector<unsigned char> in(rng() % 300), out(in.size()), back(in.size());
    for (auto& b : in) b = static_cast<unsigned char>(rng());
    tqzSY_Encode(mask, adder, in.data(), out.data(), in.size());
    tqzSY_Decode(mask, adder, out.data(), back.data(), in.size());
    ASSERT_EQ(back, in);
    // In place as well.
    std::vector<unsigned char> inplace = in;
    tqzSY_Encode(mask, adder, inplace.data(), inplace.data(), inplace.size());
    ASSERT_EQ(inplace, out);
    tqzSY_Decode(mask, adder, inplace.data(), inplace.data(), inplace.size());
    ASSERT_EQ(inplace, in);
  }
}

TEST(Scrambling, MatchesAnIndependentModelAndIgnoresMaskByteSeven) {
  unsigned char mask[8] = {1, 2, 3, 4, 5, 6, 7, 8}, adder[8] = {200, 100, 50, 25, 12, 6, 3, 1};
  unsigned char in[20];
  // The input passes 255 at i = 6 and goes on from 0, so wrapping is covered. The first byte comes
  // out as (250 + 200) % 256 = 194, and 194 ^ 1 = 195, or c3.
  for (int i = 0; i < 20; ++i) in[i] = static_cast<unsigned char>(250 + i);
  unsigned char out[20], out2[20];
  tqzSY_Encode(mask, adder, in, out, 20);
  // The mask repeats every seven bytes and the adder every eight, so changing the eighth mask byte
  // must not alter the result.
  mask[7] = 0x99;
  tqzSY_Encode(mask, adder, in, out2, 20);
  EXPECT_EQ(hex(out, 20), hex(out2, 20));
  std::string model = tqztest::runCommand(
      "/usr/bin/python3 -c \"m=[1,2,3,4,5,6,7];a=[200,100,50,25,12,6,3,1];"
      "print(bytes(((250+i+a[i%8])%256)^m[i%7] for i in range(20)).hex())\"",
      nullptr);
  EXPECT_EQ(hex(out, 20) + "\n", model);
  unsigned char untouched[2] = {7, 7};
  tqzSY_Encode(mask, adder, in, untouched, 0);
  EXPECT_EQ(untouched[0], 7);
}

TEST(Scrambling, NullEscapingHasNoNulAndRoundTrips) {
  unsigned char in[] = {0x41, 0x00, 0x1B};
  // Worst case for three bytes: each doubled, plus the terminator. Here 41 stays, 00 becomes 1b 2a
  // and 1b becomes 1b 1b; the returned 5 leaves out the terminator.
  unsigned char out[7];
  EXPECT_EQ(tqzSY_EncodeNulls(in, 3, out), 5u);
  EXPECT_EQ(hex(out, 6), "411b2a1b1b00");
  unsigned char back[4];
  EXPECT_EQ(tqzSY_DecodeNulls(out, back), 3u);
  EXPECT_EQ(hex(back, 3), "41001b");
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> data(rng() % 100);
    // About a quarter of the bytes are forced to 0 or 27, the two values that need escaping; plain
    // random bytes would seldom hit them.
    for (auto& b : data) b = static_cast<unsigned char>(rng() % 4 == 0 ? (rng() % 2 ? 0 : 27) : rng());
    std::vector<unsigned char> enc(2 * data.size() + 1), dec(data.size() + 1);
    std::uint32_t n = tqzSY_EncodeNulls(data.data(), data.size(), enc.data());
    ASSERT_EQ(std::find(enc.begin(), enc.begin() + n, 0), enc.begin() + n);
    ASSERT_EQ(enc[n], 0);
    ASSERT_EQ(tqzSY_DecodeNulls(enc.data(), dec.data()), data.size());
    ASSERT_TRUE(std::equal(data.begin(), data.end(), dec.begin()));
  }
}

TEST(Scrambling, LoneEscapeBeforeTheEndStopsTheDecoder) {
  // An escape followed by the terminator forms no pair, so decoding ends after one byte and the
  // z's are not reached.
  unsigned char in[] = {'a', 27, 0, 'z', 'z'};
  unsigned char out[8];
  EXPECT_EQ(tqzSY_DecodeNulls(in, out), 1u);
  EXPECT_EQ(out[0], 'a');
}

TEST(SessionKeys, DerivedFromKernelVersionAndHostName) {
  // A short name is repeated to fill eight bytes, a long one is cut, and an empty one gives a
  // fixed text.
  unsigned char adder[8];
  tqz::security::deriveSessionAdder("ABC", adder);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(adder), 8), "ABCABCAB");
  tqz::security::deriveSessionAdder("", adder);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(adder), 8), "TRELBOXA");
  tqz::security::deriveSessionAdder("longhostname", adder);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(adder), 8), "longhost");
  unsigned char mask[8];
  tqz::security::deriveSessionMask(nullptr, mask);
  EXPECT_EQ(hex(mask, 8), "f8275ca0e6931d4b");
  // The hash, modelled in Python from the rule: h = c ^ (h << 6 & 0xffffffff) ^ (h & 0xfc000000).
  const char* version = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.0";
  // The mask is two little-endian 32-bit hashes, one of the whole text and one of its second half.
  // For these 35 characters the half starts at index 17.
  tqz::security::deriveSessionMask(version, mask);
  std::string model = tqztest::runCommand(
      std::string("/usr/bin/python3 -c \"import struct\ndef h(s):\n x=0\n for c in s: x=c^((x<<6)&0xffffffff)^(x&0xfc000000)\n"
                  " return x\nv=b'") +
          version + "'\nprint(struct.pack('<II',h(v),h(v[len(v)//2:])).hex())\"",
      nullptr);
  EXPECT_EQ(hex(mask, 8) + "\n", model);
  EXPECT_TRUE(syinit);
}

}  // namespace

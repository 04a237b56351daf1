// The hash layer against the published FIPS 180 and PBKDF2-HMAC-SHA-512
// vectors, and against Python's hashlib on inputs of every length around the
// block sizes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "platform/hash.hpp"
#include "platform/secret_wipe.hpp"
#include "security_test_util.hpp"
#include "support/test_support.hpp"

using namespace sectest;
using tqz::platform::ByteRange;

namespace {

// Hashes the input as a single range and returns the digest in lower-case hex. The function gets
// no output size, so size must be the digest length of fn: 20, 32 or 64. A failure is reported
// with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value.
std::string digestHex(bool (*fn)(std::initializer_list<ByteRange>, unsigned char*) noexcept, std::size_t size,
                      const std::string& input) {
  Bytes out(size);
  EXPECT_TRUE(fn({{input.data(), input.size()}}, out.data()));
  return hex(out);
}

// 56 bytes: with the 0x80 byte and the 8-byte length that makes 65, one too many for a 64-byte
// block, so the padding needs a second one.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// The same for SHA-512 with its 128-byte block and 16-byte length: 112 + 1 + 16 = 129.
const std::string kTwoBlocks512 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

TEST(HashLayer, ShaDigestsMatchPublishedVectors) {
  struct Case {
    bool (*fn)(std::initializer_list<ByteRange>, unsigned char*) noexcept;
    // Must fit fn, as it sizes the buffer that fn writes to.
    std::size_t size;
    std::string input;
    const char* expected;
  } cases[] = {
      {tqz::platform::sha1, 20, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {tqz::platform::sha1, 20, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {tqz::platform::sha1, 20, kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {tqz::platform::sha1, 20, std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {tqz::platform::sha256, 32, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {tqz::platform::sha256, 32, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {tqz::platform::sha256, 32, kTwoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {tqz::platform::sha512, 64, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9"
       "ac94fa54ca49f"},
      {tqz::platform::sha512, 64, "",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a53"
       "8327af927da3e"},
      {tqz::platform::sha512, 64, kTwoBlocks512,
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e9"
       "6e55b874be909"},
      {tqz::platform::sha512, 64, std::string(1000000, 'a'),
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4ea"
       "db217ad8cc09b"},
  };
  // The message gives the length only, since one input is a million characters.
  for (const Case& c : cases)
    EXPECT_EQ(digestHex(c.fn, c.size, c.input), c.expected) << "input of " << c.input.size() << " bytes";
}

TEST(HashLayer, PiecesHashAsIfJoined) {
  Bytes whole(64), pieces(64);
  ASSERT_TRUE(tqz::platform::sha512({{kTwoBlocks.data(), kTwoBlocks.size()}}, whole.data()));
  // Cuts the 56 bytes into 3, 50 and 3 with an empty range between. A null pointer of length 0
  // must add nothing and must not make the call fail.
  ASSERT_TRUE(tqz::platform::sha512(
      {{kTwoBlocks.data(), 3}, {nullptr, 0}, {kTwoBlocks.data() + 3, 50}, {kTwoBlocks.data() + 53, kTwoBlocks.size() - 53}},
      pieces.data()));
  EXPECT_EQ(hex(whole), hex(pieces));
}

TEST(HashLayer, Pbkdf2HmacSha512MatchesPublishedVectors) {
  struct Case {
    std::string password, salt;
    // One iteration checks the first HMAC alone; from two on, the XOR of the successive results is
    // checked too.
    unsigned iterations;
    const char* expected;
  } cases[] = {
      {"password", "salt", 1,
       "867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252c02d470a285a0501bad999bfe943c08f050235d7d68b1da55e6"
       "3f73b60a57fce"},
      {"password", "salt", 2,
       "e1d9c16aa681708a45f5c7c4e215ceb66e011a2e9f0040713f18aefdb866d53cf76cab2868a39b9f7840edce4fef5a82be67335c77a6068e041"
       "12754f27ccf4e"},
      {"password", "salt", 4096,
       "d197b1b33db0143e018b12f3d1d1479e6cdebdcc97c5c0f87f6902e072f457b5143f30602641b3d55cd335988cb36b84376060ecd532e039b74"
       "2a239434af2d5"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "8c0511f4c6e597c6ac6315d8f0362e225f3c501495ba23b868c005174dc4ee71115b59f9e60cd9532fa33e0f75aefe30225c583a186cd82bd4d"
       "aea9724a3d3b8"},
  };
  for (const Case& c : cases) {
    // 64 bytes is one SHA-512 output, so these vectors exercise a single PBKDF2 output block.
    Bytes key(64);
    ASSERT_TRUE(tqz::platform::pbkdf2HmacSha512(c.password.data(), c.password.size(), c.salt.data(), c.salt.size(),
                                                 c.iterations, key.data(), key.size()));
    EXPECT_EQ(hex(key), c.expected) << c.iterations << " iterations";
  }
}

// Lengths around the 64- and 128-byte blocks, where padding goes wrong.
TEST(HashLayer, DigestsAgreeWithHashlibAroundBlockBoundaries) {
  std::mt19937 rng(11);
  std::ostringstream script, ours;
  script << "import hashlib\n";
  // 55 is the longest input whose padding still fits one 64-byte block (55 + 1 + 8), and 56 spills
  // over; 111 and 112 are the same pair for 128-byte blocks. 119 is 64 + 55, the same edge one
  // block later.
  for (std::size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 111u, 112u, 119u, 127u, 128u, 129u, 255u, 256u, 1000u}) {
    std::string input(n, '\0');
    for (char& c : input) c = static_cast<char>(rng());
    const Bytes b = bytesOf(input);
    script << "d=bytes.fromhex('" << hex(b) << "')\n"
           << "print(hashlib.sha1(d).hexdigest(), hashlib.sha256(d).hexdigest(), hashlib.sha512(d).hexdigest())\n";
    // Single spaces and a newline, as Python's print sets its three arguments, because the two
    // outputs are compared as whole texts.
    ours << digestHex(tqz::platform::sha1, 20, input) << ' ' << digestHex(tqz::platform::sha256, 32, input) << ' '
         << digestHex(tqz::platform::sha512, 64, input) << '\n';
  }
  const std::string dir = tqztest::makeTempDir("hash");
  tqztest::writeFile(dir + "/h.py", script.str());
  EXPECT_EQ(tqztest::runCommand(std::string(TQZ_TEST_PYTHON) + " " + dir + "/h.py", nullptr), ours.str());
}

TEST(HashLayer, Pbkdf2RefusesZeroIterationsAndLeavesNoKey) {
  // Filled with AB so that the zeros expected below can only come from the refused call, which has
  // to clear the key and not just leave it alone.
  Bytes key(64, 0xAB);
  EXPECT_FALSE(tqz::platform::pbkdf2HmacSha512("pw", 2, "salt", 4, 0, key.data(), key.size()));
  EXPECT_EQ(key, Bytes(64, 0));
}

TEST(HashLayer, EmptyPasswordDerivesAKey) {
  Bytes key(64), again(64);
  // An empty password may arrive as a null pointer or as an empty string; both must succeed and
  // give the same key.
  ASSERT_TRUE(tqz::platform::pbkdf2HmacSha512(nullptr, 0, "salt", 4, 2, key.data(), key.size()));
  ASSERT_TRUE(tqz::platform::pbkdf2HmacSha512("", 0, "salt", 4, 2, again.data(), again.size()));
  EXPECT_EQ(key, again);
  // Equal keys could still be equally wrong, so hashlib derives the same one independently.
  const std::string py = tqztest::runCommand(
      std::string(TQZ_TEST_PYTHON) + " -c \"import hashlib;print(hashlib.pbkdf2_hmac('sha512',b'',b'salt',2,64).hex())\"",
      nullptr);
  EXPECT_EQ(hex(key) + "\n", py);
}

TEST(SecretWipe, TextIsClearedUpToItsCapacity) {
  std::string text = "a password of some length, past the short-string buffer";
  const std::size_t capacity = text.capacity();
  // Shrinking keeps the buffer and its capacity and writes a terminator at index 3, so a wipe that
  // went by size() would leave the rest of the text behind.
  text.resize(3);  // what shrank away is still in the buffer
  const char* data = text.data();
  tqz::platform::wipeSecret(text);
  EXPECT_TRUE(text.empty());
  // The loop reads through the old pointer, so the test stops here if the wipe moved the text to
  // another buffer.
  ASSERT_EQ(text.data(), data);
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(data[i], '\0') << i;

  std::wstring wide = L"another password, wide this time, long enough for the heap";
  wide.resize(1);
  const wchar_t* w = wide.data();
  const std::size_t wideCapacity = wide.capacity();
  tqz::platform::wipeSecret(wide);
  // Counts in wchar_t, not bytes, so a wipe that took the capacity for a byte count would leave
  // the tail and fail.
  for (std::size_t i = 0; i < wideCapacity; ++i) EXPECT_EQ(w[i], L'\0') << i;
}

TEST(SecretWipe, StackBufferIsClearedAtScopeExit) {
  // The object is built in storage that outlives it, so its bytes can be looked at after the
  // destructor has run.
  alignas(tqz::platform::SecretBytes<16>) unsigned char storage[sizeof(tqz::platform::SecretBytes<16>)];
  auto* secret = new (storage) tqz::platform::SecretBytes<16>();
  // A non-zero fill, so that the zeros found later are the destructor's work.
  for (std::size_t i = 0; i < 16; ++i) (*secret)[i] = 0x5A;
  // Called by hand, since an object made with placement new is not destroyed at the end of the
  // scope.
  secret->~SecretBytes();
  for (unsigned char b : storage) EXPECT_EQ(b, 0);
}

}  // namespace

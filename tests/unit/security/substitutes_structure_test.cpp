// The shapes the substitute schemes must keep, shown on small fixtures:
// which bytes a user ID contributes, how long protected passwords are, which
// sequence numbers each step takes, what trimming and case do, and what a
// refused computation leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "security/password_convert.hpp"
#include "security/password_substitutes.hpp"
#include "security_test_util.hpp"
#include "support/test_support.hpp"

using namespace sectest;

namespace {

// Fixed seeds, so that two results can differ only through the user ID, password or sequence
// number under test. The wrap-around test alone replaces the server seed.
const Bytes kClient = fromHex("0102030405060708");
const Bytes kServer = fromHex("F1F2F3F4F5F6F7F8");

// Both buffers are full size from the start, because the library writes eight bytes through the
// raw pointers it is given.
struct DesResult {
  Bytes substitute = Bytes(8), verify = Bytes(8);
};

// A failed return code is reported with EXPECT, not ASSERT, because ASSERT cannot be used in a
// function that returns a value; the caller then goes on with whatever the buffers hold.
DesResult des(const char* user, const char* password, std::uint64_t q = 1) {
  DesResult r;
  const Bytes seq = sequence(q);
  EXPECT_EQ(encryptPassword_DES(user, password, seq.data(), kClient.data(), kServer.data(), r.substitute.data(),
                                r.verify.data()),
            0u);
  return r;
}

// The field is ten bytes wide so that characters 9 and 10 survive. The tests below count on
// shorter text being filled up with EBCDIC blanks (0x40) and on letters coming out as capitals.
Bytes ebcdic10(const char* text) {
  Bytes out(10);
  convert_A2E(reinterpret_cast<const unsigned char*>(text), std::strlen(text), out.data(), 10, true);
  return out;
}

// Computes only the token, without seeds or sequence number, so tests can compare it directly or
// feed it to generatePasswordSubstitute.
Bytes desToken(const char* user, const char* password) {
  PiSyDES d;
  Bytes token(8);
  const Bytes u = ebcdic10(user), p = ebcdic10(password);
  d.generateToken(u.data(), p.data(), token.data());
  return token;
}

// Picks the flat function that belongs to the family, so one test body can run over both hash
// schemes. The family's token size also sizes the substitute and verify buffers; the verify token
// is dropped.
template <typename Family>
Bytes hashSubstitute(const char* user, const wchar_t* password) {
  Bytes sub(Family::kTokenSize), ver(Family::kTokenSize);
  const Bytes q = sequence(1);
  auto fn = std::is_same<Family, PiSySHA1>::value ? encryptPassword_SHA1 : encryptPassword_LVL4;
  EXPECT_EQ(fn(user, password, q.data(), kClient.data(), kServer.data(), sub.data(), ver.data()), 0u);
  return sub;
}

// --- levels 0 and 1 ---

TEST(DesStructure, NinthAndTenthUserCharactersFoldIntoTheTokenButNotTheSubstituteSteps) {
  // The token sees characters 9 and 10 only through the fold...
  EXPECT_NE(desToken("ABCDEFGHIJ", "SECRET"), desToken("ABCDEFGH", "SECRET"));
  // These IDs differ in character 10 only, so the fold must take in the tenth byte as well as the
  // ninth.
  EXPECT_NE(desToken("ABCDEFGHIJ", "SECRET"), desToken("ABCDEFGHIK", "SECRET"));
  // ... a token computed on the folded bytes by hand gives the same thing.
  PiSyDES cipher;
  // In EBCDIC, A to H are C1 to C8. The ninth byte, I, is C9, or 11 00 10 01 in bit pairs; each
  // pair is XORed into the top two bits of bytes one to four: C1 becomes 01, C2 stays, C3 becomes
  // 43, C4 becomes 84. The tenth byte is a blank, 40, or 01 00 00 00, so C5 becomes 85 and the
  // last three bytes stay.
  Bytes folded = fromHex("015ed0e6cb411c0d"), key = ebcdic10("SECRET"), byHand(8);
  // The shift comes before the XOR with 0xAA; the other way round the mask itself would be shifted
  // and the key would differ. Only the first eight of the ten key bytes take part.
  PiSyDES::lshiftString(key.data(), 8);
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] ^= 0xAA;
  cipher.enc_des(key.data(), folded.data(), byHand.data());
  EXPECT_EQ(hex(desToken("ABCDEFGHI", "SECRET")), hex(byHand));
  // An 8- and a 10-character user ID with the same first eight characters give
  // different substitutes; so do two 10-character IDs that differ at the end.
  EXPECT_NE(des("ABCDEFGH", "SECRET").substitute, des("ABCDEFGHIJ", "SECRET").substitute);
  EXPECT_NE(des("ABCDEFGHIJ", "SECRET").substitute, des("ABCDEFGHIK", "SECRET").substitute);
}

// Rebuilds the token of a long password by hand: characters 1 to 8 and characters 9 to 10 each
// become a key, both keys encrypt the same user ID block, and the two results are XORed.
TEST(DesStructure, PasswordsOfNineOrTenCharactersXorTwoEncryptions) {
  PiSyDES cipher;
  // The piece is taken by value because the shift and the XOR change it in place; the caller's
  // bytes must stay as they are.
  auto encryptUnder = [&cipher](Bytes piece, const Bytes& block) {
    PiSyDES::lshiftString(piece.data(), 8);
    for (auto& b : piece) b ^= 0xAA;
    Bytes out(8);
    cipher.enc_des(piece.data(), block.data(), out.data());
    return out;
  };
  // USER has four characters, so nothing folds in from bytes 9 and 10 and the first eight bytes
  // can serve as the block unchanged.
  const Bytes userField = ebcdic10("USER");
  const Bytes user(userField.begin(), userField.begin() + 8);
  for (const char* password : {"ABCDEFGHI", "ABCDEFGHIJ"}) {
    const Bytes p = ebcdic10(password);
    const Bytes first = encryptUnder(Bytes(p.begin(), p.begin() + 8), user);
    // The second key is blanks except for its first two bytes. With the nine-character password
    // p[9] is itself a blank, so only the first byte differs from 0x40.
    Bytes second(8, 0x40);
    second[0] = p[8];
    second[1] = p[9];
    const Bytes tail = encryptUnder(second, user);
    Bytes expected(8);
    PiSyDES::xORSubstitutes(first.data(), tail.data(), expected.data());
    EXPECT_EQ(hex(desToken("USER", password)), hex(expected)) << password;
  }
  // Characters after a blank do not count; lower case is upper case.
  EXPECT_EQ(desToken("USER", "AB CDEFGHIJ"), desToken("USER", "AB"));
  EXPECT_EQ(desToken("user", "secret"), desToken("USER", "SECRET"));
  // The empty password is eight blanks.
  EXPECT_EQ(desToken("USER", ""), desToken("USER", "        "));
}

// Runs a whole password change, then recomputes the substitute of each step and XORs it with the
// protected bytes; the plain password must come back. A wrong token or a sequence number out of
// step would give other bytes.
TEST(DesStructure, PasswordChangeTakesSequenceNumbersOneTwoThreeAndProtectsInEightOrSixteenBytes) {
  // Passwords of up to eight characters take one block, nine or ten take two. Sequence number 1
  // goes to the substitute and the new password comes next, so the old one uses 3 in the first
  // case, 3 and 4 in the second, and 4 in the third, where the new one took 2 and 3.
  struct Case {
    const char* oldPassword;
    const char* newPassword;
    unsigned long oldLength, newLength;
  } cases[] = {{"OLDPW1", "NEWPW2", 8, 8}, {"OLDPASSWD", "NEW", 16, 8}, {"OLD", "NEWPASSWRD", 8, 16}};
  for (const Case& c : cases) {
    const Bytes q = sequence(1);
    // Both protected buffers have room for two blocks whatever the case; the returned lengths tell
    // how much of each is in use.
    Bytes sub(8), pold(16), pnew(16), ver(8);
    unsigned long poldLength = 0, pnewLength = 0;
    ASSERT_EQ(encryptNewPassword_DES("USER", c.oldPassword, c.newPassword, q.data(), kClient.data(), kServer.data(),
                                     sub.data(), pold.data(), &poldLength, pnew.data(), &pnewLength, ver.data()),
              0u);
    EXPECT_EQ(q, sequence(1)) << "the caller's sequence number is copied, not advanced";
    EXPECT_EQ(poldLength, c.oldLength);
    EXPECT_EQ(pnewLength, c.newLength);

    // Undo each step with the substitute of the sequence number it should use.
    PiSyDES d;
    const Bytes user = ebcdic10("USER"), oldPw = ebcdic10(c.oldPassword), newPw = ebcdic10(c.newPassword);
    const Bytes oldToken = desToken("USER", c.oldPassword), newToken = desToken("USER", c.newPassword);
    // Recomputes the substitute for a given token and sequence number, with the same user ID and
    // seeds as the call under test. The verify token is handed out only when asked for.
    auto z = [&](const Bytes& token, std::uint64_t n, Bytes* verify = nullptr) {
      Bytes s(8), v(8);
      const Bytes seq = sequence(n);
      d.generatePasswordSubstitute(user.data(), token.data(), seq.data(), kClient.data(), kServer.data(), s.data(),
                                   v.data());
      if (verify) *verify = v;
      return s;
    };
    EXPECT_EQ(sub, z(oldToken, 1));
    std::uint64_t next = 2;
    // Protecting is an XOR with the substitute, so a second XOR with the same substitute restores
    // the password. The new password is masked under the old token.
    Bytes zNew = z(oldToken, next++);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pnew[static_cast<std::size_t>(i)] ^ zNew[static_cast<std::size_t>(i)], newPw[static_cast<std::size_t>(i)]);
    if (c.newLength == 16) {
      Bytes z2 = z(oldToken, next++);
      EXPECT_EQ(pnew[8] ^ z2[0], newPw[8]);
      EXPECT_EQ(pnew[9] ^ z2[1], newPw[9]);
      // Only two characters reach the second block; its other six bytes are blanks, so the
      // protected byte is the mask XOR 0x40.
      for (int i = 2; i < 8; ++i) EXPECT_EQ(pnew[static_cast<std::size_t>(8 + i)], z2[static_cast<std::size_t>(i)] ^ 0x40);
    }
    Bytes lastVerify;
    // The roles swap here: the old password is masked under the token of the new one.
    Bytes zOld = z(newToken, next++, &lastVerify);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pold[static_cast<std::size_t>(i)] ^ zOld[static_cast<std::size_t>(i)], oldPw[static_cast<std::size_t>(i)]);
    // The second block of the old password is not unmasked here. The call is made for its verify
    // token, which replaces the one from the first block.
    if (c.oldLength == 16) z(newToken, next++, &lastVerify);
    EXPECT_EQ(ver, lastVerify) << "the verify token is that of the last substitute";
  }
}

TEST(DesStructure, ServerSeedPlusSequenceNumberWrapsAroundTwoToTheSixtyFourth) {
  // S + Q is 1 for both pairs (the first wraps); the substitute still differs
  // because Q enters on its own at the end.
  PiSyDES d;
  const Bytes user = ebcdic10("USER"), token = desToken("USER", "PW");
  Bytes s1(8), v1(8), s2(8), v2(8);
  // The helper that writes sequence numbers also builds the seeds, as both are 64-bit values in
  // eight bytes. The first pair adds up to 2^64 - 1 + 2, which leaves 1; the second is 0 + 1.
  const Bytes maxSeed = sequence(0xFFFFFFFFFFFFFFFFull), two = sequence(2), seedZero = sequence(0), one = sequence(1);
  d.generatePasswordSubstitute(user.data(), token.data(), two.data(), kClient.data(), maxSeed.data(), s1.data(), v1.data());
  d.generatePasswordSubstitute(user.data(), token.data(), one.data(), kClient.data(), seedZero.data(), s2.data(), v2.data());
  EXPECT_EQ(v1, v2) << "the verify token depends on S + Q only";
  EXPECT_NE(s1, s2);
}

// --- levels 2 to 4 ---

TEST(HashStructure, TrailingBlanksAreTrimmedLeadingOnesCount) {
  EXPECT_EQ(hashSubstitute<PiSySHA1>("USER", L"abc"), hashSubstitute<PiSySHA1>("USER", L"abc  "));
  // The ideographic blank U+3000 is trimmed like U+0020, also when the two are mixed.
  EXPECT_EQ(hashSubstitute<PiSySHA1>("USER", L"abc"), hashSubstitute<PiSySHA1>("USER", L"abc\u3000 \u3000"));
  EXPECT_NE(hashSubstitute<PiSySHA1>("USER", L"abc"), hashSubstitute<PiSySHA1>("USER", L" abc"));
  EXPECT_EQ(hashSubstitute<PiSyLVL4>("USER", L"abc"), hashSubstitute<PiSyLVL4>("USER", L"abc \u3000"));
  EXPECT_NE(hashSubstitute<PiSyLVL4>("USER", L"abc"), hashSubstitute<PiSyLVL4>("USER", L" abc"));
  // Nothing but blanks is the empty password.
  EXPECT_EQ(hashSubstitute<PiSySHA1>("USER", L""), hashSubstitute<PiSySHA1>("USER", L"  \u3000"));
  // Five UTF-16 units, ten bytes. The result counts bytes, not characters: only 0041 is left,
  // which makes 2. The zero unit among the blanks goes as well.
  const Bytes text = fromHex("0041 0020 3000 0000 0020");
  EXPECT_EQ(PiSySHA1::trimBlanks(text.data(), text.size()), 2u);
  // Starting two bytes in skips the letter, and the remaining eight bytes hold nothing that
  // counts.
  EXPECT_EQ(PiSyLVL4::trimBlanks(text.data() + 2, 8), 0u);
}

TEST(HashStructure, PasswordCaseCountsUserIDCaseDoesNot) {
  EXPECT_NE(hashSubstitute<PiSySHA1>("USER", L"Secret"), hashSubstitute<PiSySHA1>("USER", L"SECRET"));
  EXPECT_EQ(hashSubstitute<PiSySHA1>("user", L"Secret"), hashSubstitute<PiSySHA1>("USER", L"Secret"));
  EXPECT_NE(hashSubstitute<PiSyLVL4>("USER", L"Secret"), hashSubstitute<PiSyLVL4>("USER", L"SECRET"));
  EXPECT_EQ(hashSubstitute<PiSyLVL4>("uSeR", L"Secret"), hashSubstitute<PiSyLVL4>("USER", L"Secret"));
  // The user ID is folded at levels 0 and 1 too, so its case matters in none of the schemes.
  EXPECT_EQ(des("user", "SECRET").substitute, des("USER", "SECRET").substitute);
}

// The level-4 salt of a one-character password: the user ID, the character's
// two bytes and three UTF-16 blanks; checked against hashlib directly.
TEST(HashStructure, Level4SaltOfAShortPasswordIsFilledWithUnicodeBlanks) {
  PiSyLVL4 family;
  Bytes user(20);
  ASSERT_EQ(family.converters().userID("usr", user.data()), 0u);
  // Ten big-endian units: the capitals U, S and R, then seven blanks. These twenty bytes go into
  // the salt as they stand, so the expected value below depends on them.
  EXPECT_EQ(hex(user), "005500530052" "0020002000200020002000200020");
  const Bytes password = fromHex("00e9");  // U+00E9
  Bytes token(64);
  ASSERT_EQ(family.generateToken(user.data(), password.data(), password.size(), token.data()), 0u);
  // Python computes the reference independently. The salt holds the password as UTF-16, but the
  // key of the derivation is its UTF-8 form, so a character outside ASCII shows up a mix-up of the
  // two. The doubled backslash leaves the escape for Python to read.
  const std::string expected = tqztest::runCommand(
      std::string(TQZ_TEST_PYTHON) +
          " -c \"import hashlib;s=hashlib.sha256(bytes.fromhex('" + hex(user) +
          "00e9002000200020')).digest();print(hashlib.pbkdf2_hmac('sha512','\\u00e9'.encode(),s,10022,64).hex())\"",
      nullptr);
  // Python's print ends the line, hence the line break added to our side.
  EXPECT_EQ(hex(token) + "\n", expected);

  // Eight bytes or more: the last four units, no filling.
  const Bytes longer = utf16be(L"abcdefgh");
  ASSERT_EQ(family.generateToken(user.data(), longer.data(), longer.size(), token.data()), 0u);
  // The salt takes the last eight of the sixteen password bytes, the units of e, f, g and h, while
  // the key is still the whole password.
  const std::string expectedLong = tqztest::runCommand(
      std::string(TQZ_TEST_PYTHON) +
          " -c \"import hashlib;s=hashlib.sha256(bytes.fromhex('" + hex(user) +
          "0065006600670068')).digest();print(hashlib.pbkdf2_hmac('sha512',b'abcdefgh',s,10022,64).hex())\"",
      nullptr);
  EXPECT_EQ(hex(token) + "\n", expectedLong);
}

// Block counts of protected passwords and the sequence numbers of a change.
template <typename Family>
void checkChangeBlocks(const std::string& oldPassword, const std::string& newPassword) {
  // A protected password is made of blocks as long as the token, because each block is masked with
  // one substitute.
  constexpr std::size_t b = Family::kTokenSize;
  auto fn = std::is_same<Family, PiSySHA1>::value ? encryptNewPassword_SHA1 : encryptNewPassword_LVL4;
  const Bytes q = sequence(1);
  Bytes sub(b), pold(Family::kMaxProtectedSize), pnew(Family::kMaxProtectedSize), ver(b);
  unsigned long poldLength = 0, pnewLength = 0, oldLength = 0, newLength = 0;
  ASSERT_EQ(fn("USER", oldPassword.c_str(), newPassword.c_str(), q.data(), kClient.data(), kServer.data(), sub.data(),
               pold.data(), &poldLength, &oldLength, pnew.data(), &pnewLength, &newLength, ver.data()),
            0u);
  // These lengths are in bytes before padding. Two bytes per character holds because the callers
  // pass ASCII text only.
  EXPECT_EQ(oldLength, 2 * oldPassword.size());
  EXPECT_EQ(newLength, 2 * newPassword.size());
  // Rounds up to whole blocks: with b = 20, 22 gives (22 + 19) / 20 * 20 = 40, and 0 stays 0.
  auto rounded = [](unsigned long n) { return (n + b - 1) / b * b; };
  EXPECT_EQ(poldLength, rounded(oldLength));
  EXPECT_EQ(pnewLength, rounded(newLength));

  Family family;
  Bytes user(20), oldToken(b), newToken(b), mask(b);
  ASSERT_EQ(family.converters().userID("USER", user.data()), 0u);
  const Bytes oldPw = utf16be(std::wstring(oldPassword.begin(), oldPassword.end()));
  const Bytes newPw = utf16be(std::wstring(newPassword.begin(), newPassword.end()));
  ASSERT_EQ(family.generateToken(user.data(), oldPw.data(), oldPw.size(), oldToken.data()), 0u);
  ASSERT_EQ(family.generateToken(user.data(), newPw.data(), newPw.size(), newToken.data()), 0u);
  std::uint64_t next = 1;
  // Checks one protected password block by block and advances the shared counter, so the order of
  // the two calls below is part of the test. An ASSERT in here ends only this lambda, not the
  // function around it.
  auto unmask = [&](const Bytes& token, const Bytes& protectedPw, unsigned long length, const Bytes& plain) {
    // With length 0 the loop does not run, so an empty password uses up no sequence number.
    for (unsigned long at = 0; at < length; at += b) {
      const Bytes seq = sequence(next++);
      ASSERT_EQ(family.generatePasswordSubstitute(user.data(), token.data(), seq.data(), kClient.data(),
                                                  kServer.data(), mask.data()),
                0u);
      for (std::size_t i = 0; i < b; ++i) {
        // Past the end of the text a block is filled with UTF-16 blanks, 00 20. The parity of i is
        // enough to tell the halves apart, since the block size is even.
        const unsigned char want = at + i < plain.size() ? plain[at + i] : (i % 2 == 0 ? 0x00 : 0x20);
        ASSERT_EQ(protectedPw[at + i] ^ mask[i], want) << "block at " << at << " with sequence " << next - 1;
      }
    }
  };
  Bytes first(b);
  const Bytes one = sequence(next++);
  ASSERT_EQ(family.generatePasswordSubstitute(user.data(), oldToken.data(), one.data(), kClient.data(),
                                              kServer.data(), first.data()),
            0u);
  EXPECT_EQ(sub, first) << "the substitute takes the first sequence number";
  // The new password comes first, under the old token, and the old password continues the count
  // under the new token. Swapping the calls would shift the sequence numbers.
  unmask(oldToken, pnew, pnewLength, newPw);
  unmask(newToken, pold, poldLength, oldPw);
  Bytes verify(b);
  // This function takes no sequence number, so the verify token is not tied to the last block as
  // it is at the DES levels.
  ASSERT_EQ(family.generateVerifyToken(newToken.data(), kClient.data(), kServer.data(), verify.data()), 0u);
  EXPECT_EQ(ver, verify) << "the verify token comes from the new password's token";
}

TEST(HashStructure, ProtectedPasswordsTakeWholeBlocksAndContinueTheSequence) {
  checkChangeBlocks<PiSySHA1>("abc", "defgh");
  checkChangeBlocks<PiSySHA1>("exactly10c", "eleven_char");  // 20 bytes: one block; 22 bytes: two
  checkChangeBlocks<PiSyLVL4>("old", std::string(50, 'n'));  // 100 bytes: sequence numbers 2 and 3, then 4
  // 32 characters are 64 bytes, exactly one block; a full block must not bring a further one of
  // blanks.
  checkChangeBlocks<PiSyLVL4>(std::string(32, 'o'), "n");
}

TEST(HashStructure, EmptyPasswordsProtectToNothing) {
  // With an empty old password its protected length is 0, but the token of the empty password
  // still makes the substitute and masks the new one.
  checkChangeBlocks<PiSySHA1>("", "new");
  checkChangeBlocks<PiSyLVL4>("old", "");
}

TEST(HashStructure, LongPasswordsAtAChange) {
  const Bytes q = sequence(1);
  // The 0xAA fill and the lengths of 9 make sure that expected values were written by the call.
  // 260 bytes is the room for 256 bytes rounded up to blocks of 20.
  Bytes sub(64, 0xAA), pold(260, 0xAA), pnew(260, 0xAA), ver(64, 0xAA);
  unsigned long poldLength = 9, pnewLength = 9, oldLength = 9, newLength = 9;
  // An old password past 256 bytes is cut to 256.
  ASSERT_EQ(encryptNewPassword_SHA1("USER", std::string(200, 'o').c_str(), "new", q.data(), kClient.data(),
                                    kServer.data(), sub.data(), pold.data(), &poldLength, &oldLength, pnew.data(),
                                    &pnewLength, &newLength, ver.data()),
            0u);
  // 200 characters are 400 bytes; the length reported is the one after the cut. Rounded up it
  // makes 13 blocks, 260 bytes.
  EXPECT_EQ(oldLength, 256u);
  EXPECT_EQ(poldLength, 260u);
  // A new one past 256 bytes is refused, and nothing of the call is left.
  EXPECT_EQ(encryptNewPassword_SHA1("USER", "old", std::string(129, 'n').c_str(), q.data(), kClient.data(),
                                    kServer.data(), sub.data(), pold.data(), &poldLength, &oldLength, pnew.data(),
                                    &pnewLength, &newLength, ver.data()),
            8257u);
  // The lengths are unsigned and small, so a sum of zero means that each of the four was reset.
  EXPECT_EQ(poldLength + pnewLength + oldLength + newLength, 0u);
  // The buffers still held the results of the successful call before, so zeros here show that a
  // refusal wipes them.
  EXPECT_EQ(Bytes(sub.begin(), sub.begin() + 20), Bytes(20, 0));
  EXPECT_EQ(Bytes(ver.begin(), ver.begin() + 20), Bytes(20, 0));
  // 128 characters are 256 bytes, the longest new password accepted, and already four whole blocks
  // of 64. The 129 characters above came to 258.
  EXPECT_EQ(encryptNewPassword_LVL4("USER", "old", std::string(128, 'n').c_str(), q.data(), kClient.data(),
                                    kServer.data(), sub.data(), pold.data(), &poldLength, &oldLength, pnew.data(),
                                    &pnewLength, &newLength, ver.data()),
            0u);
  EXPECT_EQ(pnewLength, 256u);
}

TEST(HashStructure, RefusedPasswordsLeaveNoSubstitute) {
  // A low surrogate without its high half has no valid UTF-16 reading, even after ordinary
  // characters.
  const std::wstring loneSurrogate = std::wstring(L"ab") + static_cast<wchar_t>(0xDC00);
  const std::wstring tooLong(257, L'x');
  // One past U+10FFFF, the last code point. The value needs a wchar_t of more than 16 bits; a
  // narrower one would cut it to 0.
  const std::wstring outsideUnicode(1, static_cast<wchar_t>(0x110000));
  for (const std::wstring* password : {&loneSurrogate, &tooLong, &outsideUnicode}) {
    for (auto fn : {encryptPassword_SHA1, encryptPassword_LVL4}) {
      // One byte more than the longer substitute of 64, so that sub[n] exists as a guard byte for
      // both functions.
      Bytes sub(65, 0xAA), ver(65, 0xAA);
      const Bytes q = sequence(1);
      EXPECT_EQ(fn("USER", password->c_str(), q.data(), kClient.data(), kServer.data(), sub.data(), ver.data()), 8007u);
      const std::size_t n = fn == encryptPassword_SHA1 ? 20 : 64;
      EXPECT_EQ(Bytes(sub.begin(), sub.begin() + static_cast<std::ptrdiff_t>(n)), Bytes(n, 0));
      EXPECT_EQ(Bytes(ver.begin(), ver.begin() + static_cast<std::ptrdiff_t>(n)), Bytes(n, 0));
      EXPECT_EQ(sub[n], 0xAA) << "nothing past the substitute is touched";
    }
  }
  // 256 characters fill the 512 bytes exactly and still compute.
  Bytes sub(20), ver(20);
  const Bytes q = sequence(1);
  EXPECT_EQ(encryptPassword_SHA1("USER", std::wstring(256, L'x').c_str(), q.data(), kClient.data(), kServer.data(),
                                 sub.data(), ver.data()),
            0u);
}

// Computes the substitute in two steps, token first, and compares it with the single call. The
// user ID in small letters and the trailing blank in the first step must be evened out before the
// token is made, or the two would differ.
TEST(HashStructure, TokenFunctionsMatchTheFullComputation) {
  Bytes token(20), sub(20), direct(20), ver(20);
  const Bytes q = sequence(7);
  ASSERT_EQ(generateToken_SHA1("user", "Pass word ", token.data()), 0u);
  ASSERT_EQ(encryptToken_SHA1("USER", token.data(), q.data(), kClient.data(), kServer.data(), sub.data()), 0u);
  ASSERT_EQ(encryptPassword_SHA1("USER", L"Pass word", q.data(), kClient.data(), kServer.data(), direct.data(),
                                 ver.data()),
            0u);
  EXPECT_EQ(sub, direct);
}

}  // namespace

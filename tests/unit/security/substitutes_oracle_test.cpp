// Every substitute function against the simulated host's own implementation
// (tests/hostsim/hostsim/substitutes.py: its own DES, hashlib for the rest)
// over a table of levels, user IDs, passwords, seeds and sequence numbers. The
// two must agree byte for byte, failures included.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "security/password_substitutes.hpp"
#include "security_test_util.hpp"
#include "support/test_support.hpp"

using namespace sectest;

namespace {

// One row of the table. The op picks the function and the level its variant; fields that an op
// does not use keep their defaults. Only "enc" at level 2 and above takes its password from wide.
struct Case {
  std::string op;
  int level = 0;
  std::string user;       // 8-bit
  std::string password;   // 8-bit (levels 0-1, password changes, token functions)
  std::wstring wide;      // sign-on password at levels 2-4
  std::string newPassword;
  std::uint64_t sequence = 1;
  Bytes clientSeed, serverSeed;
  Bytes oldToken, newToken;
};

// An empty value becomes "-", because fields are separated by blanks and an empty one would shift
// those after it.
std::string arg(const Bytes& b) { return b.empty() ? "-" : hex(b); }

// Four bytes for each character, lowest first, so 'A' is 41 00 00 00. This carries the values to
// the script unconverted, even those that are no valid characters.
Bytes utf32le(const std::wstring& text) {
  Bytes out;
  for (wchar_t c : text)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(c) >> (8 * i)));
  return out;
}

// Builds the line that the script reads, which also names the case in failure messages. The order
// of fields is a contract with the script. Seeds skip arg() because the table fills them for each
// case.
std::string caseLine(const Case& c) {
  std::ostringstream s;
  // "enctok" has no password, so its token travels in that field.
  const Bytes pw = (c.op == "enc" && c.level >= 2) ? utf32le(c.wide) : c.op == "enctok" ? c.oldToken : bytesOf(c.password);
  s << c.op << ' ' << c.level << ' ' << arg(bytesOf(c.user)) << ' ' << arg(pw) << ' ' << arg(bytesOf(c.newPassword))
    << ' ' << hex(sequence(c.sequence)) << ' ' << hex(c.clientSeed) << ' ' << hex(c.serverSeed);
  if (c.op == "newtok") s << ' ' << hex(c.oldToken) << ' ' << hex(c.newToken);
  return s.str();
}

// The same computation through our functions, answered in the oracle's form.
std::string ours(const Case& c) {
  const Bytes q = sequence(c.sequence);
  // The functions get a pointer to q. This copy shows, after a successful call, whether one of
  // them counted up the caller's number in place.
  const Bytes qBefore = q;
  std::ostringstream s;
  unsigned rc = 0;
  Bytes sub(64), ver(64), pold(300), pnew(300);
  // The lengths start at 99 so that a 0 after a failure must have been written by the call.
  unsigned long poldLength = 99, pnewLength = 99, oldLength = 99, newLength = 99;
  // A substitute has 8 bytes in the DES variant, 20 with SHA-1 and 64 at level 4. Only that many
  // are printed, since the buffers are larger.
  const std::size_t size = c.level <= 1 ? 8 : c.level <= 3 ? 20 : 64;
  auto h = [](const Bytes& b, std::size_t n) { return hex(b.data(), n); };
  if (c.op == "enc") {
    if (c.level <= 1)
      rc = encryptPassword_DES(c.user.c_str(), c.password.c_str(), q.data(), c.clientSeed.data(), c.serverSeed.data(),
                               sub.data(), ver.data());
    else if (c.level <= 3)
      rc = encryptPassword_SHA1(c.user.c_str(), c.wide.c_str(), q.data(), c.clientSeed.data(), c.serverSeed.data(),
                                sub.data(), ver.data());
    else
      rc = encryptPassword_LVL4(c.user.c_str(), c.wide.c_str(), q.data(), c.clientSeed.data(), c.serverSeed.data(),
                                sub.data(), ver.data());
    if (rc != 0) return "rc=" + std::to_string(rc);
    s << "rc=0 sub=" << h(sub, size) << " ver=" << h(ver, size);
  } else if (c.op == "new" || c.op == "newtok") {
    // Both functions have the same signature, so one call below serves levels 2 to 4. The pointer
    // goes unused for "newtok" and for levels 0 and 1.
    auto hashed = c.level <= 3 ? encryptNewPassword_SHA1 : encryptNewPassword_LVL4;
    if (c.op == "newtok")
      rc = encryptNewToken_SHA1(c.user.c_str(), c.password.c_str(), c.newPassword.c_str(), c.oldToken.data(),
                                c.newToken.data(), q.data(), c.clientSeed.data(), c.serverSeed.data(), sub.data(),
                                pold.data(), &poldLength, &oldLength, pnew.data(), &pnewLength, &newLength);
    else if (c.level <= 1)
      rc = encryptNewPassword_DES(c.user.c_str(), c.password.c_str(), c.newPassword.c_str(), q.data(),
                                  c.clientSeed.data(), c.serverSeed.data(), sub.data(), pold.data(), &poldLength,
                                  pnew.data(), &pnewLength, ver.data());
    else
      rc = hashed(c.user.c_str(), c.password.c_str(), c.newPassword.c_str(), q.data(), c.clientSeed.data(),
                  c.serverSeed.data(), sub.data(), pold.data(), &poldLength, &oldLength, pnew.data(), &pnewLength,
                  &newLength, ver.data());
    if (rc != 0) {
      // The lengths of a failed call are 0.
      EXPECT_EQ(poldLength + pnewLength, 0u) << caseLine(c);
      // The DES function takes no oldLength or newLength, so at levels 0 and 1 these still hold
      // 99.
      if (c.level >= 2) {
        EXPECT_EQ(oldLength + newLength, 0u) << caseLine(c);
      }
      return "rc=" + std::to_string(rc);
    }
    s << "rc=0 sub=" << h(sub, size) << " pold=" << h(pold, poldLength) << " pnew=" << h(pnew, pnewLength);
    if (c.level >= 2) s << " oldlen=" << oldLength << " newlen=" << newLength;
    // encryptNewToken_SHA1 has no verifier output, so the answer for "newtok" leaves it out.
    if (c.op == "new") s << " ver=" << h(ver, size);
  } else if (c.op == "gentok") {
    rc = generateToken_SHA1(c.user.c_str(), c.password.c_str(), sub.data());
    if (rc != 0) return "rc=" + std::to_string(rc);
    s << "rc=0 tok=" << h(sub, 20);
  } else if (c.op == "enctok") {
    rc = encryptToken_SHA1(c.user.c_str(), c.oldToken.data(), q.data(), c.clientSeed.data(), c.serverSeed.data(),
                           sub.data());
    if (rc != 0) return "rc=" + std::to_string(rc);
    s << "rc=0 sub=" << h(sub, 20);
  }
  EXPECT_EQ(q, qBefore) << "the caller's sequence number changed: " << caseLine(c);
  return s.str();
}

// User IDs of 1 to 10 characters (and one cut at 10), in both cases, with
// the digits, symbols and national letters the EBCDIC table maps.
std::vector<std::string> userIDs() {
  return {"a",        "Q1",        "usr",       "USER",      "us_r5",      "Ab#$@1",     "SEVENCH",
          "eightchr", "NINECHARS", "tencharsab", "TENCHARS9Z", "elevenchars1", std::string("Jos\x84") + "X"};
}

// With upper set, the characters come from a set without blanks, so no blank cuts a password short
// by chance; the table adds that case itself. The other set has a blank and two bytes above 0x7F.
std::string narrowPassword(std::mt19937_64& rng, std::size_t n, bool upper) {
  static const std::string lower = "abcdefghijklmnopqrstuvwxyz0123456789#$@_";
  static const std::string mixed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$@_ !\xE9\xFC";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& set = upper ? lower : mixed;
    char ch = set[rng() % set.size()];
    // toupper needs a value in the range of unsigned char; a negative char would be undefined
    // behaviour.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
  }
  return out;
}

// n counts characters, not UTF-16 units: U+1F600 takes two units, so a password can be longer in
// bytes than n suggests.
std::wstring widePassword(std::mt19937_64& rng, std::size_t n) {
  static const std::wstring chars = L"abcXYZ019#é€中\u3042\U0001F600 ";
  std::wstring out;
  for (std::size_t i = 0; i < n; ++i) out += chars[rng() % chars.size()];
  return out;
}

std::vector<Case> table() {
  // The fixed seed gives the same table in every run, so a case number from a failure leads back
  // to its data. A case added in the middle shifts the random data of those after it.
  std::mt19937_64 rng(2024);
  const std::vector<std::string> users = userIDs();
  // 0xFFFFFFFF carries into the upper half when 1 is added, and the value of all ones wraps to 0.
  const std::uint64_t sequences[] = {1, 2, 0x00000000FFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull};
  std::vector<Case> cases;
  std::size_t i = 0;
  // Fills what the cases have in common and leaves passwords and tokens to the caller. The counter
  // runs on across all levels and ops: with 13 user IDs and 5 sequence numbers, a pair of the two
  // comes back only after 65 cases.
  auto next = [&](const std::string& op, int level) {
    Case c;
    c.op = op;
    c.level = level;
    c.user = users[i % users.size()];
    c.sequence = sequences[i % 5];
    c.clientSeed = sequence(rng());
    // Every fourth server seed is all ones, so the DES family's seed plus
    // sequence number carries through every byte and wraps.
    c.serverSeed = i % 4 == 3 ? sequence(0xFFFFFFFFFFFFFFFFull) : sequence(rng());
    ++i;
    return c;
  };

  for (int level = 0; level <= 1; ++level) {
    // The lengths lie on both sides of 8, the size of a DES block, and include the empty password.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u}) {
      Case c = next("enc", level);
      c.password = narrowPassword(rng, n, true);
      cases.push_back(c);
    }
    // A blank inside the password ends what the token uses of it.
    Case blank = next("enc", level);
    blank.password = "AB CDEFGHI";
    cases.push_back(blank);
    for (auto lengths : {std::pair<std::size_t, std::size_t>{1, 1}, {8, 8}, {6, 9}, {10, 3}, {9, 10}, {10, 10}, {0, 4}}) {
      Case c = next("new", level);
      c.password = narrowPassword(rng, lengths.first, true);
      c.newPassword = narrowPassword(rng, lengths.second, true);
      cases.push_back(c);
    }
  }

  // Blanks in front and behind, ideographic spaces, blanks alone, nothing at all, and characters
  // past U+FFFF. The last two hold a lone surrogate and a value above 0x10FFFF, which have no
  // valid UTF-16 form; both sides must still give the same answer.
  const std::vector<std::wstring> specials = {
      L"Secret",   L"secret  ",          L" lead",       L"trail\u3000\u3000", L"   ", L"",
      L"\U0001F600\U0001F601", L"p\u00E4ss\u20AC\u4E2D", std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x",
      std::wstring(1, static_cast<wchar_t>(0x110000))};
  for (int level = 2; level <= 4; ++level) {
    // Lengths come in neighbours, such as 10 and 11, 32 and 33, 128 and 129 or 256 and 257, so
    // that a limit off by one on either side shows as a difference.
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u, 31u, 32u, 33u, 100u, 128u, 129u, 200u, 256u, 257u})
    {
      Case c = next("enc", level);
      c.wide = widePassword(rng, n);
      cases.push_back(c);
    }
    for (const std::wstring& w : specials) {
      Case c = next("enc", level);
      c.wide = w;
      cases.push_back(c);
    }
    // Old and new lengths vary separately, so a mix-up of the two passwords or their lengths can't
    // go unnoticed. The last two pairs leave one of them empty.
    for (auto lengths : {std::pair<std::size_t, std::size_t>{1, 1}, {10, 11}, {11, 10}, {32, 33}, {50, 3}, {3, 50},
                         {200, 128}, {128, 129}, {300, 5}, {5, 0}, {0, 5}}) {
      Case c = next("new", level);
      c.password = narrowPassword(rng, lengths.first, false);
      c.newPassword = narrowPassword(rng, lengths.second, false);
      cases.push_back(c);
    }
  }

  for (std::size_t n : {0u, 1u, 10u, 128u, 129u}) {
    Case c = next("gentok", 2);
    c.password = narrowPassword(rng, n, false);
    cases.push_back(c);
  }
  for (int k = 0; k < 4; ++k) {
    Case c = next("enctok", 2);
    // Eight bytes here and twelve from the loop make the 20 of a SHA-1 token.
    c.oldToken = sequence(rng());
    for (int j = 0; j < 12; ++j) c.oldToken.push_back(static_cast<unsigned char>(rng()));
    cases.push_back(c);
  }
  for (auto lengths : {std::pair<std::size_t, std::size_t>{4, 12}, {30, 2}, {3, 130}}) {
    Case c = next("newtok", 2);
    c.password = narrowPassword(rng, lengths.first, false);
    c.newPassword = narrowPassword(rng, lengths.second, false);
    // Fills both tokens to the full 20 bytes; encryptNewToken_SHA1 gets bare pointers and no
    // sizes.
    for (Bytes* t : {&c.oldToken, &c.newToken})
      for (int j = 0; j < 20; ++j) t->push_back(static_cast<unsigned char>(rng()));
    cases.push_back(c);
  }
  return cases;
}

// getline drops the line ends, and a final newline adds no empty entry, so the number of lines can
// be compared with the number of cases.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

TEST(SubstitutesOracle, EveryLevelAgreesByteForByteWithTheHostsImplementation) {
  const std::vector<Case> cases = table();
  std::string file;
  // One line for each case, answered by one line in the same order; the index alone pairs them
  // below.
  for (const Case& c : cases) file += caseLine(c) + "\n";
  const std::string dir = tqztest::makeTempDir("oracle");
  tqztest::writeFile(dir + "/cases", file);
  const std::vector<std::string> expected =
      lines(tqztest::runPython("tests/hostsim/hostsim/substitutes.py", {"cases", dir + "/cases"}));
  // Has to stop the test, because the loop indexes expected by case number and would read past the
  // end of a shorter answer.
  ASSERT_EQ(expected.size(), cases.size());

  // An answer counts as a success if it starts with "rc=0". A failure prints a nonzero decimal
  // code, which never starts with 0, so the two can't be confused.
  std::size_t failures = 0, successes = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string got = ours(cases[k]);
    EXPECT_EQ(got, expected[k]) << "case " << k << ": " << caseLine(cases[k]);
    (got.rfind("rc=0", 0) == 0 ? successes : failures)++;
  }
  // The table reaches both outcomes: most cases compute, a few are refused.
  EXPECT_GT(successes, 100u);
  // Agreement alone would also hold if both sides refused everything or nothing, so each outcome
  // needs a minimum.
  EXPECT_GT(failures, 5u);
}

}  // namespace

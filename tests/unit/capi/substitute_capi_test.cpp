// tqzCO_GetSubstitutedPwd and tqzCO_GetSubstitutedPwdEx: the system object's
// credentials, prepared as each scheme wants them, with the caller's seeds
// and sequence number 1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/tqzco_substitute.hpp"
#include "security/password_substitutes.hpp"
#include "tqzco.h"

namespace {

using Bytes = std::vector<unsigned char>;

// readStored takes no context argument, so the data it serves sits at namespace scope, where the
// tests can also change it.
struct Stored {
  std::string userID, password;
  std::wstring passwordW;
  unsigned long handle = 0;
  int reads = 0;
};
Stored g_system;

// The count goes up before the handle is compared, so a refused lookup counts too. An unchanged
// count therefore proves that the reader was not called at all.
unsigned readStored(unsigned long handle, tqz::capi::SystemCredentials& credentials) {
  ++g_system.reads;
  if (handle != g_system.handle) return 4010;
  credentials.userID = g_system.userID;
  credentials.password = g_system.password;
  credentials.passwordW = g_system.passwordW;
  return 0;
}

class SubstituteCapi : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two passwords differ in case, so a SHA-1 substitute made from the narrow "secret" would
    // not match one made from L"Secret". The whole struct is assigned, which also puts the count
    // back to 0.
    g_system = Stored{"user01", "secret", L"Secret", 42, 0};
    tqz::capi::setCredentialsReader(&readStored);
  }
  void TearDown() override { tqz::capi::setCredentialsReader(nullptr); }

  // No byte value repeats across the two seeds, so swapped seeds or a wrong byte order change the
  // result.
  const Bytes client_ = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes server_ = {9, 10, 11, 12, 13, 14, 15, 16};
  // The sequence number 1 as eight bytes, most significant first.
  const Bytes one_ = {0, 0, 0, 0, 0, 0, 0, 1};
};

TEST_F(SubstituteCapi, DesUpperCasesUserIDAndPasswordAndStartsAtSequenceOne) {
  Bytes sub(8), ver(8), expectedSub(8), expectedVer(8);
  ASSERT_EQ(tqzCO_GetSubstitutedPwd(42, client_.data(), server_.data(), sub.data(), ver.data()), 0u);
  // The expected values come from the same library routine, so the test covers how the arguments
  // are prepared, not the cipher itself.
  ASSERT_EQ(encryptPassword_DES("USER01", "SECRET", one_.data(), client_.data(), server_.data(), expectedSub.data(),
                                expectedVer.data()),
            0u);
  EXPECT_EQ(sub, expectedSub);
  EXPECT_EQ(ver, expectedVer);
  // The stored values are not changed by the upper-casing.
  EXPECT_EQ(g_system.password, "secret");
}

TEST_F(SubstituteCapi, Sha1UpperCasesTheUserIDOnlyAndTakesTheWidePassword) {
  Bytes sub(20), ver(20), expectedSub(20), expectedVer(20);
  ASSERT_EQ(tqzCO_GetSubstitutedPwdEx(42, client_.data(), server_.data(), sub.data(), ver.data()), 0u);
  ASSERT_EQ(encryptPassword_SHA1("USER01", L"Secret", one_.data(), client_.data(), server_.data(), expectedSub.data(),
                                 expectedVer.data()),
            0u);
  EXPECT_EQ(sub, expectedSub);
  EXPECT_EQ(ver, expectedVer);
  // This overwrites expectedSub with the substitute for an upper-cased password, which the one
  // obtained above must not equal.
  ASSERT_EQ(encryptPassword_SHA1("USER01", L"SECRET", one_.data(), client_.data(), server_.data(), expectedSub.data(),
                                 expectedVer.data()),
            0u);
  EXPECT_NE(sub, expectedSub) << "the password keeps its case";
}

TEST_F(SubstituteCapi, Sha1ReportsAPasswordThatCannotConvert) {
  // 0xD800 is the first half of a surrogate pair; alone it is no character and has no valid
  // conversion.
  g_system.passwordW = std::wstring(1, static_cast<wchar_t>(0xD800));
  Bytes sub(20), ver(20);
  EXPECT_EQ(tqzCO_GetSubstitutedPwdEx(42, client_.data(), server_.data(), sub.data(), ver.data()), 8007u);
}

TEST_F(SubstituteCapi, UnknownHandleAndNullPointers) {
  Bytes sub(20, 0xAA), ver(20, 0xAA);
  for (auto fn : {tqzCO_GetSubstitutedPwd, tqzCO_GetSubstitutedPwdEx}) {
    EXPECT_EQ(fn(7, client_.data(), server_.data(), sub.data(), ver.data()), 4010u);
    // Taken after the call with handle 7, which did reach the reader. The four calls below must
    // add nothing.
    const int reads = g_system.reads;
    EXPECT_EQ(fn(42, nullptr, server_.data(), sub.data(), ver.data()), 4014u);
    EXPECT_EQ(fn(42, client_.data(), nullptr, sub.data(), ver.data()), 4014u);
    EXPECT_EQ(fn(42, client_.data(), server_.data(), nullptr, ver.data()), 4014u);
    EXPECT_EQ(fn(42, client_.data(), server_.data(), sub.data(), nullptr), 4014u);
    EXPECT_EQ(g_system.reads, reads) << "pointers are checked before the handle is looked up";
  }
  // Every call so far failed, and none may have touched the output buffer.
  EXPECT_EQ(sub, Bytes(20, 0xAA));
  // Without a registry of system objects no handle names one.
  tqz::capi::setCredentialsReader(nullptr);
  EXPECT_EQ(tqzCO_GetSubstitutedPwd(42, client_.data(), server_.data(), sub.data(), ver.data()), 4010u);
}

}  // namespace

// The security C interface over the simulated host: security handles and
// their system object, sign-on with the right and a wrong password, what
// reaches the password cache, and the fold of the system object's codes.
#include "capi/tqzsyapi.hpp"
#include "platform/return_codes.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "system_test_util.hpp"
#include "tqzsv.h"
#include "tqzsy.h"

namespace systest {
namespace {

// The tests here call the tqzSY_ functions by handle and judge them by the returned code, by the
// text or count an error handle holds, and by what the process's password cache contains
// afterwards; the fold of codes is called directly. handleFor gives a handle whose system is the
// simulated host, and cachedPassword and lastText read back what a call left behind. A handle is
// usable from tqzSY_CreateSecurityObj until tqzSY_DeleteSecurityObj, and the test that made it
// deletes it.
class SecurityCapi : public SystemTest {
 protected:
  unsigned long handleFor(const std::string& system) {
    unsigned long handle = 0;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(tqzSY_CreateSecurityObj(&handle), 0u);
    EXPECT_EQ(tqzSY_SetSys(handle, system.c_str()), 0u);
    // A new handle has no system object until tqzSY_SetSys has succeeded, so these settings must
    // follow it.
    auto cell = tqzSY_HandleMgr.hold(handle);
    cell->system->setPortLookupMode(2);
    cell->system->setConnectTimeout(10);
    return handle;
  }
  std::string cachedPassword() {
    char out[300] = {};
    long stamp = 0;
    // The return code is dropped and out starts zeroed, so a lookup that writes nothing reads as
    // "". The entry is sought under the host's address, the name handleFor gives the system.
    PiSyVolatilePwdCache().getPassword(host.address().c_str(), "TQZUSER", out, stamp);
    return out;
  }
  static std::string lastText(unsigned long error) {
    char text[512] = {};
    tqzSV_GetErrText(error, text, sizeof text, nullptr);
    return text;
  }
};

TEST(SecurityCodes, SystemObjectCodesFoldIntoTheInterfacesRange) {
  // Where a code has a counterpart it is mostly the code less 2000, as 8002 to 6002 and 8257 to
  // 6257. 8001 goes to 6000, and 8402, 8504 and 8999 have targets of their own; the other cases
  // from 8000 up fall to 4019. 7999 and 8000 mark the lower edge of the fold.
  const struct {
    unsigned int in, out;
  } cases[] = {{0, 0},       {7999, 7999}, {8000, 4019}, {8001, 6000}, {8002, 6002}, {8005, 4019},
               {8022, 6022}, {8256, 4019}, {8257, 6257}, {8265, 4019}, {8269, 4019}, {8274, 6274},
               {8275, 4019}, {8400, 4019}, {8402, 6026}, {8504, 6025}, {8999, 6255}, {9000, 4019}};
  for (const auto& c : cases) EXPECT_EQ(tqz::capi::mapRC(c.in), c.out) << c.in;
}

TEST_F(SecurityCapi, AFreshHandleHasNoSystem) {
  unsigned long handle = 0, error = 0;
  ASSERT_EQ(tqzSY_CreateSecurityObj(&handle), 0u);
  ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
  EXPECT_EQ(tqzSY_Logon(handle), tqz::rc::kUnexpectedError);
  _tqz_DateTime date{};
  EXPECT_EQ(tqzSY_GetDateTimeCurrentSignon(handle, &date), tqz::rc::kSecurityValueUnknown);
  EXPECT_EQ(tqzSY_ChangePwd(handle, "U", "a", "b", error), tqz::rc::kUnexpectedError);
  EXPECT_NE(lastText(error).find("TQZ4019"), std::string::npos) << lastText(error);
  // Handle 0: 6, and message 4010 names the argument and the function.
  EXPECT_EQ(tqzSY_VerifyUserIDPwd(0, "U", "p", error), tqz::rc::kInvalidHandle);
  EXPECT_NE(lastText(error).find("securityHandle tqzSY_VerifyUserIDPwd"), std::string::npos) << lastText(error);
  EXPECT_EQ(tqzSY_CreateSecurityObj(nullptr), tqz::rc::kNullPointer);
  // A name of 256 bytes is refused and keeps the system there was.
  ASSERT_EQ(tqzSY_SetSys(handle, "FIRSTSYS"), 0u);
  EXPECT_EQ(tqzSY_SetSys(handle, std::string(256, 'A').c_str()), tqz::rc::kInvalidParameter);
  EXPECT_STREQ(tqzSY_HandleMgr.hold(handle)->system->getSystemName(), "FIRSTSYS");
  // 255 bytes is the longest name taken, so the limit lies between this call and the refused one.
  EXPECT_EQ(tqzSY_SetSys(handle, std::string(255, 'A').c_str()), 0u);
  EXPECT_EQ(tqzSY_DeleteSecurityObj(handle), 0u);
  // Deletion ends the handle at once: a second deletion and a later sign-on are answered with a
  // code.
  EXPECT_EQ(tqzSY_DeleteSecurityObj(handle), tqz::rc::kInvalidHandle);
  EXPECT_EQ(tqzSY_Logon(handle), tqz::rc::kInvalidHandle);
  tqzSV_DeleteErrHandle(error);
}

TEST_F(SecurityCapi, LogonUserCachesOnlyWhatTheHostAccepted) {
  hostSecurity(2);
  const unsigned long handle = handleFor(host.address());
  unsigned long error = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
  // A wrong password: the host's refusal, folded, and nothing cached.
  EXPECT_EQ(tqzSY_LogonUser(handle, kUser, "Wrong0pw", error), 6002u);
  EXPECT_EQ(cachedPassword(), "");
  unsigned long count = 0;
  ASSERT_EQ(tqzSV_GetErrCount(error, &count), 0u);
  // At least one entry is asked for, so further messages beside the refusal do not fail the test.
  EXPECT_GE(count, 1u);
  // The right one: accepted and cached.
  EXPECT_EQ(tqzSY_LogonUser(handle, kUser, kPassword, error), 0u);
  EXPECT_EQ(cachedPassword(), kPassword);
  EXPECT_EQ(tqzSY_VerifyUserIDPwd(handle, kUser, kPassword, error), 0u);
  // The right password is in the cache by now, yet the wrong one is still refused: 8002 folded to
  // 6002.
  EXPECT_EQ(tqzSY_VerifyUserIDPwd(handle, kUser, "Wrong0pw", error), 6002u);
  EXPECT_EQ(tqzSY_DeleteSecurityObj(handle), 0u);
  tqzSV_DeleteErrHandle(error);
}

TEST_F(SecurityCapi, WithTheCacheSwitchedOffNothingIsKept) {
  hostSecurity(2);
  ASSERT_EQ(PiSySecurityConfig().disablePasswordCache(), 0u);
  const unsigned long handle = handleFor(host.address());
  EXPECT_EQ(tqzSY_LogonUser(handle, kUser, kPassword, 0), 0u);
  EXPECT_EQ(cachedPassword(), "");
  EXPECT_EQ(tqzSY_DeleteSecurityObj(handle), 0u);
}

TEST_F(SecurityCapi, WarningDaysAndUserIDs) {
  EXPECT_EQ(tqzSY_GetWarningDays(nullptr), tqz::rc::kNullPointer);
  unsigned long days = 0;
  ASSERT_EQ(tqzSY_GetWarningDays(&days), 0u);
  // The default has to be read before the next call changes it.
  EXPECT_EQ(days, 14u);
  EXPECT_EQ(tqzSY_SetWarningDays(500), 0u);
  ASSERT_EQ(tqzSY_GetWarningDays(&days), 0u);
  // 500 is not refused but cut to 366.
  EXPECT_EQ(days, 366u);
  EXPECT_EQ(tqzSY_CanModifyWarningDays(), 1u);
  unsigned long handle = 0;
  ASSERT_EQ(tqzSY_CreateSecurityObj(&handle), 0u);
  char user[TQZCO_USERID_SIZE];
  EXPECT_EQ(tqzSY_GetUserID(handle, "NOSUCHSYS", user), tqz::rc::kSecurityNoSystem);
  EXPECT_EQ(tqzSY_GetUserID(handle, nullptr, user), tqz::rc::kNullPointer);
  ASSERT_EQ(tqzSY_SetSys(handle, "LIVESYS"), 0u);
  // There is an object of that name, but none has signed on.
  EXPECT_EQ(tqzSY_GetUserID(handle, "LIVESYS", user), tqz::rc::kSecurityUserIDFailed);
  EXPECT_EQ(tqzSY_DeleteSecurityObj(handle), 0u);
}

}  // namespace
}  // namespace systest

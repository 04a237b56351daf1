// What an administrator mandates or suggests in the settings reaches a new
// system object: a mandated value is taken and only that value is accepted
// again (8500 for any other), a suggestion fills in where the user set
// nothing. The keys are written as the settings files lay them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/PiCfStorage.hpp"
#include "platform/build_config.hpp"
#include "platform/return_codes.hpp"
#include "tqzco.h"
#include "support/test_support.hpp"

namespace {

// The component's key common to all systems, as a mandate (or suggestion)
// names it: no root, the component after a backslash.
const char* const kMandatedComponent = "\\Communication";
// One system's mandates in the environment's own section.
const char* const kEnvMandatesSys1 = "\\Environments\\My Connections\\Mandates\\SYS1\\Communication\\Mandates";
// The current user's configured values of SYS1.
const char* const kConfiguredSys1 =
    "Software\\QEV\\Quenlar Express\\CurrentVersion\\Environments\\My Connections\\SYS1\\Communication";

class Mandates : public ::testing::Test {
 protected:
  void TearDown() override {
    for (unsigned long h : handles_) tqzCO_DeleteSystem(h);
  }
  unsigned long create(const char* name) {
    unsigned long handle = 0;
    EXPECT_EQ(tqzCO_CreateSystem(name, &handle), 0u) << name;
    handles_.push_back(handle);
    return handle;
  }
  void storeInt(const char* key, const char* name, unsigned long value) {
    ASSERT_EQ(storage_.writeIntToStorage(TQZCF_TARGET_CURRENT_USER, key, name, value, TQZCF_NON_VOLATILE), 0u);
  }
  void storeText(const char* key, const char* name, const char* value) {
    ASSERT_EQ(storage_.writeStringToStorage(TQZCF_TARGET_CURRENT_USER, key, name, value, TQZCF_NON_VOLATILE), 0u);
  }
  // The machine-wide file is read only to the library; an administrator
  // writes it by hand.
  static void machineFile(const std::string& text) {
    tqztest::writeFile(tqz::platform::installDir() + "/etc/tqz_defaultprefs.ini", text);
  }

  PiCfStorage storage_;
  std::vector<unsigned long> handles_;
};

TEST_F(Mandates, MandatedNumbersWinAndOnlyTheirValueIsAccepted) {
  storeInt(kMandatedComponent, "IP address lookup mode", 1);
  storeInt(kConfiguredSys1, "IP address lookup mode", 3);  // the user's own choice loses
  storeInt(kEnvMandatesSys1, "Port lookup mode", 1);
  storeInt(kEnvMandatesSys1, "Secure Sockets Layer", 1);
  const unsigned long sys1 = create("SYS1");
  const unsigned long sys2 = create("SYS2");
  unsigned long value = 9, canModify = 9;
  ASSERT_EQ(tqzCO_GetIPAddressLookupMode(sys1, &value), 0u);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(tqzCO_GetPortLookupMode(sys1, &value), 0u);
  EXPECT_EQ(value, 1u);
  const struct {
    const char* what;
    unsigned int (*set)(unsigned long, unsigned long);
    unsigned int (*canModify)(unsigned long, unsigned long*);
    unsigned long handle, mandated, other;
    unsigned int rcOther;
  } cases[] = {
      {"lookup mode, all systems, SYS1", tqzCO_SetIPAddressLookupMode, tqzCO_CanModifyIPAddressLookupMode, sys1, 1, 0,
       tqz::rc::kSettingMandated},
      {"lookup mode, all systems, SYS2", tqzCO_SetIPAddressLookupMode, tqzCO_CanModifyIPAddressLookupMode, sys2, 1, 0,
       tqz::rc::kSettingMandated},
      {"port mode, SYS1's environment mandate", tqzCO_SetPortLookupMode, tqzCO_CanModifyPortLookupMode, sys1, 1, 0,
       tqz::rc::kSettingMandated},
      {"TLS, SYS1's environment mandate", tqzCO_UseSecureSockets, tqzCO_CanModifyUseSecureSockets, sys1, 1, 0,
       tqz::rc::kSettingMandated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.canModify(c.handle, &canModify), 0u);
    EXPECT_EQ(canModify, 0u);
    EXPECT_EQ(c.set(c.handle, c.other), c.rcOther);
    EXPECT_EQ(c.set(c.handle, c.mandated), 0u);
  }
  // SYS1's environment mandate does not reach SYS2.
  ASSERT_EQ(tqzCO_CanModifyPortLookupMode(sys2, &canModify), 0u);
  EXPECT_EQ(canModify, 1u);
  EXPECT_EQ(tqzCO_SetPortLookupMode(sys2, 0), 0u);
  // A lookup mode mandated to anything but 4 leaves no room for an address.
  EXPECT_EQ(tqzCO_SetIPAddress(sys1, "10.1.2.3"), tqz::rc::kSettingMandated);
}

TEST_F(Mandates, MandatedTextsAcceptOnlyTheirValue) {
  storeText(kMandatedComponent, "User ID", "ADMUSER");
  storeText(kEnvMandatesSys1, "Description", "Payroll host");
  const unsigned long sys1 = create("SYS1");
  unsigned long canModify = 9;
  EXPECT_EQ(tqzCO_SetDefaultUserID(sys1, "OTHER"), tqz::rc::kSettingMandated);
  EXPECT_EQ(tqzCO_SetDefaultUserID(sys1, "admuser"), 0u);  // the same user ID in other letters
  ASSERT_EQ(tqzCO_CanModifyDescription(sys1, &canModify), 0u);
  EXPECT_EQ(canModify, 0u);
  EXPECT_EQ(tqzCO_SetDescriptionW(sys1, L"Something else"), tqz::rc::kSettingMandated);
  EXPECT_EQ(tqzCO_SetDescriptionW(sys1, L"Payroll host"), 0u);
  char text[300] = {};
  unsigned long length = sizeof text;
  ASSERT_EQ(tqzCO_GetDescription(sys1, text, &length), 0u);
  EXPECT_STREQ(text, "Payroll host");
}

TEST_F(Mandates, AllUsersSuggestedTimeoutFillsInWhereTheUserSetNone) {
  machineFile("[TQZ_MACHINE\\\\Communication]\nConnect Timeout=attr_dwd:0x0000000b\n");
  unsigned long seconds = 0;
  ASSERT_EQ(tqzCO_GetConnectTimeout(create("SYS1"), &seconds), 0u);
  EXPECT_EQ(seconds, 11u);
  // The user's own value, for the system or for all systems, wins.
  storeInt(kConfiguredSys1, "Connect Timeout", 45);
  ASSERT_EQ(tqzCO_GetConnectTimeout(create("SYS1"), &seconds), 0u);
  EXPECT_EQ(seconds, 45u);
  storeInt("Software\\QEV\\Quenlar Express\\CurrentVersion\\Communication", "Connect Timeout", 50);
  ASSERT_EQ(tqzCO_GetConnectTimeout(create("SYS2"), &seconds), 0u);
  EXPECT_EQ(seconds, 50u);
  // Without a suggestion the built-in 30 seconds.
  machineFile("");
  ASSERT_EQ(tqzCO_GetConnectTimeout(create("SYS3"), &seconds), 0u);
  EXPECT_EQ(seconds, 50u);
  ASSERT_EQ(storage_.removeValue(TQZCF_TARGET_CURRENT_USER,
                                 "Software\\QEV\\Quenlar Express\\CurrentVersion\\Communication", "Connect Timeout"),
            0u);
  ASSERT_EQ(tqzCO_GetConnectTimeout(create("SYS3"), &seconds), 0u);
  EXPECT_EQ(seconds, 30u);
}

}  // namespace

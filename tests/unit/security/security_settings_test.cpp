/*
 * Checks the security settings, the Kerberos answers and the argument handling of the password
 * cache. The settings tests write and read the stored text directly, beside the configuration
 * object, so they see both what a getter returns and what it leaves in storage. The expected
 * defaults need settings that hold no value beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/settings/PiCfStorage.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace {

const char* const kSecurityKey = "Software\\QEV\\Quenlar Express\\CurrentVersion\\Security";

PiNlString stored(const char* name) {
  PiNlString v;
  PiCfStorage().readStringFromStorage(TQZCF_TARGET_CURRENT_USER, kSecurityKey, name, v);
  return v;
}

// A failed ASSERT in a helper leaves only the helper; the calling test carries on.
void store(const char* name, const char* text) {
  ASSERT_EQ(PiCfStorage().writeStringToStorage(TQZCF_TARGET_CURRENT_USER, kSecurityKey, name, text,
                                               TQZCF_NON_VOLATILE),
            0u);
}

TEST(SecurityConfig, WarningDaysAreBoundedWhenReadAndWritten) {
  PiSySecurityConfig cfg;
  EXPECT_EQ(cfg.getWarningDays(), 14u);
  store("PasswordExpirationWarningDays", "500");
  // Reading has a side effect: 500 is returned as 366, and the bounded value is written back.
  EXPECT_EQ(cfg.getWarningDays(), 366u);
  EXPECT_EQ(stored("PasswordExpirationWarningDays"), "366");
  // A value over the limit is cut to 366 and reported as success, not refused.
  EXPECT_EQ(cfg.setWarningDays(1000), 0u);
  EXPECT_EQ(stored("PasswordExpirationWarningDays"), "366");
  // Zero is a valid setting and must not be mistaken for a missing one, which reads as 14.
  EXPECT_EQ(cfg.setWarningDays(0), 0u);
  EXPECT_EQ(stored("PasswordExpirationWarningDays"), "0");
  EXPECT_EQ(cfg.getWarningDays(), 0u);
}

TEST(SecurityConfig, PasswordCachingReadsAsOnUnlessZero) {
  PiSySecurityConfig cfg;
  EXPECT_TRUE(cfg.isPasswordCacheEnabled());
  // Text that is no number counts as on, and the read replaces it with 1.
  store("PasswordCaching", "yes");
  EXPECT_TRUE(cfg.isPasswordCacheEnabled());
  EXPECT_EQ(stored("PasswordCaching"), "1");
  EXPECT_EQ(cfg.disablePasswordCache(), 0u);
  EXPECT_FALSE(cfg.isPasswordCacheEnabled());
  EXPECT_TRUE(cfg.canModifyPasswordCacheSetting());
  EXPECT_TRUE(cfg.canModifyExpWarningSetting());
}

TEST(SecurityConfig, FipsModeComesFromTheMachineFile) {
  PiSySecurityConfig cfg;
  EXPECT_TRUE(cfg.isFIPSModeSwitchOn());  // no value anywhere
  const std::string machine = tqz::platform::installDir() + "/etc/tqz_defaultprefs.ini";
  // The same cfg object sees the new value at once, so the mode must be read at each call and not
  // kept from the first.
  tqztest::writeFile(machine,
                     "[TQZ_MACHINE\\Software\\QEV\\Quenlar\\CurrentVersion\\Security]\nFIPS Mode=attr_dwd:0x00000000\n");
  EXPECT_FALSE(cfg.isFIPSModeSwitchOn());
  EXPECT_NE(cfg.setFIPSModeSwitch(1), 0u);  // the machine file is read only: reported
  EXPECT_FALSE(cfg.isFIPSModeSwitchOn());
}

TEST(Kerberos, NeverAvailable) {
  PiSyKerberos k;
  unsigned long length = 0;
  EXPECT_EQ(k.getKerberosTicket("p", nullptr, &length), 8055u);
  // Here 0 is the answer no, whereas from mapSSPItoRC it stands for success.
  EXPECT_EQ(k.isKerberosAvailable(), 0u);
  EXPECT_EQ(k.getKerberosTicket("p", nullptr, &length, true), 8055u);
  EXPECT_EQ(k.checkForKerberosPackage(), 0u);
  EXPECT_EQ(k.mapSSPItoRC(0), 0u);
  EXPECT_EQ(k.mapSSPItoRC(-5), 8051u);
}

TEST(VolatilePwdCache, ArgumentChecks) {
  PiSyVolatilePwdCache cache;
  EXPECT_EQ(cache.removeEntry(nullptr, nullptr), 4014u);
  EXPECT_EQ(cache.removeEntry("", nullptr), 4028u);
  // The backslash separates system and user in a record's path, so it can't be part of a system
  // name.
  EXPECT_EQ(cache.removeEntry("SYS\\X", nullptr), 87u);
  // Removing a system that has no record counts as success.
  EXPECT_EQ(cache.removeEntry("SYS", nullptr), 0u);
  unsigned long ccsid = 0;
  EXPECT_EQ(cache.getHostCCSID("SYS", nullptr), 4014u);
  EXPECT_EQ(cache.getHostCCSID(nullptr, &ccsid), 4028u);  // no default system either
  EXPECT_EQ(cache.getHostCCSID("SYS", &ccsid), 4028u);
}

TEST(VolatilePwdCache, HostCcsidAndRemovalOfARecordKey) {
  // A system's record with a user below it, as a sign-on leaves it.
  PiSyVolatilePwdCache cache;
  // One call with a user also fills the system's own value, which the next lookup reads without
  // naming a user.
  ASSERT_EQ(cache.setHostCCSID(L"SYS1", L"USER", 273), 0u);
  unsigned long ccsid = 0;
  EXPECT_EQ(cache.getHostCCSIDW(L"SYS1", &ccsid), 0u);
  EXPECT_EQ(ccsid, 273u);
  EXPECT_EQ(cache.removeEntry("SYS1", nullptr), 0u);
  EXPECT_EQ(cache.getHostCCSIDW(L"SYS1", &ccsid), 4028u);
  // Removing the system takes the records of the users below it along.
  EXPECT_EQ(cache.getHostCCSID(L"SYS1", L"USER", &ccsid), 4028u);
}

}  // namespace

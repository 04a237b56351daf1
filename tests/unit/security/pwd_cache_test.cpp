// The per-user password and sign-on cache: its records, their limits, the
// "PasswordCaching" setting, and that nothing of it reaches a settings file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings/PiCfStorage.hpp"
#include "base/settings/signon_cache_store.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "support/test_support.hpp"

namespace {

using tqz::config::SignonCacheStore;

const wchar_t kSys[] = L"HOSTA";
const wchar_t kUser[] = L"TQZUSER";

// Reads the stored password bytes straight from the store, past the cache under test. The path
// spells out kSys and kUser, so all three must change together. The result of readBytes is
// dropped; a missing value shows as an empty vector, which the tests use as proof of removal.
std::vector<unsigned char> rawRecord() {
  std::vector<unsigned char> bytes;
  SignonCacheStore::instance().readBytes(L"Time Stamps\\HOSTA\\TQZUSER", L"Function Admin Timestamp", bytes);
  return bytes;
}

// The store is reached through one shared instance, so records outlive a single cache object.
// Clearing it on both sides of a test keeps records from passing between tests.
class PwdCache : public ::testing::Test {
 protected:
  void SetUp() override { SignonCacheStore::instance().clear(); }
  void TearDown() override { SignonCacheStore::instance().clear(); }
  PiSyVolatilePwdCache cache;
};

TEST_F(PwdCache, PasswordsUpToSixtyFourCharactersRoundTripLongerOnesAreRefused) {
  const std::wstring longest(64, L'p');
  // 64 characters and the terminator fill this buffer exactly.
  wchar_t out[65] = {};
  long stamp = -1;
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, longest.c_str(), nullptr, 0), 0u);
  ASSERT_EQ(cache.getPasswordW(kSys, kUser, out, stamp), 0u);
  EXPECT_EQ(std::wstring(out), longest);
  EXPECT_EQ(stamp, 0);  // not stored persistently: never fresh
  // One character over the limit gives 8004. The refusal must leave the earlier record alone, so
  // the read after it still returns the 64 characters.
  const std::wstring tooLong(65, L'q');
  EXPECT_EQ(cache.setPasswordW(kSys, kUser, tooLong.c_str(), nullptr, 1), 8004u);
  ASSERT_EQ(cache.getPasswordW(kSys, kUser, out, stamp), 0u);
  EXPECT_EQ(std::wstring(out), longest);
}

TEST_F(PwdCache, AnEmptyPasswordRemovesTheRecord) {
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, L"Secret12", nullptr, 1), 0u);
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, L"", nullptr, 1), 0u);
  // Left unset on purpose of the last check: the terminator found in out[0] can only have been
  // written by the failed lookup.
  wchar_t out[65];
  long stamp = 0;
  EXPECT_EQ(cache.getPasswordW(kSys, kUser, out, stamp), 4028u);
  EXPECT_EQ(out[0], L'\0');
}

TEST_F(PwdCache, ARecordOfTheWrongSizeReadsAsNoEntryAndIsRemoved) {
  // One byte short of the 268 that a stored record has.
  const std::vector<unsigned char> shortRecord(267, 0x41);
  SignonCacheStore::instance().writeBytes(L"Time Stamps\\HOSTA\\TQZUSER", L"Function Admin Timestamp",
                                          shortRecord.data(), shortRecord.size());
  wchar_t out[65];
  long stamp = 0;
  EXPECT_EQ(cache.getPasswordW(kSys, kUser, out, stamp), 4028u);
  // Nothing was called in between but getPasswordW, so the read itself must have deleted the
  // record.
  EXPECT_TRUE(rawRecord().empty());
}

TEST_F(PwdCache, StoredPasswordsAreScrambledAndDifferByTheMomentOfStoring) {
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, L"Secret12", nullptr, 1), 0u);
  const std::vector<unsigned char> first = rawRecord();
  ASSERT_EQ(first.size(), 268u);
  const std::wstring clear = L"Secret12";
  // The search is for the bytes of the wide text, since a search for narrow characters would miss
  // a password stored as wchar_t. Reaching the end means that the clear text is nowhere in the
  // record.
  EXPECT_EQ(std::search(first.begin(), first.end(), reinterpret_cast<const unsigned char*>(clear.data()),
                        reinterpret_cast<const unsigned char*>(clear.data() + clear.size())),
            first.end());
  // Puts the two stores at different moments. Without the pause they could fall on the same one,
  // and equal records would then prove nothing.
  usleep(20000);
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, L"Secret12", nullptr, 1), 0u);
  EXPECT_NE(rawRecord(), first);
}

TEST_F(PwdCache, WithCachingTurnedOffNoPasswordIsKeptAndNoneIsFound) {
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, L"Secret12", nullptr, 1), 0u);
  ASSERT_EQ(PiSySecurityConfig().disablePasswordCache(), 0u);
  wchar_t out[65];
  long stamp = 0;
  EXPECT_EQ(cache.getPasswordW(kSys, kUser, out, stamp), 4028u);
  // Storing while caching is off still reports success, so a caller can't tell from the code that
  // nothing was kept.
  EXPECT_EQ(cache.setPasswordW(kSys, kUser, L"Other1", nullptr, 1), 0u);
  EXPECT_TRUE(rawRecord().empty());  // the one kept before is gone too
  // With the setting on again, 4028 can only mean that no record exists.
  ASSERT_EQ(PiSySecurityConfig().enablePasswordCache(), 0u);
  EXPECT_EQ(cache.getPasswordW(kSys, kUser, out, stamp), 4028u);
}

TEST_F(PwdCache, ArgumentsAndMissingValuesGiveTheirCodes) {
  wchar_t out[65];
  long stamp = 0;
  // A null system gives 4014 and an empty one 87, while a lookup with an empty user is answered as
  // no entry, 4028.
  EXPECT_EQ(cache.setPasswordW(nullptr, kUser, L"x", nullptr, 1), 4014u);
  EXPECT_EQ(cache.setPasswordW(L"", kUser, L"x", nullptr, 1), 87u);
  EXPECT_EQ(cache.getPasswordW(kSys, L"", out, stamp), 4028u);
  _tqz_DateTime date{};
  EXPECT_EQ(cache.getSignonDate(kSys, kUser, &date), 4028u);
  EXPECT_EQ(cache.setSignonDateW(kSys, L"", &date), 87u);
  // The system's key exists, its password level does not.
  ASSERT_EQ(cache.setHostVRM(kSys, 0x070500), 0u);
  // Starts at a value that is never stored, so the 3 below must come from the call.
  unsigned int level = 7;
  EXPECT_EQ(cache.getHostPasswordLevel(kSys, &level), 4028u);
  ASSERT_EQ(cache.setHostPasswordLevelW(kSys, 3), 0u);
  EXPECT_EQ(cache.getHostPasswordLevel(kSys, &level), 0u);
  EXPECT_EQ(level, 3u);
}

TEST_F(PwdCache, AnAdminIndicatorOtherThanZeroOrOneReadsAsZeroAndIsRemoved) {
  // The setter takes 5 without complaint; it is the getter that turns it into 0 and deletes it.
  ASSERT_EQ(cache.setAdminSystemIndicator(kSys, 5), 0u);
  int indicator = 9;
  EXPECT_EQ(cache.getAdminSystemIndicator(kSys, &indicator), 0u);
  EXPECT_EQ(indicator, 0);
  long raw = -1;
  EXPECT_FALSE(SignonCacheStore::instance().readInt(L"Time Stamps\\HOSTA", L"Admin System Indicator", raw));
}

TEST_F(PwdCache, TheFirstCachedUserOfASystemIsFoundAndASystemWithoutUsersHasNone) {
  wchar_t user[11];
  // Creates the system's record with no user below it, which gives 8001.
  ASSERT_EQ(cache.setHostVRM(kSys, 1), 0u);
  EXPECT_EQ(cache.getUserIDW(kSys, user), 8001u);
  _tqz_DateTime date{2024, 1, 2, 3, 4, 5, 0};
  ASSERT_EQ(cache.setSignonDateW(kSys, L"FIRST", &date), 0u);
  // AARDVARK sorts before FIRST but is stored after it, so the expected answer shows that the
  // order of storing decides.
  ASSERT_EQ(cache.setSignonDateW(kSys, L"AARDVARK", &date), 0u);
  EXPECT_EQ(cache.getUserIDW(kSys, user), 0u);
  EXPECT_STREQ(user, L"FIRST");
}

TEST_F(PwdCache, DatesAreKeptPerUserAndPerSystem) {
  _tqz_DateTime date{2031, 12, 24, 23, 59, 58, 0}, out{};
  ASSERT_EQ(cache.setPasswordExpireDateW(kSys, kUser, &date), 0u);
  ASSERT_EQ(cache.getPasswordExpireDate(kSys, kUser, &out), 0u);
  EXPECT_EQ(std::memcmp(&date, &out, sizeof date), 0);
  EXPECT_EQ(cache.getPasswordExpireDate(kSys, L"OTHER", &out), 4028u);
  ASSERT_EQ(cache.setFuncUsageChgDateW(kSys, &date), 0u);
  EXPECT_EQ(cache.getFuncUsageChgDate(L"HOSTB", &out), 4028u);
  EXPECT_EQ(cache.getFuncUsageChgDate(kSys, &out), 0u);
  // A null date removes the stored one, as the 4028 that follows shows.
  ASSERT_EQ(cache.setFuncUsageChgDateW(kSys, nullptr), 0u);
  EXPECT_EQ(cache.getFuncUsageChgDate(kSys, &out), 4028u);
}

TEST_F(PwdCache, NothingOfTheCacheReachesTheSettingsFile) {
  ASSERT_EQ(cache.setPasswordW(kSys, kUser, L"Secret12", nullptr, 1), 0u);
  ASSERT_EQ(cache.setHostCCSID(kSys, kUser, 273), 0u);
  ASSERT_EQ(PiSySecurityConfig().setWarningDays(20), 0u);  // makes the settings file exist
  const std::string settings = tqztest::readFile(tqztest::homeDir() + "/.TalvexAccess/tqz_userprefs.ini");
  // Guards the two checks below, which would pass on an empty text whatever the cache had done.
  EXPECT_FALSE(settings.empty());
  EXPECT_EQ(settings.find("Time Stamps"), std::string::npos);
  EXPECT_EQ(settings.find("Function Admin"), std::string::npos);
}

TEST_F(PwdCache, AHostCcsidSavedWithTheSystemIsFoundWithoutARecordOfThisProcess) {
  // What saving a signed-on system left for later processes.
  PiCfStorage storage;
  PiAdConfiguration config;
  const PiNlWString env = config.calculateEnvironmentW(nullptr);
  ASSERT_FALSE(env.empty());
  // Written through the configuration and not through the cache, so the store holds no record for
  // SAVEDSYS and the lookup must fall back to this setting.
  ASSERT_EQ(config.setIntAttributeExW(L"CCSID", 1141, TQZCF_SCOPE_SYSTEM_COMPONENT, nullptr, L"Communication",
                                      L"SAVEDSYS", env.c_str(), TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE),
            0u);
  unsigned long ccsid = 0;
  EXPECT_EQ(cache.getHostCCSIDW(L"SAVEDSYS", &ccsid), 0u);
  EXPECT_EQ(ccsid, 1141u);
  EXPECT_EQ(cache.getHostCCSIDW(L"NEVERSEEN", &ccsid), 4028u);
  // A record of this process wins.
  ASSERT_EQ(cache.setHostCCSID(L"SAVEDSYS", 37), 0u);
  // The saved 1141 is still there, yet the 37 stored by this process is returned.
  EXPECT_EQ(cache.getHostCCSIDW(L"SAVEDSYS", &ccsid), 0u);
  EXPECT_EQ(ccsid, 37u);
}

}  // namespace

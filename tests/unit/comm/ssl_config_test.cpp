// The TLS key-database settings of the current user: the default pair in the
// per-user folder, the user's own key database and its stash file, and a
// setting an administrator mandates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/settings/PiCfStorage.hpp"
#include "comm/PiCoSSLConfig.hpp"

namespace {

const wchar_t* const kUserKey = L"Software\\QEV\\Quenlar Express\\CurrentVersion\\Secure Sockets";

std::wstring home() {
  const char* h = std::getenv("HOME");
  std::string narrow = h != nullptr ? h : "";
  return std::wstring(narrow.begin(), narrow.end());
}

PiNlWString storedName() {
  PiNlWString value;
  PiCfStorage().readStringFromStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"KeyDatabaseName", value);
  return value;
}

TEST(SSLConfig, DefaultKeyDatabaseLivesInThePerUserFolderAndIsOnUntilDisabled) {
  PiCoSSLConfig cfg;
  EXPECT_TRUE(cfg.isDefaultKeyDatabaseEnabled());
  EXPECT_EQ(cfg.getDefaultKeyDatabaseNameW(), home() + L"/.TalvexAccess/tqzssldf.kdb");
  EXPECT_EQ(cfg.getDefaultStashFileNameW(), home() + L"/.TalvexAccess/tqzssldf.sth");
  PiNlWString database, stash;
  cfg.getKeyDatabaseNameW(database, stash);
  EXPECT_EQ(database, cfg.getDefaultKeyDatabaseNameW());
  EXPECT_EQ(stash, cfg.getDefaultStashFileNameW());

  ASSERT_EQ(cfg.setUserKeyDatabaseNameW(L"/keys/mine.kdb"), 0u);
  ASSERT_EQ(cfg.disableDefaultKeyDatabase(), 0u);
  EXPECT_FALSE(PiCoSSLConfig().isDefaultKeyDatabaseEnabled());  // stored, not kept in the object
  cfg.getKeyDatabaseNameW(database, stash);
  EXPECT_EQ(database, L"/keys/mine.kdb");
  EXPECT_EQ(stash, L"/keys/mine.sth");
  ASSERT_EQ(cfg.enableDefaultKeyDatabase(), 0u);
  EXPECT_TRUE(cfg.isDefaultKeyDatabaseEnabled());
}

TEST(SSLConfig, UserKeyDatabaseNameMustNameAKeyDatabaseOfBoundedLength) {
  const struct {
    std::wstring name;
    unsigned long rc;
    const wchar_t* stash;  // after a stored name
  } cases[] = {
      {L"/keys/mine.db", 2, nullptr},
      {L"", 2, nullptr},
      {L"/keys/" + std::wstring(250, L'k') + L".kdb", 1, nullptr},  // 260 characters
      {L"/k/" + std::wstring(252, L'k') + L".kdb", 0, nullptr},      // 259 characters
      {L"/keys/mine.kdb", 0, L"/keys/mine.sth"},
      {L"/keys.kdb/mine.kdb", 0, L"/keys.kdb/mine.sth"},  // the file's extension, not the folder's
      {L"/keys/mine.kdb.old", 0, L"/keys/mine.sth.old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    PiCoSSLConfig cfg;
    ASSERT_EQ(cfg.setUserKeyDatabaseNameW(L"/before.kdb"), 0u);
    EXPECT_EQ(cfg.setUserKeyDatabaseNameW(c.name.c_str()), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(storedName(), L"/before.kdb");  // a refused name stores nothing
      continue;
    }
    EXPECT_EQ(cfg.getUserKeyDatabaseNameW(), c.name);
    if (c.stash != nullptr) {
      EXPECT_EQ(cfg.getUserStashFileNameW(), c.stash);
    }
  }
  EXPECT_EQ(PiCoSSLConfig().setUserKeyDatabaseNameW(nullptr), 4014u);
}

TEST(SSLConfig, StashOfANameWithoutKeyDatabaseExtensionIsTheNameItself) {
  // Written by another program: the setter's rule does not hold for it.
  ASSERT_EQ(PiCfStorage().writeStringToStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"KeyDatabaseName",
                                                L"/keys/plain.db", TQZCF_NON_VOLATILE),
            0u);
  PiCoSSLConfig cfg;
  EXPECT_EQ(cfg.getUserKeyDatabaseNameW(), L"/keys/plain.db");
  EXPECT_EQ(cfg.getUserStashFileNameW(), L"/keys/plain.db");
}

TEST(SSLConfig, MandatedDefaultKeyDatabaseCannotBeModified) {
  PiCoSSLConfig cfg;
  EXPECT_TRUE(cfg.canModifyKeyDatabase());
  // Mandated values of a component sit at "\<component>", with no root in front.
  ASSERT_EQ(PiCfStorage().writeIntToStorageW(TQZCF_TARGET_CURRENT_USER, L"\\Secure Sockets", L"UseDefaultKeyDatabase",
                                             1, TQZCF_NON_VOLATILE),
            0u);
  EXPECT_FALSE(cfg.canModifyKeyDatabase());
}

}  // namespace

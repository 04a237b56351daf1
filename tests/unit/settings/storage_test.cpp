/*
 * Checks the storage class that reads and writes settings by target, key and value name, then the
 * install path query and the making of the user's product folder. Every result is a numeric code
 * with 0 for success, and the tests pin which code each kind of failure gives. Storage calls leave
 * no key open for the caller to close, so they can follow each other freely. Tests reuse the same
 * user file and often the same key K, so each writes the values it relies on.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings/PiCfStorage.hpp"
#include "settings_test_util.hpp"
#include "support/failing_files.hpp"

using settingstest::machineFile;
using settingstest::userFile;

namespace {

constexpr TQZCF_TARGET kUser = TQZCF_TARGET_CURRENT_USER;

TEST(Storage, StringsRoundTripAndEmptyReadsAsWrongType) {
  PiCfStorage s;
  ASSERT_EQ(s.writeStringToStorage(kUser, "K", "v", "abc", TQZCF_NON_VOLATILE), 0u);
  PiNlString out;
  EXPECT_EQ(s.readStringFromStorage(kUser, "K", "v", out), 0u);
  EXPECT_EQ(out, "abc");
  ASSERT_EQ(s.writeStringToStorage(kUser, "K", "e", "", TQZCF_NON_VOLATILE), 0u);
  // Storing an empty string succeeds, but reading it gives the same code as reading a value of
  // another type, so a caller cannot tell the two apart.
  EXPECT_EQ(s.readStringFromStorage(kUser, "K", "e", out), 8999u);
  PiNlWString wide;
  ASSERT_EQ(s.writeStringToStorageW(kUser, L"K", L"w", L"wide", TQZCF_NON_VOLATILE), 0u);
  // Written as K and w, read as k and W: both names ignore case.
  EXPECT_EQ(s.readStringFromStorageW(kUser, L"k", L"W", wide), 0u);
  EXPECT_EQ(wide, L"wide");
}

TEST(Storage, ReadResultsByTypeAndPresence) {
  PiCfStorage s;
  ASSERT_EQ(s.writeStringToStorage(kUser, "K", "str", "x", TQZCF_NON_VOLATILE), 0u);
  ASSERT_EQ(s.writeIntToStorage(kUser, "K", "num", 7, TQZCF_NON_VOLATILE), 0u);
  unsigned long n = 0;
  // A read tells three failures apart: 8999 for a value of another type, 22 for a missing value in
  // an existing key, and 2 for a missing key.
  EXPECT_EQ(s.readIntFromStorage(kUser, "K", "str", n), 8999u);
  EXPECT_EQ(s.readIntFromStorage(kUser, "K", "num", n), 0u);
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(s.readIntFromStorage(kUser, "K", "missing", n), 22u);
  EXPECT_EQ(s.readIntFromStorage(kUser, "NoKey", "num", n), 2u);
  unsigned long type = 0, size = 0;
  EXPECT_EQ(s.valInfoInStorage(kUser, "K", "num", type, size), 0u);
  EXPECT_EQ(type, 4129u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(s.removeValue(kUser, "K", "num"), 0u);
  // Removal is coarser than reading: a missing value and a missing key both give 8999.
  EXPECT_EQ(s.removeValue(kUser, "K", "num"), 8999u);
  EXPECT_EQ(s.removeValue(kUser, "NoKey", "num"), 8999u);
}

TEST(Storage, BinaryReadIsBoundedByTheCallersBuffer) {
  PiCfStorage s;
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(s.writeBinToStorage(kUser, "K", "b", bytes, 6, TQZCF_NON_VOLATILE), 0u);
  unsigned char buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  // The read is all or nothing. With 4 offered for 6 bytes it returns 34, sets the length to 6 and
  // leaves the buffer alone, so the caller can retry with that length.
  unsigned long length = 4;
  EXPECT_EQ(s.readBinFromStorage(kUser, "K", "b", buf, length), 34u);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(buf[0], 0xEE);  // nothing written
  length = 6;
  EXPECT_EQ(s.readBinFromStorage(kUser, "K", "b", buf, length), 0u);
  EXPECT_EQ(std::memcmp(buf, bytes, 6), 0);
  // The byte just past the 6 offered keeps its filler.
  EXPECT_EQ(buf[6], 0xEE);
}

// Values written by hand or by another program can be longer than anything
// this library writes; they must read whole or fail with the length they need.
TEST(Storage, StringAsLongAsTheReadBufferIsNotCutByOne) {
  // Exactly as many characters as the read buffer has bytes, so the text and its terminator
  // together need one more than the buffer holds.
  const std::string text(PiCfStorage::kReadBufferSize, 'x');
  tqztest::writeFile(userFile(), "[TQZ_CURRUSER\\K]\nv=attr_str:" + text + "\n");
  PiNlString out;
  ASSERT_EQ(PiCfStorage().readStringFromStorage(kUser, "K", "v", out), 0u);
  EXPECT_EQ(out.size(), text.size());
}

TEST(Storage, BinaryLongerThanTheReadBufferReportsItsRealLength) {
  const std::size_t n = PiCfStorage::kReadBufferSize + 100;
  std::string hex;
  // Two hex digits stand for one byte, so the text is 2n characters long for a value of n bytes.
  for (std::size_t i = 0; i < n; ++i) hex += "a5";
  tqztest::writeFile(userFile(), "[TQZ_CURRUSER\\K]\nb=attr_bin:" + hex + "\n");
  std::vector<unsigned char> buf(n + 8, 0xEE);
  unsigned long length = 16;
  EXPECT_EQ(PiCfStorage().readBinFromStorage(kUser, "K", "b", buf.data(), length), 34u);
  EXPECT_EQ(length, n);  // what the caller must offer, not what it offered
  EXPECT_EQ(buf[0], 0xEE);
  // Offers 8 bytes more than needed; the length must come back as n and the filler behind the data
  // must survive.
  length = static_cast<unsigned long>(buf.size());
  ASSERT_EQ(PiCfStorage().readBinFromStorage(kUser, "K", "b", buf.data(), length), 0u);
  EXPECT_EQ(length, n);
  EXPECT_EQ(buf[n - 1], 0xA5);
  EXPECT_EQ(buf[n], 0xEE);
}

TEST(Storage, MergeOfSubKeysIgnoresCase) {
  PiCfStorage s;
  ASSERT_EQ(s.forceKeyExistence(kUser, "Envs\\env1", TQZCF_NON_VOLATILE), 0u);
  ASSERT_EQ(s.forceKeyExistence(kUser, "Envs\\Other", TQZCF_NON_VOLATILE), 0u);
  // ENV1 already stands for env1, so the merge appends only Other and the list ends with 2
  // entries.
  std::vector<PiNlString> list{PiNlString("ENV1")};
  EXPECT_EQ(s.mergeSubKeysFromStorage(list, kUser, "Envs"), 0u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], "Other");
  // The other way round: OTHER covers Other, and env1 is the one added.
  std::vector<PiNlWString> wide{PiNlWString(L"OTHER")};
  EXPECT_EQ(s.mergeSubKeysFromStorageW(wide, kUser, L"Envs"), 0u);
  EXPECT_EQ(wide.size(), 2u);
  // Unlike the merge, this call replaces the list, so a missing key leaves it empty instead of
  // keeping the old entries.
  EXPECT_EQ(s.getSubKeysFromStorage(list, kUser, "Missing"), 2u);
  EXPECT_TRUE(list.empty());
}

TEST(Storage, UnknownTargetBehavesAsCurrentUser) {
  PiCfStorage s;
  // 7 is outside the targets used elsewhere here; reading the value back through kUser shows where
  // it was stored.
  ASSERT_EQ(s.writeIntToStorage(static_cast<TQZCF_TARGET>(7), "K", "v", 5, TQZCF_NON_VOLATILE), 0u);
  unsigned long v = 0;
  EXPECT_EQ(s.readIntFromStorage(kUser, "K", "v", v), 0u);
  EXPECT_EQ(v, 5u);
}

TEST(Storage, WritesToMachineAndAllUsersTargetsReportFailure) {
  // K exists under both roots, so the failures below come from the refused write and not from a
  // missing key.
  tqztest::writeFile(machineFile(), "[TQZ_MACHINE\\K]\n[TQZ_USERS\\K]\n");
  PiCfStorage s;
  for (TQZCF_TARGET t : {TQZCF_TARGET_ALL_USERS, TQZCF_TARGET_ALL_USERS_WRITABLE, TQZCF_TARGET_NAMED_USER}) {
    SCOPED_TRACE(static_cast<int>(t));
    EXPECT_NE(s.writeIntToStorage(t, "K", "v", 1, TQZCF_NON_VOLATILE), 0u);
    // The same refusal when the key itself would have to be made first.
    EXPECT_NE(s.writeIntToStorage(t, "New", "v", 1, TQZCF_NON_VOLATILE), 0u);
    EXPECT_NE(s.removeKeyAndSubKeys(t, "K"), 0u);
  }
  EXPECT_EQ(tqztest::readFile(machineFile()), "[TQZ_MACHINE\\K]\n[TQZ_USERS\\K]\n");
}

TEST(Storage, FailedRewriteOfAWriteIsReported) {
  // Rename is the call that fails. The object takes effect only while installed in the inner
  // block, so the first write and the final read use the real calls.
  tqztest::FailingFileCalls failing(tqztest::FailingFileCalls::kRename);
  PiCfStorage s;
  ASSERT_EQ(s.writeIntToStorage(kUser, "K", "v", 1, TQZCF_NON_VOLATILE), 0u);
  {
    tqztest::ScopedFileCalls installed(failing);
    EXPECT_NE(s.writeIntToStorage(kUser, "K", "v", 2, TQZCF_NON_VOLATILE), 0u);
  }
  unsigned long v = 0;
  EXPECT_EQ(s.readIntFromStorage(kUser, "K", "v", v), 0u);
  // The old value is still there: a rewrite that fails at the rename leaves the previous file in
  // place.
  EXPECT_EQ(v, 1u);
}

TEST(Storage, CopyTakesValuesAndSubKeysAndReportsFailure) {
  PiCfStorage s;
  const unsigned char bytes[] = {9, 8};
  ASSERT_EQ(s.writeStringToStorage(kUser, "Src", "s", "text", TQZCF_NON_VOLATILE), 0u);
  ASSERT_EQ(s.writeIntToStorage(kUser, "Src", "n", 3, TQZCF_NON_VOLATILE), 0u);
  // The value sits two levels down, and Sub has none of its own, so the copy has to descend
  // through a key without values.
  ASSERT_EQ(s.writeBinToStorage(kUser, "Src\\Sub\\Deep", "b", bytes, 2, TQZCF_NON_VOLATILE), 0u);
  // The copy does not make its top destination key; forceKeyExistence has to come first. The keys
  // below it are made by the copy.
  EXPECT_EQ(s.copyKeyAndSubKeys(kUser, "Src", kUser, "Dst", TQZCF_NON_VOLATILE), 2u);  // no destination yet
  ASSERT_EQ(s.forceKeyExistence(kUser, "Dst", TQZCF_NON_VOLATILE), 0u);
  ASSERT_EQ(s.copyKeyAndSubKeys(kUser, "Src", kUser, "Dst", TQZCF_NON_VOLATILE), 0u);
  PiNlString str;
  unsigned long n = 0, len = 8;
  unsigned char buf[8];
  EXPECT_EQ(s.readStringFromStorage(kUser, "Dst", "s", str), 0u);
  EXPECT_EQ(str, "text");
  EXPECT_EQ(s.readIntFromStorage(kUser, "Dst", "n", n), 0u);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(s.readBinFromStorage(kUser, "Dst\\Sub\\Deep", "b", buf, len), 0u);
  EXPECT_EQ(len, 2u);
  // Into the read-only machine file: the failure comes back.
  tqztest::writeFile(machineFile(), "[TQZ_MACHINE\\Dst]\n");
  // Dst exists in the machine file, so this is the refused write and not the missing destination
  // seen above.
  EXPECT_NE(s.copyKeyAndSubKeys(kUser, "Src", TQZCF_TARGET_ALL_USERS, "Dst", TQZCF_NON_VOLATILE), 0u);
}

TEST(Storage, InstallPathQuery) {
  const std::string dir = tqz::platform::installDir();
  char buf[512];
  unsigned long size = 5;
  EXPECT_EQ(tqzCF_GetInstallPath(buf, &size), 111u);
  // This length includes the terminator, unlike the lengths the registry queries report.
  EXPECT_EQ(size, dir.size() + 1);
  // Either pointer being null gives 4014, which keeps it apart from the 111 of a short buffer.
  EXPECT_EQ(tqzCF_GetInstallPath(buf, nullptr), 4014u);
  EXPECT_EQ(tqzCF_GetInstallPath(nullptr, &size), 4014u);
  size = sizeof buf;
  EXPECT_EQ(tqzCF_GetInstallPath(buf, &size), 0u);
  EXPECT_EQ(std::string(buf), dir);
  wchar_t wbuf[512];
  // The wide form counts bytes, not characters: 8 bytes hold two characters, and the size needed
  // is 4 times the narrow one.
  size = 8;
  EXPECT_EQ(tqzCF_GetInstallPathW(wbuf, &size), 111u);
  EXPECT_EQ(size, (dir.size() + 1) * 4);
  size = sizeof wbuf;
  EXPECT_EQ(tqzCF_GetInstallPathW(wbuf, &size), 0u);
  EXPECT_EQ(PiNlWString::other(wbuf), dir);
}

TEST(ProductPath, FolderBelowHomeIsMadeOnceWithOwnerOnlyRights) {
  const std::string expected = tqztest::homeDir() + "/.TalvexAccess";
  // The library's start-up has read the settings already, which made the
  // folder and the settings file in it.
  std::filesystem::remove_all(expected);
  // The flag records that the folder was already made in this process; clearing it lets the next
  // call make it again.
  PiBbProduct::did_mkdir = false;
  EXPECT_EQ(std::string(PiBbProduct::getUserProductPath()), expected);
  struct stat st {};
  ASSERT_EQ(::stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A count above 0 shows that the folder was there. With the flag now set, the next call only
  // returns the path.
  ASSERT_GT(std::filesystem::remove_all(expected), 0u);
  PiBbProduct::getUserProductPath();
  EXPECT_NE(::stat(expected.c_str(), &st), 0);  // not made again
}

// The settings a user stores (sign-on data among them) are the user's
// alone, like the folder they sit in.
TEST(ProductPath, TheUsersSettingsFileIsMadeOwnerOnly) {
  PiBbProduct::did_mkdir = false;  // the folder is made if a test removed it
  const std::string file = std::string(PiBbProduct::getUserProductPath()) + "/tqz_userprefs.ini";
  // The file has to be new, because an existing one would show the rights it already had.
  std::filesystem::remove(file);
  PiCfStorage storage;
  ASSERT_EQ(storage.writeIntToStorage(TQZCF_TARGET_CURRENT_USER, "Software\\Test", "Value", 1, TQZCF_NON_VOLATILE),
            0u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The wider mask also covers the set-user, set-group and sticky bits, so none of them may be set
  // either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Without HOME (or with it empty), the home directory the password database
// gives the process's user, never a folder at the root.
TEST(ProductPath, MissingHomeGivesTheUsersHomeFromThePasswordDatabase) {
  const std::string home = tqztest::homeDir();
  // With the flag set no folder is made, so the test leaves the real home directory from the
  // password database untouched.
  PiBbProduct::did_mkdir = true;
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // Copied at once, since getpwuid may return static storage that a later call overwrites.
  const std::string expected = std::string(entry->pw_dir) + "/.TalvexAccess";
  ::unsetenv("HOME");
  EXPECT_EQ(std::string(PiBbProduct::getUserProductPath()), expected);
  ::setenv("HOME", "", 1);
  EXPECT_EQ(std::string(PiBbProduct::getUserProductPath()), expected);
  ::setenv("HOME", home.c_str(), 1);
  // HOME is back at the test's own directory for the tests that follow, and the path changes with
  // it, so it is worked out on each call and not kept from the first.
  EXPECT_EQ(std::string(PiBbProduct::getUserProductPath()), home + "/.TalvexAccess");
}

}  // namespace

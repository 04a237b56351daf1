// What a connect does to the per-user settings files once they hold what a
// connect keeps there: each is read from disk at most once, and none is
// rewritten (same file, same modification time) when no value changed.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/settings/ini_parse_cache.hpp"
#include "base/settings/registry_emulation.hpp"
#include "connect_fixture.hpp"

namespace connecttest {
namespace {

struct FileState {
  bool exists = false;
  ino_t inode = 0;
  long long modifiedNs = 0;
  off_t size = 0;
  bool operator==(const FileState& o) const {
    return exists == o.exists && inode == o.inode && modifiedNs == o.modifiedNs && size == o.size;
  }
};

FileState stateOf(const std::string& path) {
  struct stat st {};
  FileState s;
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.inode = st.st_ino;
  s.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = st.st_size;
  return s;
}

TEST_F(ConnectTest, AConnectReadsEachSettingsFileOnceAndRewritesNoneThatItDoesNotChange) {
  using tqz::ini::ParseCache;
  const std::string files[] = {tqz::winapi::settingsFileFor(tqz::winapi::kRootCurrentUser),
                               tqz::winapi::volatileSectionFile()};
  // The first connect of the process (and of this user) records what a
  // connect keeps; the next ones find it there.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  }
  // Files written within a clock tick are read again by design; let them age.
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * ParseCache::kRacyWindowNs));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    FileState before[2];
    unsigned long reads[2], writes[2];
    for (int i = 0; i < 2; ++i) {
      before[i] = stateOf(files[i]);
      reads[i] = ParseCache::readsOf(files[i]);
      writes[i] = ParseCache::writesOf(files[i]);
    }
    ASSERT_TRUE(before[0].exists) << "the connect kept nothing in " << files[0];
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(files[i]);
      EXPECT_TRUE(stateOf(files[i]) == before[i]) << "the file was rewritten";
      EXPECT_EQ(ParseCache::writesOf(files[i]), writes[i]);
      EXPECT_LE(ParseCache::readsOf(files[i]) - reads[i], 1u);
    }
  }
}

// Another process's change is seen by the next read of this one, however
// recently the file was read here.
TEST_F(ConnectTest, ASettingsFileChangedByAnotherProcessIsReadAgain) {
  using tqz::winapi::HKEY;
  const std::string file = tqz::winapi::settingsFileFor(tqz::winapi::kRootCurrentUser);
  const HKEY user(tqz::winapi::kRootCurrentUser, "TQZ_CURRUSER");
  auto valueOf = [&]() {
    HKEY k;
    unsigned long type = 0, size = 0;
    unsigned char data[4] = {};
    size = sizeof data;
    if (tqz::winapi::RegOpenKeyEx(user, "Probe", 0, 0, k) != tqz::winapi::kSuccess) return -1L;
    long rc = tqz::winapi::RegQueryValueEx(k, "v", nullptr, type, data, size);
    tqz::winapi::RegCloseKey(k);
    return rc == tqz::winapi::kSuccess ? static_cast<long>(data[0]) : -2L;
  };
  for (int v = 1; v <= 4; ++v) {
    SCOPED_TRACE(v);
    // Another writer of the same length, in place or by rename, at once
    // and after the file had aged.
    const std::string text = "[TQZ_CURRUSER\\Probe]\nv=attr_dwd:0x0000000" + std::to_string(v) + "\n";
    const std::string command = v % 2 ? "printf '%s' '" + text + "' > '" + file + "'"
                                      : "printf '%s' '" + text + "' > '" + file + ".new' && mv '" + file +
                                            ".new' '" + file + "'";
    if (v > 2) std::this_thread::sleep_for(std::chrono::nanoseconds(2 * tqz::ini::ParseCache::kRacyWindowNs));
    valueOf();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(valueOf(), v);
  }
}

}  // namespace
}  // namespace connecttest

// The settings as a connect sees them (a snapshot scope): each file looked at
// once, a change made before the scope began seen in it, and a change made
// under it going to the file under the lock without losing what another
// process or thread wrote meanwhile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/settings/PiAdConfiguration.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "base/settings/ini_parse_cache.hpp"
#include "base/settings/ini_snapshot.hpp"
#include "base/settings/registry_emulation.hpp"
#include "support/test_support.hpp"

namespace {

using tqz::ini::SnapshotScope;

constexpr TQZCF_TARGET kUser = TQZCF_TARGET_CURRENT_USER;

long readInt(const char* key, const char* name) {
  unsigned long v = 0;
  return PiCfStorage().readIntFromStorage(kUser, key, name, v) == 0 ? static_cast<long>(v) : -1;
}

unsigned long writeInt(const char* key, const char* name, unsigned long v) {
  return PiCfStorage().writeIntToStorage(kUser, key, name, v, TQZCF_NON_VOLATILE);
}

// Runs body in a child process of its own (another process of the product,
// outside any snapshot) and waits for it; its exit status.
template <class Body>
int inAnotherProcess(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void letFilesAge() {
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * tqz::ini::ParseCache::kRacyWindowNs));
}

TEST(SettingsSnapshot, AChangeMadeBeforeTheScopeIsSeenAndOneMadeDuringItIsNotLost) {
  // The other process's changes right after this one read the file, and
  // after the file had aged (the parse cache trusts it by then).
  for (bool aged : {false, true}) {
    SCOPED_TRACE(aged ? "aged" : "at once");
    const std::string key = std::string("Snap\\") + (aged ? "Aged" : "Fresh");
    const char* k = key.c_str();
    ASSERT_EQ(writeInt(k, "v", 1), 0u);
    {
      SnapshotScope scope;
      EXPECT_EQ(readInt(k, "v"), 1);
    }
    if (aged) letFilesAge();
    ASSERT_EQ(inAnotherProcess([k] { return static_cast<int>(writeInt(k, "v", 2)); }), 0);
    {
      SnapshotScope scope;
      EXPECT_EQ(readInt(k, "v"), 2) << "a change made before the scope began was not seen";
      if (aged) letFilesAge();
      ASSERT_EQ(inAnotherProcess([k] { return static_cast<int>(writeInt(k, "w", 5) | writeInt(k, "v", 3)); }), 0);
      EXPECT_EQ(readInt(k, "v"), 2) << "the scope looks at the file once";
      ASSERT_EQ(writeInt(k, "u", 7), 0u);
      // What the scope wrote is the file as it was under the lock, with this
      // scope's change.
      EXPECT_EQ(readInt(k, "u"), 7);
      EXPECT_EQ(readInt(k, "w"), 5);
      EXPECT_EQ(readInt(k, "v"), 3);
    }
    EXPECT_EQ(readInt(k, "u"), 7);
    EXPECT_EQ(readInt(k, "w"), 5) << "the other process's change was lost";
    EXPECT_EQ(readInt(k, "v"), 3) << "the other process's change was lost";
  }
}

// Two existing keys of one file open at once on one thread under a scope:
// the second one's write does not make the first one's write fail or undo it.
TEST(SettingsSnapshot, TwoKeysOpenOnOneThreadBothReachTheFile) {
  using namespace tqz::winapi;
  const HKEY user = PiCfStorage::mapTargetToHKEY(kUser);
  ASSERT_EQ(writeInt("Pair\\A", "seed", 0), 0u);
  ASSERT_EQ(writeInt("Pair\\B", "seed", 0), 0u);
  SnapshotScope scope;
  HKEY a, b;
  ASSERT_EQ(RegCreateKeyEx(user, "Pair\\A", 0, nullptr, kOptionNonVolatile, 0, nullptr, a, nullptr), kSuccess);
  ASSERT_EQ(RegCreateKeyEx(user, "Pair\\B", 0, nullptr, kOptionNonVolatile, 0, nullptr, b, nullptr), kSuccess);
  const unsigned char one[4] = {1, 0, 0, 0};
  ASSERT_EQ(RegSetValueEx(b, "b", 0, REG_DWORD_VALUE, one, 4), kSuccess);
  ASSERT_EQ(RegCloseKey(b), kSuccess);
  ASSERT_EQ(RegSetValueEx(a, "a", 0, REG_DWORD_VALUE, one, 4), kSuccess);
  ASSERT_EQ(RegCloseKey(a), kSuccess);
  EXPECT_EQ(readInt("Pair\\A", "a"), 1);
  EXPECT_EQ(readInt("Pair\\B", "b"), 1);
}

// Threads and another process write the same key, each write under a scope
// of its own that read the key first: every value reaches the file.
TEST(SettingsSnapshot, ThreadsAndAnotherProcessWritingUnderScopesLoseNothing) {
  constexpr int kThreads = 4, kRounds = 40;
  auto round = [](const std::string& name) {
    SnapshotScope scope;
    readInt("Busy", "seed");
    if (writeInt("Busy", name.c_str(), 1) != 0) return false;
    return readInt("Busy", name.c_str()) == 1;
  };
  ASSERT_EQ(writeInt("Busy", "seed", 1), 0u);
  int goFd[2];
  ASSERT_EQ(::pipe(goFd), 0);
  const pid_t child = ::fork();  // before this process has threads
  if (child == 0) {
    ::close(goFd[1]);
    char c;
    if (::read(goFd[0], &c, 1) != 1) ::_exit(90);
    for (int i = 0; i < kRounds; ++i)
      if (!round("p" + std::to_string(i))) ::_exit(1);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(goFd[0]);
  std::vector<std::thread> threads;
  std::vector<int> failed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failed, &round] {
      for (int i = 0; i < kRounds; ++i) failed[t] += !round("t" + std::to_string(t) + "_" + std::to_string(i));
    });
  }
  ASSERT_EQ(::write(goFd[1], "g", 1), 1);
  ::close(goFd[1]);
  for (std::thread& t : threads) t.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failed[t], 0) << "thread " << t;
  std::vector<std::string> names;
  for (int i = 0; i < kRounds; ++i) {
    names.push_back("p" + std::to_string(i));
    for (int t = 0; t < kThreads; ++t) names.push_back("t" + std::to_string(t) + "_" + std::to_string(i));
  }
  for (const std::string& name : names) EXPECT_EQ(readInt("Busy", name.c_str()), 1) << name << " lost";
}

// What a configuration object finds as the active environment follows a
// change made under the same scope, and one another process made between
// scopes.
TEST(SettingsSnapshot, TheActiveEnvironmentFollowsChangesUnderAndBetweenScopes) {
  {
    PiAdConfiguration setup;
    ASSERT_EQ(setup.createEnvironmentW(L"EnvA"), 0u);
    ASSERT_EQ(setup.createEnvironmentW(L"EnvB"), 0u);
    ASSERT_EQ(setup.setActiveEnvironmentW(L"EnvA"), 0u);
  }
  {
    SnapshotScope scope;
    PiAdConfiguration first;
    EXPECT_EQ(first.getActiveEnvironmentW(), L"EnvA");
    ASSERT_EQ(first.setActiveEnvironmentW(L"EnvB"), 0u);
    PiAdConfiguration second;
    EXPECT_EQ(second.getActiveEnvironmentW(), L"EnvB");
  }
  ASSERT_EQ(inAnotherProcess([] { return static_cast<int>(PiAdConfiguration().setActiveEnvironmentW(L"EnvA")); }),
            0);
  {
    SnapshotScope scope;
    PiAdConfiguration third;
    EXPECT_EQ(third.getActiveEnvironmentW(), L"EnvA");
  }
}

// The volatile section of an earlier boot reads as empty under a scope too,
// and the first change there writes this boot's section alone.
TEST(SettingsSnapshot, AVolatileSectionOfAnEarlierBootIsReplacedByTheFirstChange) {
  const std::string file = tqz::winapi::volatileSectionFile();
  const std::string section = "Software\\QEV\\Quenlar Express\\CurrentVersion\\Volatile";
  tqztest::writeFile(file, "[TQZ_SESSION]\nBoot=attr_str:an-earlier-boot\n[TQZ_CURRUSER\\" + section +
                               "\\Old]\nx=attr_dwd:0x00000001\n");
  {
    SnapshotScope scope;
    EXPECT_EQ(readInt((section + "\\Old").c_str(), "x"), -1);
    ASSERT_EQ(writeInt((section + "\\New").c_str(), "y", 2), 0u);
    EXPECT_EQ(readInt((section + "\\New").c_str(), "y"), 2);
  }
  const std::string text = tqztest::readFile(file);
  EXPECT_EQ(text.find("an-earlier-boot"), std::string::npos) << text;
  EXPECT_EQ(text.find("\\Old]"), std::string::npos) << text;
  EXPECT_EQ(readInt((section + "\\New").c_str(), "y"), 2);
}

}  // namespace

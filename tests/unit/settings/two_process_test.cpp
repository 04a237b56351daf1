// Two processes on the per-user file: the file lock keeps them apart from a
// key's open to its close, and no update of either is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "base/settings/PiCfStorage.hpp"
#include "base/settings/registry_emulation.hpp"
#include "settings_test_util.hpp"

using namespace tqz::winapi;
using settingstest::userFile;

namespace {

HKEY user() { return PiCfStorage::mapTargetToHKEY(TQZCF_TARGET_CURRENT_USER); }

long addValue(const std::string& name) {
  HKEY k;
  long rc = RegCreateKeyEx(user(), "Shared", 0, nullptr, kOptionNonVolatile, 0, nullptr, k, nullptr);
  if (rc != kSuccess) return rc;
  unsigned char one[4] = {1, 0, 0, 0};
  rc = RegSetValueEx(k, name.c_str(), 0, REG_DWORD_VALUE, one, 4);
  long closed = RegCloseKey(k);
  return rc != kSuccess ? rc : closed;
}

// A child that waits for a byte on the pipe, then runs body and exits with its
// result. The child is forked before this process holds any lock.
template <class Body>
pid_t forkChild(int& goWrite, Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    char c;
    if (::read(fds[0], &c, 1) != 1) ::_exit(90);
    ::_exit(body());
  }
  ::close(fds[0]);
  goWrite = fds[1];
  return pid;
}

void go(int fd) {
  ASSERT_EQ(::write(fd, "g", 1), 1);
  ::close(fd);
}

TEST(TwoProcesses, OpenWaitsWhileTheOtherProcessHoldsAKey) {
  ASSERT_EQ(addValue("seed"), kSuccess);
  int goFd = -1;
  pid_t child = forkChild(goFd, [] {
    HKEY k;
    long rc = RegOpenKeyEx(user(), "Shared", 0, 0, k);
    if (rc == kSuccess) RegCloseKey(k);
    return static_cast<int>(rc);
  });
  ASSERT_GT(child, 0);
  HKEY held;
  ASSERT_EQ(RegOpenKeyEx(user(), "Shared", 0, 0, held), kSuccess);
  go(goFd);
  int status = 0;
  int busy = 0;
  tqztest::runCommand("flock -n '" + userFile() + "' true", &busy);
  EXPECT_NE(busy, 0) << "the file was not locked while a key was open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the other process did not wait";
  ASSERT_EQ(RegCloseKey(held), kSuccess);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int freeNow = -1;
  tqztest::runCommand("flock -n '" + userFile() + "' true", &freeNow);
  EXPECT_EQ(freeNow, 0);
}

TEST(TwoProcesses, ConcurrentUpdatesAreNotLost) {
  constexpr int kRounds = 200;
  int goFd = -1;
  pid_t child = forkChild(goFd, [] {
    for (int i = 0; i < kRounds; ++i)
      if (addValue("child" + std::to_string(i)) != kSuccess) return 1;
    return 0;
  });
  ASSERT_GT(child, 0);
  go(goFd);
  for (int i = 0; i < kRounds; ++i) ASSERT_EQ(addValue("parent" + std::to_string(i)), kSuccess);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(user(), "Shared", 0, 0, k), kSuccess);
  for (const char* who : {"parent", "child"}) {
    for (int i = 0; i < kRounds; ++i) {
      std::string name = who + std::to_string(i);
      unsigned long type = 0, size = 0;
      EXPECT_EQ(RegQueryValueEx(k, name.c_str(), nullptr, type, nullptr, size), kSuccess) << name << " lost";
    }
  }
  RegCloseKey(k);
}

// A process killed in the middle of its rewrites leaves a file that reads
// whole: the old or the new text, never a part.
TEST(TwoProcesses, KilledWriterLeavesAWholeFile) {
  ASSERT_EQ(addValue("base"), kSuccess);
  int goFd = -1;
  pid_t child = forkChild(goFd, [] {
    for (int i = 0;; ++i) {
      HKEY k;
      if (RegCreateKeyEx(user(), "Shared", 0, nullptr, kOptionNonVolatile, 0, nullptr, k, nullptr) != kSuccess)
        return 1;
      std::string big(1000, static_cast<char>('a' + i % 26));
      RegSetValueEx(k, ("v" + std::to_string(i % 50)).c_str(), 0, REG_STRING_VALUE,
                    reinterpret_cast<const unsigned char*>(big.c_str()), 1001);
      RegCloseKey(k);
    }
  });
  ASSERT_GT(child, 0);
  go(goFd);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string text = tqztest::readFile(userFile());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // Every line is a header or a whole value: nothing cut short.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line[0] == '[') continue;
    if (line.rfind("v", 0) == 0) {
      EXPECT_EQ(line.size(), line.find('=') + 1 + 9 + 1000) << line.substr(0, 20);
    }
  }
  EXPECT_EQ(addValue("after"), kSuccess);  // the lock died with the process
}

}  // namespace

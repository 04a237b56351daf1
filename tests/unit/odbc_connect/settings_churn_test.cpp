// What a connect does to the per-user settings files once they hold what a
// connect keeps there: each is read from disk at most once, and none is
// rewritten (same file, same modification time) when no value changed.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/settings/ini_parse_cache.hpp"
#include "base/settings/registry_emulation.hpp"
#include "connect_fixture.hpp"
#include "support/test_support.hpp"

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

// The system calls of this process on some files, as strace sees them from
// outside (attached from the constructor to stop()): how often each file was
// opened, locked, looked at (stat) and renamed over.
class FileCalls {
 public:
  struct Count {
    int opens = 0, locks = 0, looks = 0, renames = 0;
  };

  explicit FileCalls(std::vector<std::string> files) : files_(std::move(files)) {
    out_ = tqztest::makeTempDir("strace") + "/calls";
    const std::string self = std::to_string(::getpid());
    tracer_ = ::fork();
    if (tracer_ == 0) {
      ::execlp("strace", "strace", "-f", "-qq", "-y", "-p", self.c_str(), "-o", out_.c_str(), "-e",
               "trace=open,openat,flock,stat,lstat,newfstatat,statx,fstat,rename,renameat,renameat2",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Attached once every thread of this process has its tracer.
    for (int i = 0; i < 1000 && !attached(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~FileCalls() { stop(); }

  bool attached() const {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return false;
    bool all = true;
    while (dirent* e = ::readdir(tasks)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
      std::string line;
      bool traced = false;
      while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) traced = std::atol(line.c_str() + 10) != 0;
      all = all && traced;
    }
    ::closedir(tasks);
    return all;
  }

  void stop() {
    if (tracer_ <= 0) return;
    ::kill(tracer_, SIGINT);
    int status = 0;
    ::waitpid(tracer_, &status, 0);
    tracer_ = -1;
    std::ifstream in(out_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find(" resumed>") != std::string::npos) continue;  // counted where it began
      // "<thread id>  <call>(<arguments>) = <result>"
      const std::size_t open = line.find('(');
      const std::size_t nameAt = line.find_first_not_of(' ', line.find(' '));
      if (open == std::string::npos || nameAt == std::string::npos || nameAt > open) continue;
      const std::string call = line.substr(nameAt, open - nameAt);
      for (const std::string& f : files_) {
        // A path argument, or a descriptor shown with its path.
        if (line.find('"' + f + '"') == std::string::npos && line.find('<' + f + '>') == std::string::npos)
          continue;
        Count& c = counts_[f];
        if (call == "open" || call == "openat")
          ++c.opens;
        else if (call == "flock")
          c.locks += line.find("LOCK_EX") != std::string::npos;
        else if (call.rfind("rename", 0) == 0)
          ++c.renames;
        else
          ++c.looks;
      }
    }
  }

  Count of(const std::string& file) const {
    auto it = counts_.find(file);
    return it == counts_.end() ? Count{} : it->second;
  }

 private:
  std::vector<std::string> files_;
  std::string out_;
  pid_t tracer_ = -1;
  std::map<std::string, Count> counts_;
};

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
  // Files written within a clock tick are always read again; let them age.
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
  // Each file opened and locked at most once a connect, as the system calls
  // show; none replaced.
  constexpr int kConnects = 3;
  FileCalls calls({files[0], files[1]});
  ASSERT_TRUE(calls.attached()) << "strace (installed with the build tools) could not attach to this process";
  for (int round = 0; round < kConnects; ++round) {
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  }
  calls.stop();
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const FileCalls::Count c = calls.of(file);
    EXPECT_LE(c.opens, kConnects);
    EXPECT_LE(c.locks, kConnects);
    EXPECT_EQ(c.renames, 0);
    std::printf("%s per connect: %.1f opens, %.1f locks, %.1f status looks\n", file.c_str(),
                c.opens / double(kConnects), c.locks / double(kConnects), c.looks / double(kConnects));
  }
}

// A system another process configured (by editing the settings file, after
// this process's connects had read it) is found by the next connect: a name
// no resolver knows, with the host's address stored and never looked up.
TEST_F(ConnectTest, AConnectSeesWhatAnotherProcessConfiguredBeforeItBegan) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  }
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * tqz::ini::ParseCache::kRacyWindowNs));
  const std::string file = tqz::winapi::settingsFileFor(tqz::winapi::kRootCurrentUser);
  const std::string system = "\\Software\\QEV\\Quenlar Express\\CurrentVersion\\Environments\\My Connections\\"
                             "tqz-alias.invalid";
  const std::string added = "[TQZ_CURRUSER" + system + "]\n[TQZ_CURRUSER" + system +
                            "\\Communication]\nIP address lookup mode=attr_dwd:0x00000004\n"
                            "IP Address=attr_str:" + host.address() + "\n";
  int status = -1;
  tqztest::runCommand("python3 -c 'import os,sys; p=sys.argv[1]; t=open(p).read()+sys.argv[2]; "
                      "open(p+\".new\",\"w\").write(t); os.rename(p+\".new\",p)' '" + file + "' '" + added + "'",
                      &status);
  ASSERT_EQ(status, 0);
  const std::string text = "SYSTEM=tqz-alias.invalid;UID=" + std::string(kUser) + ";PWD=" + kPassword + ";";
  EXPECT_EQ(driverConnect(dbc, text), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLDisconnect(dbc);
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

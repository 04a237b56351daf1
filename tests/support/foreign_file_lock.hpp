#pragma once
// Another process holding a file's exclusive flock, as a program that hung
// with a settings key open would. It lets go when the object goes, or on its
// own after its lifetime: a caller that waits for the lock with no bound then
// comes back late instead of never, so a test of the bound fails on the time
// instead of hanging.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace tqztest {

class ForeignFileLock {
 public:
  // The file (and its folder) is created when missing. held() tells whether
  // the other process has the lock.
  ForeignFileLock(const std::string& path, std::chrono::seconds lifetime) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int ready[2];
    int stop[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(stop, O_CLOEXEC) != 0) {
      closeBoth(ready);
      return;
    }
    const int lifetimeMs = static_cast<int>(std::chrono::milliseconds(lifetime).count());
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls a child of a threaded process may make.
      ::close(ready[0]);
      ::close(stop[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (::write(ready[1], "h", 1) != 1) ::_exit(2);
      struct pollfd until {stop[0], POLLIN, 0};
      ::poll(&until, 1, lifetimeMs);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stopFd_ = stop[1];
    if (pid_ > 0) {
      struct pollfd answer {ready[0], POLLIN, 0};
      char c = 0;
      held_ = ::poll(&answer, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c == 'h';
    }
    ::close(ready[0]);
  }
  ~ForeignFileLock() { letGo(); }
  ForeignFileLock(const ForeignFileLock&) = delete;
  ForeignFileLock& operator=(const ForeignFileLock&) = delete;

  bool held() const { return held_; }

  // The other process ends, and the lock with it.
  void letGo() {
    if (stopFd_ >= 0) ::close(stopFd_);
    stopFd_ = -1;
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
    held_ = false;
  }

 private:
  static void closeBoth(int (&fds)[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
  }

  pid_t pid_ = -1;
  int stopFd_ = -1;
  bool held_ = false;
};

}  // namespace tqztest

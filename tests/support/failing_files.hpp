#pragma once
// File calls that fail one chosen step, for the tests of every file writer:
// a failure at each step must leave the old file whole and be reported.
#include <errno.h>

#include <string>

#include "platform/file_env.hpp"

namespace tqztest {

class FailingFileCalls : public tqz::platform::FileCalls {
 public:
  enum Step {
    kNothing,
    kOpen,        // every open fails with EACCES
    kCreateTemp,  // no temporary file can be made (ENOSPC)
    kRead,        // every read fails with EIO
    kWrite,       // half of the first write reaches the file, then the disk is full (ENOSPC)
    kSync,        // fsync fails with EIO
    kRename,      // rename fails with EXDEV
  };
  // The steps the writers of the library go through, each failed in turn.
  static constexpr Step kWriterSteps[] = {kCreateTemp, kWrite, kSync, kRename};

  explicit FailingFileCalls(Step step) : step_(step) {}

  int open(const char* path, int flags, mode_t mode) override {
    return step_ == kOpen ? fail(EACCES) : FileCalls::open(path, flags, mode);
  }
  int createTemp(std::string& pathTemplate, int flags) override {
    return step_ == kCreateTemp ? fail(ENOSPC) : FileCalls::createTemp(pathTemplate, flags);
  }
  ssize_t read(int fd, void* buffer, std::size_t length) override {
    return step_ == kRead ? fail(EIO) : FileCalls::read(fd, buffer, length);
  }
  ssize_t write(int fd, const void* data, std::size_t length) override {
    if (step_ != kWrite) return FileCalls::write(fd, data, length);
    if (wroteHalf_) return fail(ENOSPC);
    wroteHalf_ = true;
    return FileCalls::write(fd, data, length / 2);
  }
  ssize_t pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    if (step_ != kWrite) return FileCalls::pwrite(fd, data, length, offset);
    if (wroteHalf_) return fail(ENOSPC);
    wroteHalf_ = true;
    return FileCalls::pwrite(fd, data, length / 2, offset);
  }
  int fsync(int fd) override { return step_ == kSync ? fail(EIO) : FileCalls::fsync(fd); }
  int rename(const char* from, const char* to) override {
    return step_ == kRename ? fail(EXDEV) : FileCalls::rename(from, to);
  }

  // How many calls were failed.
  int failures() const { return failures_; }

 private:
  int fail(int error) {
    ++failures_;
    errno = error;
    return -1;
  }
  Step step_;
  bool wroteHalf_ = false;
  int failures_ = 0;
};

// Every other call is interrupted (EINTR), and the others move one byte at a
// time: a caller that gives up on an interruption or takes a short count for
// the whole loses bytes.
class StutteringFileCalls : public tqz::platform::FileCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    return interrupt() ? -1 : FileCalls::open(path, flags, mode);
  }
  ssize_t read(int fd, void* buffer, std::size_t length) override {
    return interrupt() ? -1 : FileCalls::read(fd, buffer, length == 0 ? 0 : 1);
  }
  ssize_t write(int fd, const void* data, std::size_t length) override {
    return interrupt() ? -1 : FileCalls::write(fd, data, length == 0 ? 0 : 1);
  }
  ssize_t pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    return interrupt() ? -1 : FileCalls::pwrite(fd, data, length == 0 ? 0 : 1, offset);
  }

 private:
  bool interrupt() {
    interrupted_ = !interrupted_;
    if (interrupted_) errno = EINTR;
    return interrupted_;
  }
  bool interrupted_ = false;
};

// Puts calls in force for its lifetime.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(tqz::platform::FileCalls& calls) { tqz::platform::setFileCallsForTesting(&calls); }
  ~ScopedFileCalls() { tqz::platform::setFileCallsForTesting(nullptr); }
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;
};

// A name for the step in test output.
inline const char* stepName(FailingFileCalls::Step step) {
  static const char* const names[] = {"nothing", "open", "create temp", "read", "write", "fsync", "rename"};
  return names[step];
}

}  // namespace tqztest

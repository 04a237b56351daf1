// Process queries, the process list and shared memory.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/trace/PiSvTrcData.hpp"
#include "base/os/picoos.hpp"
#include "platform/file_env.hpp"

namespace {

std::uint64_t monotonicMs() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

// Waits for a process that is not necessarily our child: through a process
// descriptor when the kernel has them, else by polling with short sleeps.
// True when the process ended within the time.
bool waitForExit(std::uint32_t pid, unsigned long timeoutMs) {
  const bool forever = timeoutMs == PiCoThread::kInfinite;
  const std::uint64_t start = monotonicMs();
  // Saturated: the largest time-outs would wrap the sum into the past.
  const std::uint64_t deadline = timeoutMs > UINT64_MAX - start ? UINT64_MAX : start + timeoutMs;
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0 && errno == ESRCH) return true;
  if (fd >= 0) {
    bool ended = false;
    for (;;) {
      const std::uint64_t now = monotonicMs();
      if (!forever && now >= deadline) break;
      const std::uint64_t left = forever ? 1000 : std::min<std::uint64_t>(deadline - now, 1000);
      struct pollfd p = {fd, POLLIN, 0};
      int rc = ::poll(&p, 1, static_cast<int>(left));
      if (rc > 0) {
        ended = true;
        break;
      }
      if (rc < 0 && errno != EINTR) break;
    }
    ::close(fd);
    return ended;
  }
  unsigned int sleepMs = 1;
  for (;;) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    const std::uint64_t now = monotonicMs();
    if (!forever && now >= deadline) return false;
    std::uint64_t nap = sleepMs;
    if (!forever) nap = std::min<std::uint64_t>(nap, deadline - now);
    ::usleep(static_cast<useconds_t>(nap * 1000));
    sleepMs = std::min(sleepMs * 2, 100u);
  }
}

}  // namespace

PiCoProcess::PiCoProcess() : pid_(static_cast<std::uint32_t>(::getpid())) {}

void PiCoProcess::fullname(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/cmdline", pid_);
  std::string command;
  tqz::platform::FileResult read = tqz::platform::readFilePrefix(path, size - 1, command);
  if (read.step == tqz::platform::FileStep::kOpen) {
    dTraceCO3 << "picoos:fullname-open:" << path << " rc=" << read.error << std::endl;
  } else if (!read.ok()) {
    // What came before the failure still names the process.
    dTraceCO3 << "picoos:fullname-read:" << path << " rc=" << read.error << std::endl;
  }
  if (command.empty()) command = "?";
  // The first argument, up to its first blank.
  std::string::size_type end = command.find_first_of(std::string(" \0", 2));
  if (end != std::string::npos) command.resize(end);
  std::snprintf(buffer, size, "%s", command.c_str());
}

void PiCoProcess::exename(char* buffer, std::size_t size) {
  fullname(buffer, size);
  if (buffer == nullptr || size == 0) return;
  char* slash = std::strrchr(buffer, '/');
  if (slash != nullptr) std::memmove(buffer, slash + 1, std::strlen(slash + 1) + 1);
}

bool PiCoProcess::isalive() { return ::kill(static_cast<pid_t>(pid_), 0) == 0; }

unsigned int PiCoProcess::waitfor(unsigned long timeoutMs) { return waitForExit(pid_, timeoutMs) ? 0 : 2; }

PiCoProcessList::PiCoProcessList() {
  // A listing cut short by an error gives the processes seen until then.
  std::vector<std::string> names;
  (void)tqz::platform::listFolder("/proc", names);
  for (const std::string& name : names) {
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    unsigned long pid = std::strtoul(name.c_str(), nullptr, 10);
    if (pid == 0 || pid > 0x7FFFFFFFul) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) pids_.push_back(static_cast<std::uint32_t>(pid));
  }
  std::sort(pids_.begin(), pids_.end());
}

PiCoShrMemBase::PiCoShrMemBase(ROLE role, const char* name, std::uint32_t size) : size_(size), role_(role) {
  // The name kept is the name used, for the open and for the removal.
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
  const bool creator = role_ == Creator;
  fd_ = ::shm_open(name_, creator ? O_RDWR | O_CREAT : O_RDONLY, 0600);
  if (fd_ < 0) {
    fail("shm_open");
    return;
  }
  if (creator) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
    } else {
      int error = errno;
      dTraceCO3 << "picoos:filemapping-flock:" << name_ << " rc=" << error << std::endl;
    }
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
      fail("ftruncate");
      ::shm_unlink(name_);
      closeAndForget();
      return;
    }
  }
  void* mapped = ::mmap(nullptr, size_, creator ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) {
    fail("mmap");
    if (creator) ::shm_unlink(name_);
    closeAndForget();
    return;
  }
  address_ = mapped;
  if (role_ == ReaderClose) closeAndForget();
}

PiCoShrMemBase::~PiCoShrMemBase() {
  if (address_ != nullptr) ::munmap(address_, size_);
  if (role_ == Creator && fd_ >= 0) ::shm_unlink(name_);
  // A keeping reader's descriptor is closed too, so it does not outlive us.
  closeAndForget();
}

void PiCoShrMemBase::fail(const char* step) {
  lastError_ = errno;
  dTraceCO3 << "picoos:filemapping-" << step << ":" << name_ << " rc=" << lastError_ << std::endl;
}

void PiCoShrMemBase::closeAndForget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
